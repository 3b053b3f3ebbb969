// Content names on a small folder tree of loose files: a name may reach the folder the source
// sits in and never anything above it, whether or not the source's own folder exists.
#include "engine/core/EngineString.h"
#include "engine/files/ContentPath.h"
#include "engine/files/LooseFiles.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

using namespace ZelvEngine;
namespace fs = std::filesystem;

namespace {

// base/above.txt                 must never be reached
// base/top/beside.txt            reachable by one climb
// base/top/Input/Sub/file.txt
struct Tree {
    Tree() {
        std::string tmpl = (fs::temp_directory_path() / "zelv-fuzz-loose-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        base = tmpl;
        fs::create_directories(base / "top/Input/Sub");
        std::ofstream(base / "above.txt") << "above";
        std::ofstream(base / "top/beside.txt") << "beside";
        std::ofstream(base / "top/Input/Sub/file.txt") << "file";
        top = fs::canonical(base / "top");
    }
    fs::path base, top;
};

const Tree& TheTree() {
    static const Tree tree;
    return tree;
}

void Check(FSLooseFiles& source, const WString& name) {
    FileBuffer data;
    uint32_t size = 0;
    if (source.Load(name, data, size) && size == 5 &&
        std::string(reinterpret_cast<char*>(data.get()), 5) == "above")
        std::abort();
    source.Exists(name);
    std::vector<WString> files, folders;
    source.Enumerate(name, &files, &folders);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Tree& tree = TheTree();
    // Bytes 0 to 3 stand for the separators and dots a name is made of; others are themselves.
    WString name;
    for (size_t i = 0; i < size && i < 512; ++i) {
        static const char16_t kShort[] = {u'\\', u'/', u'.', u'.'};
        name.push_back(data[i] < 4 ? kShort[data[i]] : char16_t(data[i]));
    }

    const WString top = NarrowToWide(tree.top.string());
    FSLooseFiles present(top + u"/input\\", u"System");
    FSLooseFiles missing(top + u"/nothing\\", u"System");
    Check(present, name);
    Check(missing, name);

    std::string resolved;
    if (ResolvePathNoCase(WideToNarrow(top + u"/Input"), name, 1, resolved)) {
        std::error_code ec;
        const fs::path real = fs::weakly_canonical(resolved, ec);
        if (!ec) {
            const std::string r = real.string(), t = tree.top.string();
            if (r != t && r.rfind(t + "/", 0) != 0) std::abort();
        }
    }
    return 0;
}
