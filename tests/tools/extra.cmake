# The content tools' code, and the staged pack that the shipped-pack tests read.
target_link_libraries(${ZELV_TEST_TARGET} PRIVATE zelv_content_tools)
add_dependencies(${ZELV_TEST_TARGET} content_pack)
