# The start-up tests run the program itself and load the publisher's recording stand-in
# (built by tests/platform/publisher/extra.cmake).
add_dependencies(${ZELV_TEST_TARGET} solvenna recording_client_d)
target_compile_definitions(${ZELV_TEST_TARGET} PRIVATE
  ZELV_RECORDING_CLIENT_DIR="${CMAKE_BINARY_DIR}/tests/publisher-client")
