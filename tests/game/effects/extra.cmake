# The habitat scenes' bursts are test effects of the engine's scene tests.
target_sources(${ZELV_TEST_TARGET} PRIVATE "${PROJECT_SOURCE_DIR}/tests/engine/scene/SceneTestSupport.cpp")
target_include_directories(${ZELV_TEST_TARGET} PRIVATE "${PROJECT_SOURCE_DIR}/tests/engine/scene")
