# The scene actions run against the headless scene of the engine's scene tests.
target_sources(${ZELV_TEST_TARGET} PRIVATE "${PROJECT_SOURCE_DIR}/tests/engine/scene/SceneTestSupport.cpp")
target_include_directories(${ZELV_TEST_TARGET} PRIVATE "${PROJECT_SOURCE_DIR}/tests/engine/scene")
# The program tests run the program itself on the content pack beside it.
add_dependencies(${ZELV_TEST_TARGET} solvenna)
