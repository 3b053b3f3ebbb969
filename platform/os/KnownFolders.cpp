#include "platform/os/KnownFolders.h"

#include <cstdlib>
#include <fstream>

namespace platform::os {

namespace {

std::string AbsoluteEnv(const char* name) {
    const char* v = std::getenv(name);
    return (v != nullptr && v[0] == '/') ? std::string(v) : std::string();
}

std::string StripTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// $HOME without trailing separators ("/" stays "/").
std::string Home() { return StripTrailingSlashes(AbsoluteEnv("HOME")); }

std::string UnderHome(const std::string& home, const char* sub) {
    return home == "/" ? std::string(sub) : home + sub;
}

std::string XdgOrHome(const char* variable, const char* underHome) {
    std::string v = AbsoluteEnv(variable);
    if (!v.empty()) {
        return StripTrailingSlashes(v);
    }
    const std::string home = Home();
    return home.empty() ? std::string() : UnderHome(home, underHome);
}

// The pictures entry of the user-dirs file, read here rather than by running a shell over it.
// Lines look like XDG_PICTURES_DIR="$HOME/Pictures"; only "$HOME/..." and absolute paths are
// valid values. An entry that is the home folder itself means "no pictures folder" to the XDG
// tools; we keep our own default then, as for a missing entry.
std::string PicturesFromUserDirs(const std::string& home) {
    const std::string config = XdgOrHome("XDG_CONFIG_HOME", "/.config");
    if (config.empty()) {
        return std::string();
    }
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    std::string result;
    while (std::getline(in, line)) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') {
            continue;
        }
        static const std::string kKey = "XDG_PICTURES_DIR=\"";
        if (line.compare(start, kKey.size(), kKey) != 0) {
            continue;
        }
        const size_t open = start + kKey.size();
        const size_t close = line.find('"', open);
        if (close == std::string::npos) {
            continue;
        }
        std::string value = line.substr(open, close - open);
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
            if (home.empty()) {
                continue;
            }
            value = value.size() == 5 ? home : UnderHome(home, value.c_str() + 5);
        } else if (value.empty() || value[0] != '/') {
            continue;
        }
        result = StripTrailingSlashes(value);  // the last valid entry wins, as when sourced
    }
    if (!home.empty() && result == home) {
        return std::string();
    }
    return result;
}

}  // namespace

std::string GetKnownFolder(KnownFolder folder) {
    switch (folder) {
    case KnownFolder::SavedGames: return XdgOrHome("XDG_DATA_HOME", "/.local/share");
    case KnownFolder::LocalData: return XdgOrHome("XDG_CONFIG_HOME", "/.config");
    case KnownFolder::Pictures: {
        const std::string home = Home();
        std::string fromFile = PicturesFromUserDirs(home);
        if (!fromFile.empty()) {
            return fromFile;
        }
        return home.empty() ? std::string() : UnderHome(home, "/Pictures");
    }
    }
    return std::string();
}

std::string KnownFolderOrFallback(KnownFolder folder, const std::string& workingFolder) {
    std::string path = GetKnownFolder(folder);
    if (!path.empty()) {
        return path;
    }
    switch (folder) {
    case KnownFolder::SavedGames: return workingFolder + "/Saved Games";
    case KnownFolder::LocalData: return workingFolder + "/Local Data";
    case KnownFolder::Pictures: break;
    }
    return std::string();
}

}  // namespace platform::os
