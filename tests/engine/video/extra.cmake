# The video tests make their clips with libtheora's encoder.
pkg_check_modules(THEORAENC REQUIRED IMPORTED_TARGET theoraenc)
target_link_libraries(${ZELV_TEST_TARGET} PRIVATE PkgConfig::THEORAENC)
