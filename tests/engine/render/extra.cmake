# The sample-pack test draws the scene the content build stages.
add_dependencies(${ZELV_TEST_TARGET} content_pack)
