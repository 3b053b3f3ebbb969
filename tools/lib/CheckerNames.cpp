// Names one part of the pack gives another: the definitions tracks and the story name, what
// the game's code expects of the definitions it finds by name, and the effects it creates.

#include "tools/lib/CheckerRules.h"

#include <cstdlib>

namespace content::checker {
namespace {

namespace fs = std::filesystem;

// The ids of the string table's entries ("|id" texts name them).
std::set<long> StringTableIds(Pack& pack) {
    std::set<long> ids;
    if (!fs::exists(pack.Path("input/StringTable.xml"))) return ids;
    if (TiXmlDocument* st = pack.Load("input/StringTable.xml"))
        for (const TiXmlElement* e = st->RootElement()->FirstChildElement("Entry"); e;
             e = e->NextSiblingElement("Entry"))
            if (e->Attribute("id")) ids.insert(std::strtol(e->Attribute("id"), nullptr, 0));
    return ids;
}

// One dialog line: its block id, faces, item and texts; true when a face says it.
bool CheckDialog(const Pack& pack, const TiXmlElement& d, const std::set<long>& table,
                 const std::string& rel) {
    const Sink& fail = pack.Fail();
    const std::string block = Attr(d, "BlockId");
    if (block.empty() || block != std::to_string(std::strtol(block.c_str(), nullptr, 10)))
        fail(rel, "dialogs", "block id \"" + block + "\" is not a plain decimal number");
    bool says = false;
    for (const char* a : {"Anim1", "Anim2"})
        if (const char* face = d.Attribute(a); face && *face) {
            says = true;
            if (!pack.Find(face))
                fail(rel, "dialogs", std::string("face \"") + face + "\" is defined nowhere");
        }
    if (const char* icon = d.Attribute("IconName");
        icon && std::string(icon) != "HideIcon" && !pack.Find(icon))
        fail(rel, "dialogs", std::string("item \"") + icon + "\" is defined nowhere");
    for (const char* a : {"Text1", "Text2"})
        if (const char* text = d.Attribute(a);
            text && text[0] == '|' && !table.count(std::strtol(text + 1, nullptr, 10)))
            fail(rel, "dialogs", std::string("text \"") + text + "\" is not in the string table");
    return says;
}

}  // namespace

void CheckReferences(const Pack& pack) {
    for (const Track& t : pack.Tracks()) {
        const Definition* d = pack.Find(t.definition);
        if (!d || d->order > t.order)
            pack.Fail()(t.file, "reference",
                        "definition \"" + t.movie + "\", track \"" + t.track + "\": \"" + t.definition +
                            "\" is not defined in this library or one mounted before it");
    }
}

// What the game's code needs of some definitions beyond their format.
void CheckShapes(const Pack& pack) {
    const Sink& fail = pack.Fail();
    for (const auto& [name, d] : pack.Definitions()) {
        if (d.movieClass != "CButtonControl") continue;
        for (const char* label : {"over", "down", "leave", "disabled"})
            if (!d.labels.count(label))
                fail(d.file, "button", "button \"" + name + "\" has no label \"" + label + "\"");
        // The engine would play a second click over the control's own.
        if (d.clickSound) fail(d.file, "button", "button \"" + name + "\" has a bttn_click sound nugget");
    }
    // The fade forces its own class; the dialog's cover of the same name must stay plain.
    if (const Definition* fade = pack.Find("DarkFade"); fade && !fade->movieClass.empty())
        fail(fade->file, "class", "\"DarkFade\" must have no class (it has " + fade->movieClass + ")");
    if (const Definition* cursor = pack.Find("custom_cursor"))
        for (const std::string& track : cursor->tracks) {
            const Definition* img = pack.Find(track);
            if (img && !img->movie && img->hitTest != "none")
                fail(img->file, "cursor",
                     "the cursor's image \"" + track +
                         "\" must not be hit (HitTestType None), or it is the first hit everywhere");
        }
}

// The story: every block 1..13 holds a line somebody says (a block of stage directions
// alone would end while its screen fades in, and the screen would stay); block numbers in
// plain decimal; faces and items that exist; "|id" texts that the string table has.
void CheckDialogs(Pack& pack) {
    const std::string rel = "input/texts/Dialogs.xml";
    if (!fs::exists(pack.Path(rel))) return;
    TiXmlDocument* doc = pack.Load(rel);
    if (!doc) return;
    const std::set<long> table = StringTableIds(pack);
    const TiXmlElement* list = doc->RootElement()->FirstChildElement("ADialog");
    std::set<long> spoken;
    for (const TiXmlElement* d = list ? list->FirstChildElement("Dialog") : nullptr; d;
         d = d->NextSiblingElement("Dialog"))
        if (CheckDialog(pack, *d, table, rel))
            spoken.insert(std::strtol(Attr(*d, "BlockId").c_str(), nullptr, 10));
    for (long b = 1; b <= 13; ++b)
        if (!spoken.count(b))
            pack.Fail()(rel, "dialogs", "block " + std::to_string(b) + " has no line that a face says");
}

// An engine particle effect the game creates by name: effects\<name>.xml, whose root holds
// the ParticleEffect (an effect the engine cannot load creates nothing, silently).
void CheckRequiredEffects(Pack& pack, const TiXmlElement& required) {
    for (const TiXmlElement* e = required.FirstChildElement("Effect"); e;
         e = e->NextSiblingElement("Effect")) {
        const std::string name = e->GetText() ? e->GetText() : "";
        const std::string* file = pack.File("effects\\" + name + ".xml");
        if (!file) {
            pack.Fail()(
                "required.xml", "effect",
                "\"" + name + "\" is created by the game but effects\\" + name + ".xml is not in the pack");
            continue;
        }
        TiXmlDocument* doc = pack.Load(*file);
        if (doc && !doc->RootElement()->FirstChildElement("ParticleEffect"))
            pack.Fail()(*file, "effect", "its root holds no ParticleEffect");
    }
}

void CheckRequiredNames(const Pack& pack, const TiXmlElement& required) {
    const Sink& fail = pack.Fail();
    for (const TiXmlElement* e = required.FirstChildElement("Name"); e; e = e->NextSiblingElement("Name")) {
        const std::string name = e->GetText() ? e->GetText() : "";
        const char* lib = e->Attribute("library");
        const Definition* d = pack.Find(name);
        if (!d)
            fail("required.xml", "required-name",
                 "\"" + name + "\" is looked up by the game but defined nowhere");
        else if (lib && d->library != lib)
            fail(d->file, "required-name", "\"" + name + "\" must be in the library \"" + lib + "\"");
        else if (const char* cls = e->Attribute("class"); cls && d->movieClass != cls)
            fail(d->file, "class",
                 "\"" + name + "\" needs the class " + cls + ", not \"" + d->movieClass + "\"");
    }
}

}  // namespace content::checker
