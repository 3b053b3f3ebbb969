#include "engine/files/LooseFiles.h"

#include <algorithm>
#include <limits>

#include "engine/files/ContentPath.h"
#include "platform/os/DiskFile.h"

namespace ZelvEngine {

FSLooseFiles::FSLooseFiles(const WString& folder, const WString& libraryName)
    : folder_(folder), library_(libraryName) {}

namespace {

// The folder a source folder sits in: "input\\" gives "" (the working folder), "a/b/" gives "a/".
WString ParentFolder(const WString& folder) {
    size_t end = folder.find_last_not_of(u"\\/");
    if (end == WString::npos) return folder;  // the file-system root, or the working folder
    const size_t cut = folder.find_last_of(u"\\/", end);
    return cut == WString::npos ? WString() : folder.substr(0, cut + 1);
}

// When name first climbs out of its folder ("..\\SplashScreens.xml"), the rest of it.
bool ClimbsOutFirst(WStringView name, WStringView& rest) {
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of(u"\\/", start);
        if (end == WStringView::npos) end = name.size();
        const WStringView part = name.substr(start, end - start);
        if (part == u"..") {
            rest = end < name.size() ? name.substr(end + 1) : WStringView();
            return true;
        }
        if (!part.empty() && part != u".") return false;
        start = end + 1;
    }
    return false;
}

}  // namespace

bool FSLooseFiles::Resolve(const WString& name, std::string& path) const {
    // The name is taken relative to the folder even when it starts with a separator. It may
    // climb one folder, to the one the source sits in: the start-up files ("..\\SplashScreens.xml")
    // lie in the working folder beside "input"; no further.
    std::string root;
    if (ResolveLocationNoCase(folder_, root)) return ResolvePathNoCase(root, name, 1, path);
    // Without the folder itself, the files beside it are still there.
    WStringView rest;
    std::string parent;
    if (!ClimbsOutFirst(name, rest) || !ResolveLocationNoCase(ParentFolder(folder_), parent)) return false;
    return ResolvePathNoCase(parent, rest, 0, path);
}

bool FSLooseFiles::Load(const WString& name, FileBuffer& data, uint32_t& size) {
    std::string path;
    if (!Resolve(name, path)) return false;
    platform::os::ReadOnlyFile file;
    uint64_t length = 0;
    if (!file.Open(path) || !file.Size(length)) return false;
    if (length > std::numeric_limits<uint32_t>::max()) return false;
    const auto length32 = static_cast<uint32_t>(length);
    FileBuffer out = AllocateFileBuffer(length32);
    if (!out) return false;
    if (length32 && !file.ReadAt(0, out.get(), length32)) return false;
    data = std::move(out);
    size = length32;
    return true;
}

bool FSLooseFiles::Exists(const WString& name) {
    std::string path;
    if (!Resolve(name, path)) return false;
    return platform::os::QueryPath(path) == platform::os::PathKind::File;
}

uint32_t FSLooseFiles::Enumerate(const WString& pattern, std::vector<WString>* files,
                                 std::vector<WString>* folders) {
    // The pattern's folder part is a content name like any other: resolved under the folder
    // and kept inside it.
    const size_t cut = pattern.find_last_of(u"\\/");
    const WString folderPart = cut == WString::npos ? WString() : pattern.substr(0, cut);
    const WString mask = cut == WString::npos ? pattern : pattern.substr(cut + 1);
    std::string root, folder;
    if (!ResolveLocationNoCase(folder_, root) || !ResolvePathNoCase(root, folderPart, 0, folder)) return 0;
    CIoPhysicalEnumerator walker(NarrowToWide(folder) + u"/" + mask);
    uint32_t count = 0;
    while (walker.Next()) {
        std::vector<WString>* list = walker.IsFolder() ? folders : files;
        if (!list) continue;
        WString name = LowerAscii(walker.Name());
        if (std::find(list->begin(), list->end(), name) != list->end()) continue;
        list->push_back(std::move(name));
        ++count;
    }
    return count;
}

CIoPhysicalEnumerator::CIoPhysicalEnumerator(const WString& searchPath) : searchPath_(searchPath) {
    if (!searchPath_.empty() && (searchPath_.back() == u'\\' || searchPath_.back() == u'/'))
        searchPath_.push_back(u'*');
}

bool CIoPhysicalEnumerator::Next() {
    if (!started_) {
        started_ = true;
        const size_t cut = searchPath_.find_last_of(u"\\/");
        const WString folder = cut == WString::npos ? WString() : searchPath_.substr(0, cut + 1);
        const WString mask = cut == WString::npos ? searchPath_ : searchPath_.substr(cut + 1);
        std::string resolved;
        std::vector<platform::os::FolderEntry> all;
        if (ResolveLocationNoCase(folder, resolved) && platform::os::ListFolder(resolved, all)) {
            for (auto& entry : all) {
                // "*.*" is the classic spelling of "everything", names without a dot included.
                if (mask == u"*.*" || WildcardMatch(mask, NarrowToWide(entry.name)))
                    entries_.push_back(std::move(entry));
            }
        }
        // Listed in letter-case-blind name order, as the content's home file system lists them.
        std::stable_sort(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
            return LowerAscii(NarrowToWide(a.name)) < LowerAscii(NarrowToWide(b.name));
        });
        searchPath_.clear();
    }
    if (next_ >= entries_.size()) {
        entries_.clear();
        next_ = 0;
        name_.clear();
        isFolder_ = false;
        return false;
    }
    name_ = NarrowToWide(entries_[next_].name);
    isFolder_ = entries_[next_].isFolder;
    ++next_;
    return true;
}

}  // namespace ZelvEngine
