# The photo screens run against the headless scene and the screen fixtures of the menu tests.
target_sources(${ZELV_TEST_TARGET} PRIVATE "${PROJECT_SOURCE_DIR}/tests/engine/scene/SceneTestSupport.cpp"
                                           "${PROJECT_SOURCE_DIR}/tests/game/screens/ScreensTestSupport.cpp")
target_include_directories(${ZELV_TEST_TARGET} PRIVATE "${PROJECT_SOURCE_DIR}/tests/engine/scene"
                                                       "${PROJECT_SOURCE_DIR}/tests/game/screens")
