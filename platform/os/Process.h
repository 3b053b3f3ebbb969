#pragma once
// The running program's file, its folder, the working folder and the immediate process end.
// Paths are UTF-8 (the file system's own bytes); no length limit applies.

#include <string>

namespace platform::os {

// Full path of the running program file; empty when it cannot be read.
std::string GetModulePath();

// The part of path before its last '/' (without the separator); "/" for a file in the root and
// empty for a path without any separator.
std::string FolderOfPath(const std::string& path);

// The running program's folder (FolderOfPath(GetModulePath())); empty when unknown.
std::string GetModuleFolder();

// Makes path the current folder. False when it does not exist or cannot be entered.
bool SetWorkingFolder(const std::string& path);
// The current folder; empty when it cannot be read (removed meanwhile, say).
std::string GetWorkingFolder();

// Ends the process at once with the given exit code: no static destructors, no exit handlers,
// no buffered stream flush. The parent process sees only the low 8 bits of code.
[[noreturn]] void ExitProcessNow(int code);

}  // namespace platform::os
