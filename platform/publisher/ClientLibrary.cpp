#include "platform/publisher/ClientLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <list>
#include <string>

namespace platform::publisher {

struct ClientLibrary {
    void* handle = nullptr;
    std::string fileName;
};

namespace {

constexpr const char* kLibraryNames[] = {"KRTVClientD.so", "KRTVClient.so"};

std::string& FolderOverride() {
    static std::string folder;
    return folder;
}

// Every library opened so far, one record per distinct handle; none is ever closed.
std::list<ClientLibrary>& OpenedLibraries() {
    static std::list<ClientLibrary> libraries;
    return libraries;
}

std::string ProgramFolder() {
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<size_t>(n) >= path.size()) return {};
    path.resize(static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

std::string ClientLibraryFolder() {
    const std::string& override = FolderOverride();
    return override.empty() ? ProgramFolder() : override;
}

void SetClientLibraryFolderForTesting(const std::string& folder) { FolderOverride() = folder; }

ClientLibrary* OpenClientLibrary() {
    std::string folder = ClientLibraryFolder();
    // Only an absolute folder: a relative name would resolve against the working folder, and a
    // bare file name would go through the library search path.
    if (folder.empty() || folder.front() != '/') return nullptr;
    if (folder.back() != '/') folder += '/';
    for (const char* name : kLibraryNames) {
        const std::string path = folder + name;
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) continue;
        for (ClientLibrary& known : OpenedLibraries()) {
            if (known.handle == handle) {
                // dlopen counted a second reference; the library stays loaded either way.
                dlclose(handle);
                return &known;
            }
        }
        OpenedLibraries().push_back(ClientLibrary{handle, name});
        return &OpenedLibraries().back();
    }
    return nullptr;
}

ClientEntry FindClientEntry(ClientLibrary* library, int ordinal) {
    if (!library || ordinal < 1 || ordinal > kClientOrdinalCount) return nullptr;
    const std::string symbol = "KRTVClient_Ordinal" + std::to_string(ordinal);
    void* address = dlsym(library->handle, symbol.c_str());
    return reinterpret_cast<ClientEntry>(address);
}

std::string ClientLibraryFileName(const ClientLibrary* library) {
    return library ? library->fileName : std::string();
}

}  // namespace platform::publisher
