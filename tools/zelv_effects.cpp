// Writes the game's particle files (".fgp") and the board's 3-D piece meshes (".md5mesh")
// from content/effects/effects.xml, refusing values the particle system would misread.
//
//   zelv_effects content/effects/effects.xml OUTPUT_FOLDER
// (writes OUTPUT_FOLDER/effects/<name>.fgp and OUTPUT_FOLDER/<name>.md5mesh)

#include "game/effects/FgpFile.h"
#include "tools/lib/FgpSource.h"
#include "tools/lib/ToolFiles.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

using QZ::HGENS::FgpFile;
using QZ::HGENS::FgpParams;

namespace {

// Holds the first problem found. The readers carry on with fallback values after a failure, so
// main must test this before it writes anything.
std::string g_error;

// Later calls change nothing, so the message names the earliest problem and not one that followed
// from it. The name may be missing, in which case it is shown as empty.
void Fail(const TiXmlElement& e, const std::string& what) {
    if (g_error.empty()) {
        const char* name = e.Attribute("name");
        g_error = "line " + std::to_string(e.Row()) + ", <" + e.Value() + " name=\"" + (name ? name : "") +
                  "\">: " + what;
    }
}

// A missing attribute is no error and gives the fallback. One that is not a number also gives the
// fallback, but records a failure that stops main before any output.
float Num(const TiXmlElement& e, const char* name, float fallback) {
    double v = fallback;
    const int rc = e.QueryDoubleAttribute(name, &v);
    if (rc == TIXML_WRONG_TYPE) Fail(e, std::string("\"") + name + "\" is not a number");
    return float(v);
}

// Field names as in FgpParams; the block's counts come from the lists.
void ReadParams(const TiXmlElement& e, FgpParams& p) {
    // clang-format off
    const std::pair<const char*, float*> fields[] = {
        {"m0", &p.m0}, {"m4", &p.m4}, {"m8", &p.m8}, {"m12", &p.m12}, {"m16", &p.m16}, {"m20", &p.m20},
        {"bounce", &p.bounce}, {"velocityX", &p.velocityX}, {"velocityY", &p.velocityY},
        {"spreadX", &p.spreadX}, {"spreadY", &p.spreadY}, {"lifeBase", &p.lifeBase}, {"lifeOther", &p.lifeOther},
        {"extentX", &p.extentX}, {"extentY", &p.extentY}, {"sizeOther", &p.sizeOther}, {"sizeBase", &p.sizeBase},
        {"sizeEnd", &p.sizeEnd}, {"colorVariation", &p.colorVariation}, {"startRed", &p.startRed},
        {"startGreen", &p.startGreen}, {"startBlue", &p.startBlue}, {"startAlpha", &p.startAlpha},
        {"endRed", &p.endRed}, {"endGreen", &p.endGreen}, {"endBlue", &p.endBlue}, {"endAlpha", &p.endAlpha},
        {"twinkle", &p.twinkle}, {"jitterX", &p.jitterX}, {"jitterY", &p.jitterY}, {"jitterSize", &p.jitterSize},
        {"rate", &p.rate}, {"rotation", &p.rotation}};
    // clang-format on
    for (const auto& [name, field] : fields) *field = Num(e, name, *field);
    // These three are whole numbers read through Num, so a fraction is cut towards zero: "1.9"
    // becomes 1.
    p.blending = int32_t(Num(e, "blending", float(p.blending)));
    p.shape = int32_t(Num(e, "shape", float(p.shape)));
    p.spreadShape = int32_t(Num(e, "spreadShape", float(p.spreadShape)));
    // A start colour given as one "0xRRGGBB" with "alpha".
    if (const char* c = e.Attribute("start")) {
        // Base 0 lets the "0x" prefix choose hexadecimal: "0xFF8000" gives red 255, green 128 and
        // blue 0. This runs after the field table, so "start" wins over startRed, startGreen and
        // startBlue on the same element, while startAlpha keeps its value.
        const unsigned long rgb = std::strtoul(c, nullptr, 0);
        p.startRed = float((rgb >> 16) & 0xFF);
        p.startGreen = float((rgb >> 8) & 0xFF);
        p.startBlue = float(rgb & 0xFF);
    }
    // Works as "start" does: it replaces endRed, endGreen and endBlue, and leaves endAlpha alone.
    if (const char* c = e.Attribute("end")) {
        const unsigned long rgb = std::strtoul(c, nullptr, 0);
        p.endRed = float((rgb >> 16) & 0xFF);
        p.endGreen = float((rgb >> 8) & 0xFF);
        p.endBlue = float(rgb & 0xFF);
    }
}

// Builds a flat rectangle centred on the origin, with z at 0. Vertex i uses weight i alone, fully
// bound to the single root joint, so the weight positions are the corners. A width of 40 puts them
// at x -20 and 20. The two triangles share the diagonal from corner 0 to corner 2; reordering the
// weights would mean reordering the vertices and their texture coordinates too.
std::string Md5Quad(const TiXmlElement& e) {
    const float w = Num(e, "width", 40) / 2, h = Num(e, "height", 40) / 2;
    const char* tex = e.Attribute("texture");
    std::ostringstream s;
    // Keeps "." as the decimal point whatever the global locale is: a width of 25 must come out as
    // 12.5, not "12,5".
    s.imbue(std::locale::classic());
    s << "MD5Version 10\ncommandline \"\"\n\nnumJoints 1\nnumMeshes 1\n\njoints {\n\t\"root\"\t-1 ( 0 0 0 ) ( 0 0 0 )\n}\n\n"
      << "mesh {\n\tshader \"" << (tex ? tex : "") << "\"\n\tnumverts 4\n"
      << "\tvert 0 ( 0 1 ) 0 1\n\tvert 1 ( 1 1 ) 1 1\n\tvert 2 ( 1 0 ) 2 1\n\tvert 3 ( 0 0 ) 3 1\n"
      << "\tnumtris 2\n\ttri 0 0 1 2\n\ttri 1 0 2 3\n\tnumweights 4\n"
      << "\tweight 0 0 1.0 ( " << -w << " " << h << " 0 )\n"
      << "\tweight 1 0 1.0 ( " << w << " " << h << " 0 )\n"
      << "\tweight 2 0 1.0 ( " << w << " " << -h << " 0 )\n"
      << "\tweight 3 0 1.0 ( " << -w << " " << -h << " 0 )\n}\n";
    return s.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zelv_effects EFFECTS.xml OUTPUT_FOLDER\n");
        return 1;
    }
    TiXmlDocument doc;
    if (!doc.LoadFile(argv[1]) || !doc.RootElement()) {
        std::fprintf(stderr, "zelv_effects: %s: %s\n", argv[1], doc.ErrorDesc());
        return 1;
    }
    const std::string out = argv[2];
    // Output is gathered here and written only once every element has passed, so a bad source
    // leaves the output folder untouched.
    std::map<std::string, std::vector<uint8_t>> files;
    // The error test ends the loop after the element that failed. That element is still processed
    // to its end, and what it stored is never written.
    for (const TiXmlElement* e = doc.RootElement()->FirstChildElement(); e && g_error.empty();
         e = e->NextSiblingElement()) {
        const std::string kind = e->Value();
        const char* name = e->Attribute("name");
        if (!name || !*name) {
            Fail(*e, "needs a name");
            break;
        }
        if (kind == "Fgp") {
            FgpFile f;
            ReadParams(*e, f.params);
            for (const TiXmlElement* s = e->FirstChildElement("Emitter"); s;
                 s = s->NextSiblingElement("Emitter"))
                f.emitters.push_back(
                    {Num(*s, "x1", 0), Num(*s, "y1", 0), Num(*s, "x2", 0), Num(*s, "y2", 0), 0, 0});
            // A deflector without "nx" and "ny" gets 0 and -1 as its last two values; missing
            // coordinates are 0.
            for (const TiXmlElement* s = e->FirstChildElement("Deflector"); s;
                 s = s->NextSiblingElement("Deflector"))
                f.deflectors.push_back({Num(*s, "x1", 0), Num(*s, "y1", 0), Num(*s, "x2", 0),
                                        Num(*s, "y2", 0), Num(*s, "nx", 0), Num(*s, "ny", -1)});
            // The filler goes in only when the source has keys, so an effect without any keeps an
            // empty list. It shifts the source's keys by one: two <Key> elements make three
            // records, at indices 0 to 2.
            if (e->FirstChildElement("Key")) f.keys.push_back({0, 0, 0.1f, 0, 0});  // key 0 is never used
            for (const TiXmlElement* s = e->FirstChildElement("Key"); s; s = s->NextSiblingElement("Key"))
                f.keys.push_back({0, 0, Num(*s, "duration", 0.1f), Num(*s, "vx", 0), Num(*s, "vy", 0)});
            const char* forever = e->Attribute("emitsForever");
            // Only the exact text "1" counts as emitting forever; a missing attribute, "0" or
            // "true" does not. The null test has to come first, as a std::string cannot be built
            // from a null pointer.
            const std::string problem = content::FgpProblem(f, forever && std::string(forever) == "1");
            // If Num already recorded a bad number in this element, that message stays and this
            // one is dropped.
            if (!problem.empty()) Fail(*e, problem);
            std::vector<uint8_t> bytes;
            // The filler key is a record of its list too, so it counts along with the <Key>
            // elements.
            if (!QZ::HGENS::WriteFgp(f, bytes)) Fail(*e, "more than 40 records in a list");
            files["effects/" + std::string(name) + ".fgp"] = std::move(bytes);
        } else if (kind == "Mesh") {
            const std::string text = Md5Quad(*e);
            files[std::string(name) + ".md5mesh"] = std::vector<uint8_t>(text.begin(), text.end());
        } else {
            Fail(*e, "unknown element");
        }
    }
    if (!g_error.empty()) {
        std::fprintf(stderr, "zelv_effects: %s: %s\n", argv[1], g_error.c_str());
        return 1;
    }
    // Paths are written in sorted order. The first failure ends the run, and files written before
    // it stay in place.
    for (const auto& [path, bytes] : files)
        if (!content::WriteBytes(out + "/" + path, bytes)) {
            std::fprintf(stderr, "zelv_effects: %s/%s: cannot be written\n", out.c_str(), path.c_str());
            return 1;
        }
    return 0;
}
