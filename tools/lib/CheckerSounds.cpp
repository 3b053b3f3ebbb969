// The sounds: Audio.xml as the engine reads it, and the sounds the game plays by name.

#include "tools/lib/CheckerRules.h"

namespace content::checker {

// Gives back the declared names for CheckRequiredSounds to test against. A missing file or a null
// document returns the set empty, so each sound required.xml names is then reported as undeclared
// too.
std::set<std::string> CheckAudio(Pack& pack) {
    const Sink& fail = pack.Fail();
    std::set<std::string> declared;
    std::string real;
    // Both spellings are tried because a file system may tell them apart; where both exist, the
    // second is the one read.
    for (const char* c : {"input/Audio/Audio.xml", "input/audio/audio.xml"})
        if (std::filesystem::exists(pack.Path(c))) real = c;
    if (real.empty()) {
        fail("input/Audio/Audio.xml", "audio", "missing: the game would stay silent");
        return declared;
    }
    TiXmlDocument* doc = pack.Load(real);
    if (!doc) return declared;
    // "default" needs no ClassDef, and a sound without a class attribute is accepted as well.
    std::set<std::string> classes = {"default"};
    for (const TiXmlElement* c = doc->RootElement()->FirstChildElement("ClassDef"); c;
         c = c->NextSiblingElement("ClassDef"))
        classes.insert(Attr(*c, "name"));
    for (const TiXmlElement* s = doc->RootElement()->FirstChildElement("Sound"); s;
         s = s->NextSiblingElement("Sound")) {
        const std::string name = Attr(*s, "name");
        // A repeated name is reported but the loop goes on, so the later sounds are still checked
        // and still count as declared.
        if (!declared.insert(name).second)
            fail(real, "audio", "sound \"" + name + "\" declared twice (the engine stops reading there)");
        const char* cls = s->Attribute("class");
        if (cls && !classes.count(cls))
            fail(real, "audio", "sound \"" + name + "\" is in the undeclared class \"" + cls + "\"");
        const char* src = s->Attribute("source");
        // The null test comes first, so a sound with no source is reported with an empty file name
        // and File never sees the null.
        if (!src || !pack.File(src))
            fail(real, "audio",
                 "sound \"" + name + "\": its file \"" + (src ? src : "") + "\" is not in the pack");
    }
    return declared;
}

// The game matches sound names exactly.
void CheckRequiredSounds(const Pack& pack, const TiXmlElement& required,
                         const std::set<std::string>& declared) {
    for (const TiXmlElement* e = required.FirstChildElement("Sound"); e; e = e->NextSiblingElement("Sound")) {
        const std::string name = e->GetText() ? e->GetText() : "";
        // An element without text looks up the empty name.
        if (!declared.count(name))
            pack.Fail()("required.xml", "sound",
                        "\"" + name + "\" is played by the game but Audio.xml does not declare it");
    }
}

}  // namespace content::checker
