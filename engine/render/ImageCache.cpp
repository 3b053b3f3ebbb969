#include "engine/render/ImageCache.h"

#include "engine/core/StringUtil.h"
#include "engine/core/VersionInfo.h"
#include "engine/files/Stream_Base.h"
#include "engine/files/UserData.h"
#include "engine/render/ImageDecoders.h"
#include "platform/os/DiskSpace.h"

namespace ZelvEngine {

ImageCache::ImageCache(UserData* store, VersionSource version, FreeSpaceQuery freeSpace)
    : store_(store), versionSource_(std::move(version)), freeSpace_(std::move(freeSpace)) {
    if (!freeSpace_) freeSpace_ = platform::os::GetFreeDiskSpace;
}

WString ImageCache::ProgramVersionText() {
    VersionInfo version;
    return version.Read() ? version.GetVersionString() : WString();
}

UserData* ImageCache::Store() const { return store_ ? store_ : UserData::Get(); }

WString ImageCache::GetCachePath(const WString& sourceName) {
    if (version_.empty() && versionSource_) version_ = versionSource_();
    WString path = u"cache\\";
    if (!version_.empty()) path += version_ + u"\\";
    return path + StringUtil::WithoutExtension(sourceName) + u".tga";
}

bool ImageCache::CanWrite() {
    UserData* store = Store();
    if (!store) return true;
    const WString folder = store->GetLocalDataFolder(true);
    if (folder.empty()) return true;
    uint64_t freeBytes = 0;
    if (!freeSpace_(WideToNarrow(folder), freeBytes)) return true;
    return freeBytes >= kMinimumFreeBytes;
}

bool ImageCache::Write(const DecodedImage& image, const WString& cachePath) {
    if (image.IsEmpty() || image.Width() > kTgaMaxSide || image.Height() > kTgaMaxSide) return false;
    UserData* store = Store();
    if (!store || !CanWrite()) return false;
    const uint32_t width = image.Width(), height = image.Height();
    // clang-format off
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8),
                                static_cast<uint8_t>(height), static_cast<uint8_t>(height >> 8),
                                32, 8};
    // clang-format on
    Stream_Base stream;
    if (!stream.Write(sizeof header, header)) return false;
    for (uint32_t y = height; y-- > 0;)
        if (!stream.Write(width * 4u, image.Row(y))) return false;
    stream.Seek(0, 0);
    return store->SafeSave(cachePath, UserData::FolderKind::LocalData, stream);
}

bool ImageCache::Read(const WString& cachePath, const ImageLimits& limits, DecodedImage& out) {
    out.Reset();
    UserData* store = Store();
    if (!store) return false;
    Stream_Base stream;
    if (!store->ReadFile(cachePath, stream)) return false;
    return DecodeTga(stream.Data(), stream.Size(), limits, out, /*bottomUp=*/true);
}

}  // namespace ZelvEngine
