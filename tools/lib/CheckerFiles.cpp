// Files as the engine's readers take them: the pictures' formats, the island's location map,
// and the files the game opens by path (pictures, particle files, meshes).

#include "tools/lib/CheckerRules.h"

#include "engine/render/ImageDecoders.h"
#include "game/effects/FgpFile.h"
#include "tools/lib/FgpSource.h"
#include "tools/lib/ToolFiles.h"

#include <algorithm>

namespace content::checker {
namespace {

namespace fs = std::filesystem;

void CheckPng(const Pack& pack, const fs::path& path) {
    std::vector<uint8_t> b;
    ReadBytes(path.string(), b);
    const std::string rel = pack.Relative(path);
    static const uint8_t kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (b.size() < 33 || !std::equal(kSig, kSig + 8, b.begin()) ||
        std::string(b.begin() + 12, b.begin() + 16) != "IHDR") {
        pack.Fail()(rel, "png-format", "not a PNG file");
        return;
    }
    const uint8_t depth = b[24], type = b[25];
    if (depth != 8 || (type != 2 && type != 6))
        pack.Fail()(rel, "png-format",
                    "bit depth " + std::to_string(depth) + ", colour type " + std::to_string(type) +
                        ": only 8-bit RGB or RGBA is drawn (others show as a white square)");
}

// The engine's JPEG decoder takes colour pictures only (greyscale and CMYK fail).
void CheckJpeg(const Pack& pack, const fs::path& path) {
    std::vector<uint8_t> b;
    ReadBytes(path.string(), b);
    const std::string rel = pack.Relative(path);
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) {
        pack.Fail()(rel, "jpeg-format", "not a JPEG file");
        return;
    }
    for (size_t i = 2; i + 9 < b.size();) {
        if (b[i] != 0xFF) break;
        const uint8_t marker = b[i + 1];
        const size_t length = size_t(b[i + 2]) << 8 | b[i + 3];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (b[i + 9] != 3)
                pack.Fail()(rel, "jpeg-format",
                            std::to_string(b[i + 9]) + " colour components: only colour (3) is drawn");
            return;
        }
        i += 2 + length;
    }
    pack.Fail()(rel, "jpeg-format", "no frame header");
}

// A particle file is exactly its block and the lists the block counts, with sound values.
void CheckFgp(const Sink& fail, const std::string& rel, const std::vector<uint8_t>& b, bool emitsForever) {
    QZ::HGENS::FgpFile f;
    if (!QZ::HGENS::ReadFgp(b.data(), b.size(), f)) {
        fail(rel, "file", "shorter than the particle file's parameter block");
        return;
    }
    const size_t size = QZ::HGENS::kFgpParamsSize +
                        sizeof(QZ::HGENS::FgpSegment) * (f.emitters.size() + f.deflectors.size()) +
                        sizeof(QZ::HGENS::FgpVelocityKey) * f.keys.size();
    if (size != b.size()) {
        fail(rel, "file",
             "holds " + std::to_string(b.size()) + " bytes, but its counts make " + std::to_string(size));
        return;
    }
    if (const std::string problem = content::FgpProblem(f, emitsForever); !problem.empty())
        fail(rel, "file", problem);
}

// The files the game opens by path, each read once.
class FileReads {
public:
    explicit FileReads(const Pack& pack) : m_pack(pack) {}

    // A file the game opens by its path (through every mounted source, case aside): it must be
    // there and read as the game reads it. A missing optional file is fine; a broken one is not.
    // `from`: the file that names it.
    void Check(const std::string& name, bool optional, bool emitsForever, const std::string& from) {
        const Sink& fail = m_pack.Fail();
        const std::string* found = m_pack.File(name);
        if (!found) {
            if (!optional)
                fail(from, "file", "\"" + name + "\" is opened by the game but is not in the pack");
            return;
        }
        const std::string& rel = *found;
        if (!m_checked.insert(rel).second) return;
        std::vector<uint8_t> b;
        if (!ReadBytes(m_pack.Path(rel).string(), b)) {
            fail(rel, "file", "cannot be read");
            return;
        }
        const std::string ext = Lower(fs::path(rel).extension().string());
        ZelvEngine::DecodedImage image;
        if (ext == ".png" && !ZelvEngine::DecodePng(b.data(), b.size(), {}, image))
            fail(rel, "file", "the engine's PNG decoder refuses it (damaged, cut, or not 8-bit RGB or RGBA)");
        else if (ext == ".jpg" && !ZelvEngine::DecodeJpeg(b.data(), b.size(), {}, image))
            fail(rel, "file", "the engine's JPEG decoder refuses it (damaged, cut, or not a colour picture)");
        else if (ext == ".fgp")
            CheckFgp(fail, rel, b, emitsForever);
        else if (ext == ".md5mesh")
            CheckMesh(rel, b);
    }

private:
    // A piece mesh names its picture in its shader line; that picture is read by file name too.
    void CheckMesh(const std::string& rel, const std::vector<uint8_t>& b) {
        const std::string text(b.begin(), b.end());
        const size_t at = text.find("shader \"");
        const size_t end = at == std::string::npos ? at : text.find('"', at + 8);
        if (end == std::string::npos || end == at + 8) {
            m_pack.Fail()(rel, "file", "the mesh names no picture in a shader line");
            return;
        }
        Check(text.substr(at + 8, end - at - 8), false, false, rel);
    }

    const Pack& m_pack;
    std::set<std::string> m_checked;  // stage paths
};

}  // namespace

void CheckPictureFormats(const Pack& pack) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(pack.Folder(), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        const std::string ext = Lower(it->path().extension().string());
        if (ext == ".jpg") CheckJpeg(pack, it->path());
        if (ext == ".png") CheckPng(pack, it->path());
    }
}

// The island's location map: one byte per pixel, 1024 columns of 768, values 0..6; the
// castle (6) must be there, since the last scene opens behind it.
void CheckMap(const Pack& pack) {
    const std::string rel = "input/map.dat";
    std::vector<uint8_t> map;
    if (!ReadBytes(pack.Path(rel).string(), map)) return;  // optional before the island works
    if (map.size() != 1024u * 768u) {
        pack.Fail()(rel, "map", "holds " + std::to_string(map.size()) + " bytes, not 1024 x 768");
        return;
    }
    bool seen[256] = {};
    for (uint8_t b : map) seen[b] = true;
    for (int v = 7; v < 256; ++v)
        if (seen[v]) {
            pack.Fail()(rel, "map", "holds the location " + std::to_string(v) + " (only 0..6 exist)");
            break;
        }
    for (int v = 1; v <= 6; ++v)
        if (!seen[v]) pack.Fail()(rel, "map", "location " + std::to_string(v) + " has no pixel");
}

void CheckRequiredFiles(const Pack& pack, const TiXmlElement& required) {
    FileReads reads(pack);
    for (const TiXmlElement* e = required.FirstChildElement("File"); e; e = e->NextSiblingElement("File"))
        reads.Check(e->GetText() ? e->GetText() : "", Attr(*e, "optional") == "1",
                    Attr(*e, "emitsForever") == "1", "required.xml");
}

}  // namespace content::checker
