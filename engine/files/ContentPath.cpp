/*
 * Normalises content names, matches them against wildcards and finds paths on disk whatever their
 * ASCII letter case. The disk lookup walks one component at a time and lists a folder only when
 * the exact spelling is not there.
 */
#include "engine/files/ContentPath.h"

#include <vector>

#include "platform/os/DiskFile.h"
#include "platform/os/FileIo.h"

namespace ZelvEngine {

WString LowerAscii(WStringView text) {
    WString out(text);
    for (WChar& c : out) c = FoldAscii(c);
    return out;
}

WString NormaliseArchiveName(WStringView name) {
    WString slashed;
    slashed.reserve(name.size());
    for (WChar c : name) slashed.push_back(c == u'\\' ? u'/' : FoldAscii(c));
    WString out;
    out.reserve(slashed.size());
    for (size_t i = 0; i < slashed.size(); ++i) {
        out.push_back(slashed[i]);
        // Slashes collapse in pairs, after backslashes have been converted: a\/b becomes a/b, and
        // four in a row become two.
        if (slashed[i] == u'/' && i + 1 < slashed.size() && slashed[i + 1] == u'/') ++i;
    }
    return out;
}

bool WildcardMatch(WStringView pattern, WStringView name) {
    // An empty pattern lists everything, as a folder's listing does for an empty mask.
    if (pattern.empty()) return true;
    size_t p = 0, n = 0;
    size_t starP = WStringView::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            // Remembers the latest star, which at first matches nothing.
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == u'?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != WStringView::npos) {
            // On a mismatch the star takes one more character and matching resumes just after it.
            // Earlier stars never need another try. With *.ab and x.a.ab, the attempt at the first
            // dot fails and the star grows to x.a.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

namespace {

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x + 32);
        if (y >= 'A' && y <= 'Z') y = char(y + 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace

// Writes resolved only on success. With maxClimb 0, a/../b is accepted, but a/../../b fails as its
// depth reaches -1.
bool ResolvePathNoCase(const std::string& root, WStringView relative, int maxClimb, std::string& resolved) {
    std::string current = root;
    int depth = 0;  // folders below root; negative above it
    std::vector<platform::os::FolderEntry> entries;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find_first_of(u"\\/", start);
        if (end == WStringView::npos) end = relative.size();
        WStringView part = relative.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == u".") continue;
        std::string component = WideToNarrow(part);
        // A path passed as a C string would end at the null character and name something else.
        if (component.find('\0') != std::string::npos) return false;
        if (part == u"..") {
            if (maxClimb != kUnlimitedClimb && --depth < -maxClimb) return false;
            // The dots stay in the path for the file system to follow, which matters when the
            // folder before them is a symbolic link.
            current = Join(current, component);
            continue;
        }
        ++depth;
        std::string exact = Join(current, component);
        const platform::os::PathKind kind = platform::os::QueryPath(exact);
        if (kind == platform::os::PathKind::File || kind == platform::os::PathKind::Folder) {
            current = std::move(exact);
            continue;
        }
        if (!platform::os::ListFolder(current, entries)) return false;
        bool found = false;
        // If several names differ only in case, the first one listed wins.
        for (const auto& entry : entries) {
            if (EqualNoCase(entry.name, component)) {
                current = Join(current, entry.name);
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    resolved = current.empty() ? "." : current;
    return true;
}

bool ResolveLocationNoCase(WStringView location, std::string& resolved) {
    // The walk drops empty components, so a leading slash has to be carried by the root.
    const bool absolute = !location.empty() && (location[0] == u'/' || location[0] == u'\\');
    return ResolvePathNoCase(absolute ? "/" : "", location, kUnlimitedClimb, resolved);
}

}  // namespace ZelvEngine
