#pragma once
// Private folders for a test's life: a per-user home (XDG_CONFIG_HOME, XDG_DATA_HOME and
// XDG_RUNTIME_DIR) so that engines started by tests running side by side never share
// System.prefs, Window.prefs or the single-instance lock, and a content folder made the working
// folder (where "data.dat" and "input\" are looked for).

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace ZelvTest {

class TempUserHome {
public:
    TempUserHome() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zelv-home-XXXXXX").string();
        if (mkdtemp(tmpl.data())) path = tmpl;
        std::error_code ec;
        std::filesystem::create_directory(path + "/run", ec);
        Swap("XDG_CONFIG_HOME", path + "/config", oldConfig);
        Swap("XDG_DATA_HOME", path + "/data", oldData);
        Swap("XDG_RUNTIME_DIR", path + "/run", oldRuntime);
    }
    ~TempUserHome() {
        Restore("XDG_CONFIG_HOME", oldConfig);
        Restore("XDG_DATA_HOME", oldData);
        Restore("XDG_RUNTIME_DIR", oldRuntime);
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    TempUserHome(const TempUserHome&) = delete;
    TempUserHome& operator=(const TempUserHome&) = delete;

    // The game's local-data folder under it.
    std::string LocalData(const std::string& title = "Solvenna") const {
        return path + "/config/Zelvar Games/" + title + "/";
    }

    std::string path;

private:
    static void Swap(const char* name, const std::string& value, std::optional<std::string>& old) {
        if (const char* v = std::getenv(name)) old = v;
        setenv(name, value.c_str(), 1);
    }
    static void Restore(const char* name, const std::optional<std::string>& old) {
        if (old)
            setenv(name, old->c_str(), 1);
        else
            unsetenv(name);
    }
    std::optional<std::string> oldConfig, oldData, oldRuntime;
};

class ContentFolder {
public:
    ContentFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zelv-content-XXXXXX").string();
        if (mkdtemp(tmpl.data())) path = tmpl;
        old = std::filesystem::current_path();
        std::filesystem::current_path(path);
    }
    ~ContentFolder() {
        std::error_code ec;
        std::filesystem::current_path(old, ec);
        std::filesystem::remove_all(path, ec);
    }
    ContentFolder(const ContentFolder&) = delete;
    ContentFolder& operator=(const ContentFolder&) = delete;

    // Writes name (relative, "/" separated) with text, making its folders.
    void Write(const std::string& name, const std::string& text) const {
        const std::filesystem::path p = std::filesystem::path(path) / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }

    std::string path;

private:
    std::filesystem::path old;
};

}  // namespace ZelvTest
