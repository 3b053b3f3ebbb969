# The Ogg Vorbis fixtures are encoded by the tests themselves.
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
target_link_libraries(${ZELV_TEST_TARGET} PRIVATE PkgConfig::VORBISENC)
