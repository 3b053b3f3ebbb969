#pragma once
// Binding of the publisher's optional client library: the table of its 27 entry points, the
// start-up block, and the calls the engine makes. Without the library every entry point is a
// default that does nothing (answering false where it has a result), so callers never check.
// All calls come from the main thread, inside the engine lock. The library's argument
// conventions are described in platform/publisher/ClientLibrary.h.

#include "engine/core/EngineString.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ZelvEngine {

// The 56-byte start-up block handed to entry point 1 (little-endian).
constexpr size_t kKRTVClientStartupBlockSize = 56;
using KRTVClientStartupBlock = std::array<uint8_t, kKRTVClientStartupBlockSize>;

// Entry point types by ordinal; yes/no results are int32_t, non-zero meaning yes.
using KRTVClientFnStart = int32_t (*)(const uint8_t* startupBlock);  // 1
using KRTVClientFnAnswer = int32_t (*)();                            // 2, 24, 26
using KRTVClientFnNotice = void (*)();                               // 23, 25, 27
using KRTVClientFnText = void (*)(const char16_t* text);             // 4
using KRTVClientFnEvent = void (*)(double time, const char16_t* game, double value,
                                   const char16_t* event);  // 6
using KRTVClientFnMouse = void (*)(double time, const char16_t* player, int32_t button, int32_t pressed,
                                   int32_t x, int32_t y, int32_t tag);  // 11
using KRTVClientFnKey = void (*)(double time, const char16_t* player, int32_t key, int32_t pressed,
                                 int32_t tag);  // 12
using KRTVClientFnOptions = void (*)(const char16_t* kind, double time, const char16_t* const* names,
                                     const char16_t* const* values, int32_t count,
                                     int32_t tag);  // 19
// Entry points the engine fetches but never calls; their argument lists are the library's.
using KRTVClientFnOther = void (*)();

// One pointer per ordinal. Each starts at its default; loading replaces the ones the library
// exports.
struct KRTVClientTable {
    KRTVClientFnStart ordinal1;
    KRTVClientFnAnswer ordinal2;
    KRTVClientFnOther ordinal3;
    KRTVClientFnText ordinal4;
    KRTVClientFnOther ordinal5;
    KRTVClientFnEvent ordinal6;
    KRTVClientFnOther ordinal7;
    KRTVClientFnOther ordinal8;
    KRTVClientFnOther ordinal9;
    KRTVClientFnOther ordinal10;
    KRTVClientFnMouse ordinal11;
    KRTVClientFnKey ordinal12;
    KRTVClientFnOther ordinal13;
    KRTVClientFnOther ordinal14;
    KRTVClientFnOther ordinal15;
    KRTVClientFnOther ordinal16;
    KRTVClientFnOther ordinal17;
    KRTVClientFnOther ordinal18;
    KRTVClientFnOptions ordinal19;
    KRTVClientFnOther ordinal20;
    KRTVClientFnOther ordinal21;
    KRTVClientFnOther ordinal22;
    KRTVClientFnNotice ordinal23;
    KRTVClientFnAnswer ordinal24;
    KRTVClientFnNotice ordinal25;
    KRTVClientFnAnswer ordinal26;
    KRTVClientFnNotice ordinal27;
};

// The table with every entry point at its default.
const KRTVClientTable& KRTVClient_DefaultTable();
// The process-wide table the calls below go through.
const KRTVClientTable& KRTVClient_Table();

// The start-up block for `buildNumber`: 0x0001000A at byte 8, the build number truncated to 16
// bits as a 32-bit value at byte 32, every other byte zero.
KRTVClientStartupBlock KRTVClient_BuildStartupBlock(uint32_t buildNumber);

// Resets the table to its defaults, then opens the client library next to the program
// ("KRTVClientD.so", else "KRTVClient.so"). When neither opens, returns false without calling
// anything. Else fetches entry points 1 to 27 and returns entry point 1's answer for the block
// (false also when the library lacks entry point 1). The library is never unloaded; a copy of
// the block is kept for the rest of the process, so the library may hold on to its pointer.
bool KRTVClient_Load(const KRTVClientStartupBlock& block);

// True once KRTVClient_Load has opened a library (whatever entry point 1 answered).
bool KRTVClient_IsLoaded();

// Entry point 19: the settings report, "Options" with the game time, `count` names and values
// (UTF-16, zero-terminated; must stay valid for the call) and -1.
void KRTVClient_ReportOptions(const char16_t* const* names, const char16_t* const* values, int32_t count,
                              double gameTime);
// The same from lists of strings; pairs beyond the shorter list are left out.
void KRTVClient_ReportOptions(const std::vector<WString>& names, const std::vector<WString>& values,
                              double gameTime);

// Entry point 4 with "ui": the engine's shutdown notice, after the window is hidden.
void KRTVClient_ShutdownNotice();
// Entry point 6: end of play, with the game time, "Kestrune2", 0.0 and "Game_Closed".
void KRTVClient_GameClosed(double gameTime);
// Entry point 11: a mouse button (0 left, 1 right, 2 middle) pressed (true) or released, at the
// event's position, stamped with the game time; player "p0", tag -1.
void KRTVClient_MouseButton(double gameTime, int32_t button, bool pressed, int32_t x, int32_t y);
// Entry point 12: a key (16-bit virtual-key code) pressed or released; player "p0", tag -1.
void KRTVClient_Key(double gameTime, uint16_t keyCode, bool pressed);
// Entry point 27: a frame was presented.
void KRTVClient_FrameShown();

}  // namespace ZelvEngine
