# Recording stand-ins for the client library, kept out of the program's folder:
#   publisher-client/both/KRTVClientD.so and KRTVClient.so (variants "D" and "R"),
#   publisher-client/partial/KRTVClient.so (variant "P", only some entry points).
set(_client_root "${CMAKE_BINARY_DIR}/tests/publisher-client")
set(_client_src "${CMAKE_CURRENT_LIST_DIR}/client/RecordingClient.c")

function(zelv_recording_client target variant folder file)
  add_library(${target} MODULE "${_client_src}")
  target_compile_definitions(${target} PRIVATE RECORDING_CLIENT_VARIANT="${variant}" ${ARGN})
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "${file}" SUFFIX ".so"
    C_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY "${_client_root}/${folder}")
  add_dependencies(${ZELV_TEST_TARGET} ${target})
endfunction()

zelv_recording_client(recording_client_d D both KRTVClientD)
zelv_recording_client(recording_client_r R both KRTVClient)
zelv_recording_client(recording_client_p P partial KRTVClient RECORDING_CLIENT_PARTIAL)

target_compile_definitions(${ZELV_TEST_TARGET} PRIVATE
  ZELV_RECORDING_CLIENT_DIR="${_client_root}")
