# The screens' actions run against the headless scene of the engine's scene tests.
target_sources(${ZELV_TEST_TARGET} PRIVATE "${PROJECT_SOURCE_DIR}/tests/engine/scene/SceneTestSupport.cpp")
target_include_directories(${ZELV_TEST_TARGET} PRIVATE "${PROJECT_SOURCE_DIR}/tests/engine/scene")
# The shipped-pack test runs the menus on the content pack beside the program.
add_dependencies(${ZELV_TEST_TARGET} solvenna)
