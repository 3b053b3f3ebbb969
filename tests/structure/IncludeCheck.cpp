/*
 * Reads the include lines of each module's sources as plain text and reports those the module
 * graph does not permit. ParseModuleGraph turns the graph text into rules, and CheckIncludes
 * judges the files against them in two passes: it first gathers the include lines of all files,
 * because whether a header counts as shared depends on who includes it, and then checks file by
 * file. No preprocessor runs, so an include in a disabled #if block counts too. Graph points into
 * the caller's vector of rules, which must stay alive and unchanged while a check runs.
 */
#include "IncludeCheck.h"

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace structure {

namespace {

std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> out;
    std::istringstream in{std::string(text)};
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The outside library a system header belongs to, or empty for the C and C++ libraries.
std::string PackageOf(std::string_view header) {
    // Matched by prefix and case: "SDL" takes SDL.h as well as SDL_video.h, and a key with a slash
    // at its end takes a whole folder. The first hit wins, so a longer prefix meant for another
    // package has to stand before the shorter one.
    static const std::pair<std::string_view, std::string_view> kPrefixes[] = {
        {"SDL", "SDL2"},
        {"epoxy/", "EPOXY"},
        {"X11/", "X11"},
        {"ft2build.h", "FREETYPE"},
        {"freetype/", "FREETYPE"},
        {"lua.h", "LUA51"},
        {"lua.hpp", "LUA51"},
        {"lauxlib.h", "LUA51"},
        {"lualib.h", "LUA51"},
        {"tinyxml.h", "TINYXML"},
        {"zlib.h", "ZLIB"},
        {"png.h", "PNG"},
        {"jpeglib.h", "JPEG"},
        {"ogg/", "OGG"},
        {"theora/", "THEORA"},
        {"vorbis/", "VORBISFILE"},
        {"openjpeg.h", "OPENJP2"},
        {"fontconfig/", "FONTCONFIG"},
        {"linebreak.h", "UNIBREAK"},
        {"wordbreak.h", "UNIBREAK"},
        {"graphemebreak.h", "UNIBREAK"},
    };
    for (const auto& [prefix, package] : kPrefixes)
        if (header.substr(0, prefix.size()) == prefix) return std::string(package);
    // A library without an entry above ends here as well, and CheckFile then lets its header pass;
    // a new library is only checked once it is listed.
    return {};
}

// What one module may include. headerPackages is a subset of packages, which adds the module's own
// private libraries.
struct Allowed {
    std::set<std::string> dirs;
    std::set<std::string> packages;
    std::set<std::string> headerPackages;  // what a header may include: no private library
};

class Graph {
public:
    // Stores addresses of the caller's elements, not copies. When two rules name the same folder,
    // the later one replaces the earlier.
    explicit Graph(const std::vector<ModuleRule>& modules) {
        for (const ModuleRule& m : modules) m_byDir[m.dir] = &m;
    }

    const ModuleRule* Find(const std::string& dir) const {
        auto it = m_byDir.find(dir);
        return it == m_byDir.end() ? nullptr : it->second;
    }

    // The module a project header belongs to: the longest module folder it lies in.
    const ModuleRule* Owner(std::string_view path) const {
        const ModuleRule* best = nullptr;
        for (const auto& [dir, m] : m_byDir)
            if (path.size() > dir.size() && path.substr(0, dir.size()) == dir && path[dir.size()] == '/' &&
                (!best || dir.size() > best->dir.size()))
                best = m;
        return best;
    }

    Allowed AllowedFor(const ModuleRule& m) const {
        Allowed a;
        // The module itself goes in first, so a dependency that leads back to it stops there.
        a.dirs.insert(m.dir);
        for (const std::string& d : m.deps) AddReach(d, a.dirs);
        for (const std::string& t : m.ties) AddReach(t, a.dirs);
        for (const std::string& d : a.dirs)
            if (const ModuleRule* r = Find(d))
                a.headerPackages.insert(r->publicPackages.begin(), r->publicPackages.end());
        // The public libraries of the whole reach, ties included, are the base: in the tests'
        // graph engine/render gets LUA51 through its tie to engine/scene and adds its private PNG
        // only here.
        a.packages = a.headerPackages;
        a.packages.insert(m.packages.begin(), m.packages.end());
        return a;
    }

private:
    // A module and everything its DEPS reach (a tie does not pass on through another module).
    void AddReach(const std::string& dir, std::set<std::string>& out) const {
        // The insertion doubles as the visited mark, so a cycle in the graph ends the recursion
        // instead of running forever.
        if (!out.insert(dir).second) return;
        if (const ModuleRule* r = Find(dir))
            for (const std::string& d : r->deps) AddReach(d, out);
    }

    std::map<std::string, const ModuleRule*> m_byDir;
};

bool IsProjectHeader(std::string_view path) {
    for (std::string_view root : {"engine/", "platform/", "framework/", "game/"})
        if (path.substr(0, root.size()) == root) return true;
    return false;
}

struct IncludeLine {
    int number = 0;
    std::string header;
    bool quoted = false;  // "..." rather than <...>
};

std::vector<IncludeLine> IncludeLines(const std::filesystem::path& file) {
    std::vector<IncludeLine> out;
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        size_t p = line.find_first_not_of(" \t");
        if (p == std::string::npos || line[p] != '#') continue;
        p = line.find_first_not_of(" \t", p + 1);
        // Blanks around the hash are skipped by now, so "  #  include" is read like "#include".
        if (p == std::string::npos || line.compare(p, 7, "include") != 0) continue;
        p = line.find_first_of("\"<", p + 7);
        if (p == std::string::npos) continue;
        const char close = line[p] == '"' ? '"' : '>';
        // The closing mark must fit the opening one. In "#include <a.h>" the bracket is at 9 and
        // its partner at 13, which leaves 13 - 9 - 1 = 3 characters, "a.h".
        const size_t end = line.find(close, p + 1);
        if (end == std::string::npos) continue;
        out.push_back({number, line.substr(p + 1, end - p - 1), close == '"'});
    }
    return out;
}

// shared: a header that files of other modules include, which may only pass on the outside
// libraries its module links publicly.
void CheckFile(const Graph& graph, const ModuleRule& module, const Allowed& allowed,
               const std::vector<IncludeLine>& lines, const std::string& relName, bool shared,
               std::vector<Violation>& out) {
    for (const IncludeLine& include : lines) {
        const std::string& header = include.header;
        const int number = include.number;
        if (include.quoted && IsProjectHeader(header)) {
            const ModuleRule* owner = graph.Owner(header);
            if (!owner)
                out.push_back({relName, number, "includes " + header + ", which is in no module"});
            else if (!allowed.dirs.count(owner->dir))
                out.push_back(
                    {relName, number,
                     "includes " + header + ": " + module.dir + " does not depend on " + owner->dir});
            // A project header is settled by its folder alone and never reaches the package table.
            continue;
        }
        const std::string package = PackageOf(header);
        if (package.empty()) continue;
        if (!allowed.packages.count(package))
            out.push_back(
                {relName, number, "includes <" + header + ">: " + module.dir + " does not link " + package});
        else if (shared && !allowed.headerPackages.count(package))
            out.push_back({relName, number,
                           "includes <" + header + "> in a header other modules include: " + module.dir +
                               " links " + package + " privately"});
    }
}

}  // namespace

std::vector<ModuleRule> ParseModuleGraph(std::string_view text) {
    std::vector<ModuleRule> out;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
        ModuleRule rule;
        std::vector<std::string>* into = nullptr;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '|');) {
            std::vector<std::string> w = Words(field);
            if (w.empty()) continue;
            // Copied, since the erase below removes the word it comes from.
            const std::string key = w.front();
            w.erase(w.begin());
            if (key == "module" && !w.empty())
                rule.dir = w.front();
            else if (key == "deps")
                into = &rule.deps;
            else if (key == "ties")
                into = &rule.ties;
            else if (key == "packages")
                into = &rule.packages;
            else if (key == "public")
                into = &rule.publicPackages;
            else
                continue;
            // The module field has no list, and into may still be null there. A key given twice in
            // a line keeps its last words.
            if (key != "module") *into = w;
        }
        // Blank lines and lines that name no module are dropped.
        if (!rule.dir.empty()) out.push_back(std::move(rule));
    }
    return out;
}

std::vector<Violation> CheckIncludes(const std::vector<ModuleRule>& modules,
                                     const std::filesystem::path& root) {
    const Graph graph(modules);
    struct File {
        const ModuleRule* module;
        std::string relName;
        std::vector<IncludeLine> lines;
    };
    std::vector<File> files;
    for (const ModuleRule& m : modules) {
        const std::filesystem::path folder = root / m.dir;
        std::error_code ec;
        // A module without a folder on disk is skipped without a violation.
        if (!std::filesystem::is_directory(folder, ec)) continue;
        // Directory order is unspecified; the sorted set makes the order of the violations
        // repeatable.
        std::set<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            const std::string ext = entry.path().extension().string();
            if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp" || ext == ".c"))
                found.insert(entry.path());
        }
        for (const std::filesystem::path& f : found)
            files.push_back({&m, m.dir + "/" + f.filename().string(), IncludeLines(f)});
    }
    // Headers included from outside their own module, spelt as in the include line, which is also
    // the form of relName. A bare "R.h" has no owner and lands here too, but matches no relName,
    // as those start with a folder.
    std::set<std::string> shared;
    for (const File& f : files)
        for (const IncludeLine& include : f.lines)
            if (include.quoted && graph.Owner(include.header) != f.module) shared.insert(include.header);
    std::vector<Violation> out;
    const ModuleRule* current = nullptr;
    Allowed allowed;
    for (const File& f : files) {
        // Files of one module stand together in the list, so its reach is worked out once, not for
        // each file.
        if (f.module != current) allowed = graph.AllowedFor(*(current = f.module));
        const bool header = f.relName.size() > 2 && f.relName.compare(f.relName.size() - 2, 2, ".h") == 0;
        CheckFile(graph, *f.module, allowed, f.lines, f.relName, header && shared.count(f.relName) > 0, out);
    }
    return out;
}

std::string Describe(const std::vector<Violation>& violations) {
    std::string out;
    for (const Violation& v : violations)
        out += v.file + ":" + std::to_string(v.line) + ": " + v.message + "\n";
    return out;
}

}  // namespace structure
