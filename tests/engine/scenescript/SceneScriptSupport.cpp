// The scene tests' stand-in instance classes, registered in this program too.
#include "../scene/SceneTestSupport.cpp"
