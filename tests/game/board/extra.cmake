# The scene actions run against the headless scene of the engine's scene tests.
target_sources(${ZELV_TEST_TARGET} PRIVATE "${PROJECT_SOURCE_DIR}/tests/engine/scene/SceneTestSupport.cpp")
target_include_directories(${ZELV_TEST_TARGET} PRIVATE "${PROJECT_SOURCE_DIR}/tests/engine/scene")
# The shipped-pack test reads the staged content pack.
add_dependencies(${ZELV_TEST_TARGET} content_pack)
# The 3-D map piece draws through the render tests' device rig.
target_include_directories(${ZELV_TEST_TARGET} PRIVATE "${PROJECT_SOURCE_DIR}/tests/engine/render" "${PROJECT_SOURCE_DIR}/tests")
