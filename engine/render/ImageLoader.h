#pragma once
// Finds and decodes the picture of a content image name, going through the image cache for
// pictures with a JPEG 2000 source. This is the load path of image textures without the
// device: the texture code copies the result into a texture of TextureWidth() x
// TextureHeight().
//
// Decoder choice (case-sensitive tests on the name): a name containing ".tga" is read as TGA,
// one containing ".png" as PNG. Any other name, or a failed TGA or PNG, takes base + ".jp2"
// when that exists, else base + ".jpg" (base: the name without the part from its last '.'
// on), followed by the optional 8-bit mask base + ".bmp" as alpha. Main thread only.

#include "engine/core/EngineString.h"
#include "engine/render/DecodedImage.h"

namespace ZelvEngine {

class FileManager;
class ImageCache;

enum class ImageLoadResult {
    Failed,       // no picture: `out` is empty
    Loaded,       // the picture is in `out`
    MaskRefused,  // a mask file exists but does not fit: the load reports failure, yet the
                  // picture is in `out` without the mask (and is not written to the cache)
};

class ImageLoader {
public:
    // files: null for the live file manager at each call; cache: null for no image cache.
    // Neither is owned; both outlive the loader.
    ImageLoader(FileManager* files, ImageCache* cache, ImageLimits limits = {});

    // Whether the name's picture has a JPEG 2000 source: the lower-cased name without its
    // extension, with ".jp2", exists. Textures whose callers allow the cache use it exactly
    // then.
    bool HasJpeg2000Source(const WString& name);

    // The whole load: with useCache the cache file is tried first, and a picture decoded
    // completely is written to the cache afterwards (the write's outcome is not looked at).
    // A JPEG 2000 picture whose decoding broke off after its header is loaded blank (all
    // bytes 0) and is never cached.
    ImageLoadResult Load(const WString& name, bool useCache, DecodedImage& out);

    // The decoder choice alone, without the cache. `cacheable` (may be null) tells whether
    // the picture was decoded completely.
    ImageLoadResult Decode(const WString& name, DecodedImage& out, bool* cacheable = nullptr);

    const ImageLimits& Limits() const { return limits_; }

private:
    FileManager* Files() const;

    FileManager* files_;  // not owned (null: FileManager::Get())
    ImageCache* cache_;   // not owned; may be null
    ImageLimits limits_;
};

}  // namespace ZelvEngine
