// Synthesises the pack's sounds from content/sounds/sounds.xml, encodes them as Ogg Vorbis
// and writes the Audio\Audio.xml that declares them.
//
//   zelv_sounds content/sounds/sounds.xml OUTPUT_FOLDER     (writes OUTPUT_FOLDER/Audio/...)

#include "tools/lib/SoundSynth.h"
#include "tools/lib/ToolFiles.h"

#include <tinyxml.h>

#include <cstdio>
#include <set>
#include <sstream>

namespace {

// Returns the exit code, so main can report and leave in one statement.
int Fail(const std::string& message) {
    std::fprintf(stderr, "zelv_sounds: %s\n", message.c_str());
    return 1;
}

// A missing attribute and one that is not a number both give the fallback, without a message.
float Num(const TiXmlElement& e, const char* name, float fallback) {
    double v = fallback;
    return e.QueryDoubleAttribute(name, &v) == TIXML_SUCCESS ? float(v) : fallback;
}

// A file name for a sound name: letters and digits kept, the rest "_".
std::string FileStem(const std::string& name) {
    std::string s;
    for (char c : name) s += std::isalnum(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : '_';
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Fail("usage: zelv_sounds SOUNDS.xml OUTPUT_FOLDER");
    TiXmlDocument doc;
    if (!doc.LoadFile(argv[1])) return Fail(std::string(argv[1]) + ": " + doc.ErrorDesc());
    const TiXmlElement* root = doc.RootElement();
    const std::string out = argv[2];

    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Audio>\n";
    for (const TiXmlElement* c = root->FirstChildElement("ClassDef"); c;
         c = c->NextSiblingElement("ClassDef"))
        xml << "  <ClassDef name=\"" << content::XmlEscape(c->Attribute("name") ? c->Attribute("name") : "")
            << "\"/>\n";

    // Names are compared exactly, files after FileStem has simplified them, so two different names
    // can pass the first check and still clash in the second.
    std::set<std::string> names, files;
    for (const TiXmlElement* e = root->FirstChildElement("Sound"); e; e = e->NextSiblingElement("Sound")) {
        const char* name = e->Attribute("name");
        if (!name || !*name)
            return Fail(std::string(argv[1]) + ": line " + std::to_string(e->Row()) +
                        ": a <Sound> without a name");
        // A second declaration of a name would end the engine's reading of the file there.
        if (!names.insert(name).second)
            return Fail(std::string(argv[1]) + ": sound \"" + name + "\" declared twice");
        content::SoundSpec spec;
        if (const char* v = e->Attribute("voice")) spec.voice = v;
        spec.length = Num(*e, "length", spec.length);
        spec.volume = Num(*e, "volume", spec.volume);
        spec.f0 = Num(*e, "f0", spec.f0);
        // Falls back to the f0 just read, not to the default of f1, so f0 must be read first. With
        // f0="440" and no "f1", both are 440.
        spec.f1 = Num(*e, "f1", spec.f0);
        spec.decay = Num(*e, "decay", spec.decay);
        spec.step = Num(*e, "step", spec.step);
        spec.lowpass = Num(*e, "lowpass", spec.lowpass);
        spec.highpass = Num(*e, "highpass", spec.highpass);
        spec.tempo = Num(*e, "tempo", spec.tempo);
        spec.root = int(Num(*e, "root", float(spec.root)));
        // Without a "seed", a sound gets its position in the source, as its own name is already
        // counted: the third gets 3. Inserting or moving a <Sound> therefore changes the seeds of
        // those after it, unless they state their own.
        spec.seed = uint32_t(Num(*e, "seed", float(names.size())));
        // Reading stops at the first thing that is not a whole number: "0 4 7" gives three notes,
        // "0 4 x 7" only two.
        if (const char* n = e->Attribute("notes")) {
            std::istringstream in(n);
            int k;
            while (in >> k) spec.notes.push_back(k);
        }
        // The voice decides more than the synthesis: music is encoded with 0.1 in place of 0.4,
        // has "Music" as its default class, and is declared as streaming with priority 0.
        const bool music = spec.voice == "music";
        const std::string file = FileStem(name) + ".ogg";
        // "Big Win" and "big_win" both become big_win.ogg. Without this check the second would
        // overwrite the first, and both declarations would play it.
        if (!files.insert(file).second) return Fail(std::string("two sounds share the file ") + file);
        const std::vector<uint8_t> ogg =
            content::EncodeVorbis(content::Synthesize(spec), music ? 0.1f : 0.4f);
        // Sounds are written as the loop goes, so a later failure leaves the earlier .ogg files
        // behind.
        if (ogg.empty() || !content::WriteBytes(out + "/Audio/" + file, ogg))
            return Fail(std::string("sound \"") + name + "\" could not be encoded or written");
        const char* cls = e->Attribute("class");
        // The file name needs no escaping, since FileStem leaves only letters, digits and "_". The
        // other values come from the source and do. An explicit class wins over the one chosen by
        // voice.
        xml << "  <Sound name=\"" << content::XmlEscape(name) << "\" source=\"Audio\\" << file
            << "\" class=\"" << content::XmlEscape(cls ? cls : (music ? "Music" : "Effects")) << "\"";
        if (music) xml << " streaming=\"1\" priority=\"0\"";
        if (const char* v = e->Attribute("defaultvolume"))
            xml << " defaultvolume=\"" << content::XmlEscape(v) << "\"";
        xml << "/>\n";
    }
    xml << "</Audio>\n";
    const std::string text = xml.str();
    // Written last, so a run that fails on a sound never declares files it did not produce.
    if (!content::WriteBytes(out + "/Audio/Audio.xml", text.data(), text.size()))
        return Fail("Audio.xml could not be written");
    return 0;
}
