# The video tests make their clips with libtheora's encoder.
target_link_libraries(${ZELV_TEST_TARGET} PRIVATE PkgConfig::THEORAENC)
