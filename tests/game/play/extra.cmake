# The played-through tests run the real game on the content pack beside the program.
add_dependencies(${ZELV_TEST_TARGET} solvenna)
# The message-box tests look at the private X server's windows.
target_link_libraries(${ZELV_TEST_TARGET} PRIVATE PkgConfig::X11)
