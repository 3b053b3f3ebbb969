#include "engine/core/KRTVClient.h"

#include "platform/publisher/ClientLibrary.h"

#include <algorithm>

namespace ZelvEngine {

namespace {

// Defaults: accept the arguments, do nothing, answer false where there is an answer.
int32_t DefaultStart(const uint8_t*) { return 0; }
int32_t DefaultAnswer() { return 0; }
void DefaultNotice() {}
void DefaultText(const char16_t*) {}
void DefaultEvent(double, const char16_t*, double, const char16_t*) {}
void DefaultMouse(double, const char16_t*, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void DefaultKey(double, const char16_t*, int32_t, int32_t, int32_t) {}
void DefaultOptions(const char16_t*, double, const char16_t* const*, const char16_t* const*, int32_t,
                    int32_t) {}
void DefaultOther() {}

constexpr KRTVClientTable kDefaultTable = {
    DefaultStart, DefaultAnswer, DefaultOther,  DefaultText,   DefaultOther,   DefaultEvent,  DefaultOther,
    DefaultOther, DefaultOther,  DefaultOther,  DefaultMouse,  DefaultKey,     DefaultOther,  DefaultOther,
    DefaultOther, DefaultOther,  DefaultOther,  DefaultOther,  DefaultOptions, DefaultOther,  DefaultOther,
    DefaultOther, DefaultNotice, DefaultAnswer, DefaultNotice, DefaultAnswer,  DefaultNotice,
};

KRTVClientTable g_table = kDefaultTable;
bool g_loaded = false;
// The library may keep the block's address, so it lives as long as the library does.
KRTVClientStartupBlock g_startupBlock{};

constexpr const char16_t* kPlayer = u"p0";
constexpr int32_t kTag = -1;

template <typename Fn>
void Fetch(platform::publisher::ClientLibrary* library, int ordinal, Fn& slot) {
    if (platform::publisher::ClientEntry entry = platform::publisher::FindClientEntry(library, ordinal)) {
        slot = reinterpret_cast<Fn>(entry);
    }
}

void PutLE32(KRTVClientStartupBlock& block, size_t offset, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) block[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

const KRTVClientTable& KRTVClient_DefaultTable() { return kDefaultTable; }
const KRTVClientTable& KRTVClient_Table() { return g_table; }
bool KRTVClient_IsLoaded() { return g_loaded; }

KRTVClientStartupBlock KRTVClient_BuildStartupBlock(uint32_t buildNumber) {
    KRTVClientStartupBlock block{};
    PutLE32(block, 8, 0x0001000Au);
    PutLE32(block, 32, buildNumber & 0xFFFFu);
    return block;
}

bool KRTVClient_Load(const KRTVClientStartupBlock& block) {
    g_table = kDefaultTable;
    g_loaded = false;
    platform::publisher::ClientLibrary* library = platform::publisher::OpenClientLibrary();
    if (!library) return false;
    g_loaded = true;
    Fetch(library, 1, g_table.ordinal1);
    Fetch(library, 2, g_table.ordinal2);
    Fetch(library, 3, g_table.ordinal3);
    Fetch(library, 4, g_table.ordinal4);
    Fetch(library, 5, g_table.ordinal5);
    Fetch(library, 6, g_table.ordinal6);
    Fetch(library, 7, g_table.ordinal7);
    Fetch(library, 8, g_table.ordinal8);
    Fetch(library, 9, g_table.ordinal9);
    Fetch(library, 10, g_table.ordinal10);
    Fetch(library, 11, g_table.ordinal11);
    Fetch(library, 12, g_table.ordinal12);
    Fetch(library, 13, g_table.ordinal13);
    Fetch(library, 14, g_table.ordinal14);
    Fetch(library, 15, g_table.ordinal15);
    Fetch(library, 16, g_table.ordinal16);
    Fetch(library, 17, g_table.ordinal17);
    Fetch(library, 18, g_table.ordinal18);
    Fetch(library, 19, g_table.ordinal19);
    Fetch(library, 20, g_table.ordinal20);
    Fetch(library, 21, g_table.ordinal21);
    Fetch(library, 22, g_table.ordinal22);
    Fetch(library, 23, g_table.ordinal23);
    Fetch(library, 24, g_table.ordinal24);
    Fetch(library, 25, g_table.ordinal25);
    Fetch(library, 26, g_table.ordinal26);
    Fetch(library, 27, g_table.ordinal27);
    g_startupBlock = block;
    return g_table.ordinal1(g_startupBlock.data()) != 0;
}

void KRTVClient_ReportOptions(const char16_t* const* names, const char16_t* const* values, int32_t count,
                              double gameTime) {
    g_table.ordinal19(u"Options", gameTime, names, values, count, kTag);
}

void KRTVClient_ReportOptions(const std::vector<WString>& names, const std::vector<WString>& values,
                              double gameTime) {
    const size_t count = std::min(names.size(), values.size());
    std::vector<const char16_t*> namePtrs(count + 1, nullptr);
    std::vector<const char16_t*> valuePtrs(count + 1, nullptr);
    for (size_t i = 0; i < count; ++i) {
        namePtrs[i] = names[i].c_str();
        valuePtrs[i] = values[i].c_str();
    }
    KRTVClient_ReportOptions(namePtrs.data(), valuePtrs.data(), static_cast<int32_t>(count), gameTime);
}

void KRTVClient_ShutdownNotice() { g_table.ordinal4(u"ui"); }

void KRTVClient_GameClosed(double gameTime) { g_table.ordinal6(gameTime, u"Kestrune2", 0.0, u"Game_Closed"); }

void KRTVClient_MouseButton(double gameTime, int32_t button, bool pressed, int32_t x, int32_t y) {
    g_table.ordinal11(gameTime, kPlayer, button, pressed ? 1 : 0, x, y, kTag);
}

void KRTVClient_Key(double gameTime, uint16_t keyCode, bool pressed) {
    g_table.ordinal12(gameTime, kPlayer, static_cast<int32_t>(keyCode), pressed ? 1 : 0, kTag);
}

void KRTVClient_FrameShown() { g_table.ordinal27(); }

}  // namespace ZelvEngine
