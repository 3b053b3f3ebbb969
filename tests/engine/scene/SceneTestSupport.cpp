#include "SceneTestSupport.h"

namespace ZelvTest {

ZELV_DEFINE_RINSTANCECLASS(TestLeaf, Instance_Base, ZELV_FACTORY(TestLeaf), u"TestLeaf", nullptr)
ZELV_DEFINE_RINSTANCECLASS(TestEffect, Instance_Base, ZELV_FACTORY(TestEffect), u"TestEffect", nullptr)

}  // namespace ZelvTest
