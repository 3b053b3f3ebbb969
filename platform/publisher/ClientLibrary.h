#pragma once
// The publisher's optional client library: found next to the program and bound at run time.
//
// Binding convention. A shared library has no export ordinals, so entry point N (1 to 27) is
// the C symbol "KRTVClient_OrdinalN" (extern "C", default visibility). Argument lists use
// fixed-width types: wide strings are zero-terminated UTF-16 (`const char16_t*`), times are
// doubles in seconds, integers are int32_t, and a yes/no result is an int32_t (non-zero = yes;
// not a C `bool`, whose upper register bits the x86-64 ABI leaves undefined). The start-up block
// is 56 bytes, passed as `const uint8_t*`; it stays valid for the rest of the process.
// A library may export any subset of the entry points; the others stay at the engine's
// do-nothing defaults. Entry points the engine calls:
//
//   1  int32_t (const uint8_t* startupBlock)                        yes = takes over crash and
//                                                                    input reporting
//   4  void    (const char16_t* text)                               shutdown notice ("ui")
//   6  void    (double time, const char16_t* game, double value,
//               const char16_t* event)                              end of play
//   11 void    (double time, const char16_t* player, int32_t button,
//               int32_t pressed, int32_t x, int32_t y, int32_t tag) mouse press or release
//   12 void    (double time, const char16_t* player, int32_t key,
//               int32_t pressed, int32_t tag)                       key press or release
//   19 void    (const char16_t* kind, double time,
//               const char16_t* const* names, const char16_t* const* values,
//               int32_t count, int32_t tag)                         settings report
//   27 void    (void)                                               a frame was presented
//
// Entry points 2, 24 and 26 take nothing and answer an int32_t; 23 and 25 take nothing and
// answer nothing. The engine fetches the remaining ones but never calls them, so their
// argument lists are not part of this binding.
//
// Safety: the library is only ever opened by absolute path from the program's own folder, never
// through the library search path and never relative to the working folder. It is never closed.

#include <string>

namespace platform::publisher {

// Number of entry points: ordinals 1 to kClientOrdinalCount.
constexpr int kClientOrdinalCount = 27;

// Any entry point as fetched; cast it to its own type from the list above before calling.
using ClientEntry = void (*)();

// An opened client library (opaque; lives for the rest of the process).
struct ClientLibrary;

// Opens the client library from the program's folder: "KRTVClientD.so" first, then
// "KRTVClient.so". Returns null when neither exists or opens, or when the folder is unknown.
// Opening the same file again returns the same library.
ClientLibrary* OpenClientLibrary();

// Entry point `ordinal` (1 to 27) of `library`, or null when the library does not export it,
// the ordinal is out of range or `library` is null.
ClientEntry FindClientEntry(ClientLibrary* library, int ordinal);

// File name ("KRTVClientD.so" or "KRTVClient.so") that `library` was opened from; empty for null.
std::string ClientLibraryFileName(const ClientLibrary* library);

// The folder the library is looked for in: the program's folder (from /proc/self/exe), without
// the trailing separator; empty when it cannot be determined.
std::string ClientLibraryFolder();

// Test hook: look in `folder` instead of the program's folder. It must be an absolute path;
// a relative one makes OpenClientLibrary find nothing. Empty restores the program's folder.
void SetClientLibraryFolderForTesting(const std::string& folder);

}  // namespace platform::publisher
