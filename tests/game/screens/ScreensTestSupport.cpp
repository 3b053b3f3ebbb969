#include "ScreensTestSupport.h"

namespace screentest {
ZELV_DEFINE_RINSTANCECLASS(TestHitBox, Instance_Movie, ZELV_FACTORY(TestHitBox), u"TestHitBox", nullptr)
}
