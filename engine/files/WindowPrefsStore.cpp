#include "engine/files/WindowPrefsStore.h"

#include "engine/core/StringUtil.h"
#include "engine/files/UserData.h"
#include "engine/files/XmlNode.h"

#include <memory>
#include <string>

namespace ZelvEngine {

namespace {
constexpr const char16_t* kFileName = u"Window.prefs";

std::unique_ptr<XmlNode> Element(const char16_t* name, int32_t value) {
    auto node = std::make_unique<XmlNode>();
    node->SetName(name);
    node->SetText(NarrowToWide(std::to_string(value)));
    return node;
}
}  // namespace

bool UserDataWindowPrefs::Load(int32_t& x, int32_t& y) {
    std::unique_ptr<XmlNode> doc = UserData::LoadXml(kFileName, &m_store);
    if (!doc) return false;
    x = StringUtil::ToInt(doc->GetText(u"WindowX"));
    y = StringUtil::ToInt(doc->GetText(u"WindowY"));
    return true;
}

void UserDataWindowPrefs::Save(int32_t x, int32_t y) {
    XmlNode root;
    root.SetName(u"Root");
    root.AddChild(Element(u"WindowX", x));
    root.AddChild(Element(u"WindowY", y));
    UserData::SaveXml(root, &m_store, kFileName, UserData::FolderKind::LocalData, true);
}

}  // namespace ZelvEngine
