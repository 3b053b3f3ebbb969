/*
 * Defines the class records and factories through which two test-only classes are created.
 */
#include "PopupLibrary.h"

namespace screentest {
ZELV_DEFINE_RINSTANCECLASS(TestMenuScreen, Screen, ZELV_FACTORY(TestMenuScreen), u"TestMenuScreen", nullptr)
ZELV_DEFINE_RINSTANCECLASS(TestHitBox, Instance_Movie, ZELV_FACTORY(TestHitBox), u"TestHitBox", nullptr)
}  // namespace screentest
