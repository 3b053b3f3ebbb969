#include "engine/render/ImageLoader.h"

#include <cwctype>

#include "engine/core/StringUtil.h"
#include "engine/files/FileManager.h"
#include "engine/render/ImageCache.h"
#include "engine/render/ImageDecoders.h"

namespace ZelvEngine {
namespace {

WString ToLower(WString text) {
    for (char16_t& c : text)
        if (c < 0xD800) c = static_cast<char16_t>(std::towlower(static_cast<wint_t>(c)));
    return text;
}

bool Contains(const WString& text, const char16_t* part) { return text.find(part) != WString::npos; }

}  // namespace

ImageLoader::ImageLoader(FileManager* files, ImageCache* cache, ImageLimits limits)
    : files_(files), cache_(cache), limits_(limits) {}

FileManager* ImageLoader::Files() const { return files_ ? files_ : FileManager::Get(); }

bool ImageLoader::HasJpeg2000Source(const WString& name) {
    FileManager* files = Files();
    return files && files->Exists(ToLower(StringUtil::WithoutExtension(name)) + u".jp2");
}

ImageLoadResult ImageLoader::Load(const WString& name, bool useCache, DecodedImage& out) {
    const bool withCache = useCache && cache_;
    WString cachePath;
    if (withCache) {
        cachePath = cache_->GetCachePath(name);
        if (cache_->Read(cachePath, limits_, out)) return ImageLoadResult::Loaded;
    }
    bool cacheable = false;
    const ImageLoadResult result = Decode(name, out, &cacheable);
    if (withCache && result == ImageLoadResult::Loaded && cacheable) cache_->Write(out, cachePath);
    return result;
}

ImageLoadResult ImageLoader::Decode(const WString& name, DecodedImage& out, bool* cacheable) {
    out.Reset();
    if (cacheable) *cacheable = false;
    FileManager* files = Files();
    if (!files) return ImageLoadResult::Failed;

    if (Contains(name, u".tga")) {
        FileSource file = files->Open(name);
        if (!file.IsEmpty() && DecodeTga(file.Data(), file.Size(), limits_, out)) {
            if (cacheable) *cacheable = true;
            return ImageLoadResult::Loaded;
        }
    }
    if (Contains(name, u".png")) {
        FileSource file = files->Open(name);
        if (!file.IsEmpty() && DecodePng(file.Data(), file.Size(), limits_, out)) {
            if (cacheable) *cacheable = true;
            return ImageLoadResult::Loaded;
        }
    }

    const WString base = StringUtil::WithoutExtension(name);
    const WString jp2 = base + u".jp2", jpg = base + u".jpg", bmp = base + u".bmp";
    const bool hasJp2 = files->Exists(jp2);
    if (!hasJp2 && !files->Exists(jpg) && !files->Exists(bmp)) return ImageLoadResult::Failed;
    bool complete = true;
    if (hasJp2) {
        FileSource file = files->Open(jp2);
        if (file.IsEmpty()) return ImageLoadResult::Failed;
        const Jpeg2000Result r = DecodeJpeg2000(file.Data(), file.Size(), limits_, out);
        if (r == Jpeg2000Result::Failed) return ImageLoadResult::Failed;
        complete = r == Jpeg2000Result::Decoded;
    } else {
        FileSource file = files->Open(jpg);
        if (file.IsEmpty() || !DecodeJpeg(file.Data(), file.Size(), limits_, out))
            return ImageLoadResult::Failed;
    }

    FileSource mask = files->Open(bmp);
    if (!mask.IsEmpty() && !ApplyBmpAlphaMask(mask.Data(), mask.Size(), out))
        return ImageLoadResult::MaskRefused;
    if (cacheable) *cacheable = complete;
    return ImageLoadResult::Loaded;
}

}  // namespace ZelvEngine
