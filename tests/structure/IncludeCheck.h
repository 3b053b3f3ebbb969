#pragma once
// Holds every include line of the modules to the module graph the build declares: a module may
// include its own headers, those of the modules its DEPS reach and those of its TIES (with what
// they reach); an outside library's headers where the module links that library or a module it
// may include links it publicly, and in a header that other modules include only a library
// linked publicly.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace structure {

struct ModuleRule {
    std::string dir;  // "engine/render"
    std::vector<std::string> deps;
    std::vector<std::string> ties;
    std::vector<std::string> packages;        // pkg-config names used by the module's sources
    std::vector<std::string> publicPackages;  // ... and by its headers
};

// Lines "module DIR | deps DIR... | ties DIR... | packages NAME... | public NAME...".
std::vector<ModuleRule> ParseModuleGraph(std::string_view text);

struct Violation {
    std::string file;  // relative to the source root
    int line = 0;
    std::string message;
};

// Scans the .h, .c and .cpp files directly in each module's folder under root.
std::vector<Violation> CheckIncludes(const std::vector<ModuleRule>& modules,
                                     const std::filesystem::path& root);

// "file:line: message", one per line.
std::string Describe(const std::vector<Violation>& violations);

}  // namespace structure
