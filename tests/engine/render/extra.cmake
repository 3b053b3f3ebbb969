# The image-instance tests make their video clips with libtheora's encoder.
target_link_libraries(${ZELV_TEST_TARGET} PRIVATE PkgConfig::THEORAENC)
