/*
 * Runs the text tests against real font files and real engine services instead of mocks. A test
 * fills a temporary folder first and then builds the services over it, since the renderer's
 * library loads its fonts from there. Desc builds the requests passed to the renderer, and FaceOf
 * reaches the underlying FreeType face directly.
 */
#pragma once
// A content folder with DejaVu fonts under "fonts/", the file manager and XML cache over it, and
// a TextRenderer built from it.

#include "engine/files/FileManager.h"
#include "engine/files/LooseFiles.h"
#include "engine/files/XmlCache.h"
#include "engine/text/FontLibrary.h"
#include "engine/text/TextRenderer.h"
#include "support/FileBytes.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace texttest {

namespace fs = std::filesystem;

// The fonts must be installed here. The trailing slash matters because some callers append the
// file name as plain text.
inline const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/";

using ZelvTest::ReadFileBytes;
using ZelvTest::WriteFileBytes;

class ContentFolder {
public:
    ContentFolder() {
        std::random_device rd;
        // create_directory returns false for a folder that already exists, so a name collision
        // leads to another random number instead of sharing a folder. The loop stops at the first
        // success.
        for (int i = 0; i < 100 && path_.empty(); ++i) {
            fs::path p = fs::temp_directory_path() / ("zelv-text-" + std::to_string(rd()));
            std::error_code ec;
            if (fs::create_directory(p, ec)) path_ = p;
        }
    }
    ~ContentFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }
    void CopyFont(const std::string& dejaVuFile, const std::string& as = "") {
        WriteFileBytes(path_ / "fonts" / (as.empty() ? dejaVuFile : as),
                       ReadFileBytes(fs::path(kDejaVu) / dejaVuFile));
    }
    void Write(const std::string& rel, const std::string& bytes) { WriteFileBytes(path_ / rel, bytes); }

private:
    fs::path path_;
};

// Builds the services in start-up order and tears them down in reverse.
class TextEnv {
public:
    explicit TextEnv(const ContentFolder& content) {
        files_ = std::make_unique<ZelvEngine::FileManager>();
        // The path has no trailing separator, so one is added to form the folder prefix.
        files_->AddSource(new ZelvEngine::FSLooseFiles(
            ZelvEngine::NarrowToWide(content.Path().string()) + u"/", u"System"));
        xml_ = std::make_unique<ZelvEngine::XmlCache>();
        renderer_ = std::make_unique<ZelvEngine::TextRenderer>();
    }
    ~TextEnv() {
        renderer_.reset();
        xml_.reset();
        files_.reset();
    }
    ZelvEngine::TextRenderer& Renderer() { return *renderer_; }
    ZelvEngine::FontLibrary& Library() { return *renderer_->Library(); }

private:
    std::unique_ptr<ZelvEngine::FileManager> files_;
    std::unique_ptr<ZelvEngine::XmlCache> xml_;
    std::unique_ptr<ZelvEngine::TextRenderer> renderer_;
};

inline ZelvEngine::FontDesc Desc(const std::u16string& name, int32_t size, bool bold = false,
                                 bool italic = false, bool underline = false) {
    ZelvEngine::FontDesc d;
    d.name = name;
    d.size = size;
    d.bold = bold;
    d.italic = italic;
    d.underline = underline;
    return d;
}

// The face of a loaded family, with its character size set.
inline FT_Face FaceOf(ZelvEngine::FontLibrary& lib, const std::u16string& family, int32_t size,
                      bool bold = false) {
    for (const auto& f : lib.Faces()) {
        if (f->family == family && f->bold == bold && !f->italic) {
            // FreeType takes sizes in 1/64 point, and at 72 dpi a point is a pixel: size 12 passes
            // 768 and gives 12 pixels. Width 0 means the same as the height. This changes the
            // library's own face, so the size stays set after the call.
            FT_Set_Char_Size(f->face, 0, size * 64, 72, 72);
            return f->face;
        }
    }
    return nullptr;
}

}  // namespace texttest
