#pragma once
// Decoded JPEG 2000 pictures kept as uncompressed 32-bit TGA files in the user's local-data
// folder, one folder per program version, so that later loads skip the decoding. Files of other
// versions are never read or removed. Main thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/EngineString.h"
#include "engine/render/DecodedImage.h"

namespace ZelvEngine {

class UserData;

class ImageCache {
public:
    // Free bytes for the caller on the file system of a folder (UTF-8 path); false when the
    // query fails.
    using FreeSpaceQuery = std::function<bool(const std::string& folder, uint64_t& freeBytes)>;
    // The program's version text ("1.00.50783"); may be empty.
    using VersionSource = std::function<WString()>;

    // The program file's version text for the cache folder; empty when the program has no
    // version. The usual VersionSource.
    static WString ProgramVersionText();

    // Below this many free bytes nothing is written.
    static constexpr uint64_t kMinimumFreeBytes = 524288000;  // 500 MiB

    // store: the user-data store that places the files (null: the live one at each call).
    // version: asked on first use and kept; asked again while it answers an empty text.
    // freeSpace: null for the real file-system query.
    ImageCache(UserData* store, VersionSource version, FreeSpaceQuery freeSpace = nullptr);

    // "cache\" + version + "\" + the source name without the part from its last '.' on +
    // ".tga"; without a version text "cache\" + that name + ".tga". Relative to the
    // local-data folder.
    WString GetCachePath(const WString& sourceName);

    // True when the local-data folder is unknown, when its free space cannot be found, or
    // when at least kMinimumFreeBytes are free.
    bool CanWrite();

    // Saves the picture part of the image (not the power-of-two padding) as a TGA file with
    // its rows bottom first, through the store's safe save. False for an empty image, a
    // picture side over 4096 (it could not be read back), no room (CanWrite), no store or a
    // failed save.
    bool Write(const DecodedImage& image, const WString& cachePath);

    // Reads a cache file back into `out`; false (out empty) when the file is missing, short
    // or not a 32-bit TGA of at most 4096 a side.
    bool Read(const WString& cachePath, const ImageLimits& limits, DecodedImage& out);

private:
    UserData* Store() const;

    UserData* store_;  // not owned; outlives the cache (null: UserData::Get())
    VersionSource versionSource_;
    FreeSpaceQuery freeSpace_;
    WString version_;
};

}  // namespace ZelvEngine
