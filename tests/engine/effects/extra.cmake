# The effect instance tests use the scene tests' stand-in classes.
target_sources(${ZELV_TEST_TARGET} PRIVATE "${PROJECT_SOURCE_DIR}/tests/engine/scene/SceneTestSupport.cpp")
