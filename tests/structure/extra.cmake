# The include check reads the sources and the module graph the build wrote.
target_compile_definitions(${ZELV_TEST_TARGET} PRIVATE
  ZELV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  ZELV_MODULE_GRAPH="${PROJECT_BINARY_DIR}/generated/module_graph.txt")
