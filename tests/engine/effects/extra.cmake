# The effect instance tests use the scene tests' stand-in classes; the image tests draw the
# scene the content build stages.
target_sources(${ZELV_TEST_TARGET} PRIVATE "${PROJECT_SOURCE_DIR}/tests/engine/scene/SceneTestSupport.cpp")
add_dependencies(${ZELV_TEST_TARGET} content_pack)
