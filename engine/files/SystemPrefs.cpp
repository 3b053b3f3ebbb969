#include "engine/files/SystemPrefs.h"

#include "engine/core/StringUtil.h"
#include "engine/files/UserData.h"
#include "engine/files/XmlCache.h"
#include "engine/files/XmlNode.h"
#include "platform/os/DiskFile.h"

#include <cstdio>

namespace ZelvEngine {

namespace {
const WString kSystemPrefs = u"System.prefs";
}

void ReadEngineSettings(XmlCache& cache, EngineSettings& settings) {
    const XmlNode* doc = cache.GetDocument(u"engine.xml");
    if (!doc) return;
    settings.pauseOnLostFocus = doc->FindElement(u"PauseOnLostFocus") != nullptr;
    settings.customCursorRefused = doc->FindElement(u"HasCustomCursor") == nullptr;
    if (const XmlNode* count = doc->FindElement(u"AudioChannelCount"))
        settings.audioChannelCount = StringUtil::ToUInt(count->GetOwnText());
}

bool ReadSystemSettings(const XmlNode& document, EnginePrefs& out) {
    const XmlNode* version = document.FindElement(u"Version");
    if (!version || StringUtil::ToUInt(version->GetOwnText()) != 2) return false;
    bool flags[3] = {};
    const char16_t* required[3] = {u"Fullscreen", u"AudioEnabled", u"SoftwareDevice"};
    for (int i = 0; i < 3; ++i) {
        const XmlNode* e = document.FindElement(required[i]);
        if (!e || e->GetOwnText().empty()) return false;
        flags[i] = StringUtil::ToUInt(e->GetOwnText()) != 0;
    }
    const XmlNode* autoDetect = document.FindElement(u"AutoDetectSoftware");
    out.fullscreen = flags[0];
    out.audioEnabled = flags[1];
    out.softwareDevice = flags[2];
    out.autoDetectSoftware = autoDetect && StringUtil::ToUInt(autoDetect->GetOwnText()) != 0;
    return true;
}

std::unique_ptr<XmlNode> WriteSystemSettings(const EnginePrefs& prefs) {
    auto doc = std::make_unique<XmlNode>();
    doc->SetName(u"Settings");
    auto add = [&](const char16_t* name, const char16_t* text) {
        auto e = std::make_unique<XmlNode>();
        e->SetName(name);
        e->SetText(text);
        doc->AddChild(std::move(e));
    };
    add(u"Version", u"2");
    add(u"Fullscreen", prefs.fullscreen ? u"1" : u"0");
    add(u"AudioEnabled", prefs.audioEnabled ? u"1" : u"0");
    add(u"SoftwareDevice", prefs.softwareDevice ? u"1" : u"0");
    return doc;
}

void LoadSystemPrefs(UserData* store, XmlCache* cache, EnginePrefs& prefs) {
    const EnginePrefs defaults;
    if (std::unique_ptr<XmlNode> saved = UserData::LoadXml(kSystemPrefs, store)) {
        if (!ReadSystemSettings(*saved, prefs)) {
            store->DeleteFile(kSystemPrefs, UserData::FolderKind::LocalData);
            prefs = defaults;
        }
        return;
    }
    if (const XmlNode* shipped = cache ? cache->GetDocument(u"DefaultSystemPreferences.xml") : nullptr) {
        if (!ReadSystemSettings(*shipped, prefs)) prefs = defaults;
    }
}

namespace {

// What the player is told when the file cannot be written: why, and where.
std::string PrefsFailureText(UserData& store, bool folderMade) {
    const std::string where = folderMade
                                  ? "the disk may be full or the folder read-only:\n" +
                                        WideToNarrow(store.GetLocalDataFolder(false) + kSystemPrefs)
                                  : "the folder for them cannot be made:\n" +
                                        WideToNarrow(store.PlannedFolder(UserData::FolderKind::LocalData));
    // Said at the start and true however the save at the end goes.
    return "Your display settings may not be kept: " + where +
           "\nYou can play on; the game tries again to save them as it ends.";
}

}  // namespace

std::string CheckSystemPrefsWritable(UserData& store) {
    if (store.prefsFailureTold) return {};
    const bool folderMade = !store.GetLocalDataFolder(true).empty();
    bool writable = false;
    if (folderMade) {
        // The save goes through this file beside it; a byte is written so a full disk shows.
        const WString probe = kSystemPrefs + u".sxs";
        auto file = store.OpenFile(probe, UserData::FolderKind::LocalData, false);
        const uint8_t byte = 0;
        writable = file && file->WriteAll(&byte, 1);
        file.reset();
        store.DeleteFile(probe, UserData::FolderKind::LocalData);
    }
    if (writable) return {};
    store.prefsFailureTold = true;
    return PrefsFailureText(store, folderMade);
}

bool SaveSystemPrefs(UserData& store, const EnginePrefs& prefs) {
    std::unique_ptr<XmlNode> doc = WriteSystemSettings(prefs);
    if (UserData::SaveXml(*doc, &store, kSystemPrefs, UserData::FolderKind::LocalData, true)) return true;
    // The game is ending: standard error is the one place left to say it, once.
    if (!store.prefsFailureTold) {
        store.prefsFailureTold = true;
        const bool folderMade = !store.GetLocalDataFolder(false).empty();
        std::fprintf(stderr, "%s\n", PrefsFailureText(store, folderMade).c_str());
    }
    return false;
}

}  // namespace ZelvEngine
