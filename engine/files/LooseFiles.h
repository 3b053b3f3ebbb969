#pragma once
// Content served from plain files under a folder ("input\" and one folder per content library).
// Names are resolved under the folder one component at a time without regard to A-Z case, with
// "\" and "/" both separating components. A name may climb out of the folder once, to the folder
// the source sits in (which is searched even when the folder itself is missing), and no further;
// a leading separator stays under the folder.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/files/FileManager.h"
#include "platform/os/FileIo.h"

namespace ZelvEngine {

class FSLooseFiles : public FileManager::IFSSource {
public:
    // `folder` is relative to the working folder (or absolute), normally with a trailing "\".
    FSLooseFiles(const WString& folder, const WString& libraryName);

    // Nothing to prepare: always true.
    bool Open() override { return true; }
    bool Close() override { return true; }
    bool IsOpen() const override { return true; }
    bool Load(const WString& name, FileBuffer& data, uint32_t& size) override;
    // True for a file; false for a folder or a missing name.
    bool Exists(const WString& name) override;
    const WString& Name() const override { return library_; }
    uint32_t Enumerate(const WString& pattern, std::vector<WString>* files,
                       std::vector<WString>* folders) override;

    const WString& Folder() const { return folder_; }

private:
    bool Resolve(const WString& name, std::string& path) const;

    WString folder_;
    WString library_;
};

// Walks the entries of one folder that match a wildcard in the search path's last component
// ("input\fonts/*"); a search path ending in a separator gets "*" appended. The folder part is a
// location (resolved without regard to case). Entries come sorted by name without regard to
// case, without "." and "..".
class CIoPhysicalEnumerator {
public:
    explicit CIoPhysicalEnumerator(const WString& searchPath);
    virtual ~CIoPhysicalEnumerator() = default;

    // Advances to the next entry; false at the end (and for ever after).
    virtual bool Next();
    // The current entry's name as stored on disk.
    virtual const WString& Name() const { return name_; }
    virtual bool IsFolder() const { return isFolder_; }
    virtual bool IsFile() const { return !isFolder_; }

private:
    WString searchPath_;
    bool started_ = false;
    std::vector<platform::os::FolderEntry> entries_;
    size_t next_ = 0;
    WString name_;
    bool isFolder_ = false;
};

}  // namespace ZelvEngine
