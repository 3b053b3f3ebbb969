// What the pictures show: animals whole within their pictures, and one picture per resource
// wherever a player meets it.

#include "tools/lib/CheckerRules.h"

#include <algorithm>

using ZelvEngine::WideToNarrow;

namespace content::checker {
namespace {

// The image definitions the definitions in `open` draw, all the way down, in the order they
// are met; each once (`seen` is shared by the walks of one animal).
std::vector<std::string> ImagesDrawn(const Pack& pack, std::vector<std::string> open,
                                     std::set<std::string>& seen) {
    std::vector<std::string> images;
    while (!open.empty()) {
        const std::string def = open.back();
        open.pop_back();
        if (!seen.insert(def).second) continue;
        const Definition* d = pack.Find(def);
        if (!d) continue;
        if (d->movie)
            open.insert(open.end(), d->tracks.begin(), d->tracks.end());
        else
            images.push_back(def);
    }
    return images;
}

// The edges of a picture's part that a visible pixel touches.
std::string CutSides(const ZelvEngine::DecodedImage& picture, const Atlas& part) {
    constexpr uint8_t kVisible = 32;  // alpha: an eighth covered
    const uint32_t x0 = uint32_t(part.x), y0 = uint32_t(part.y);
    const uint32_t x1 = std::min(uint32_t(part.x + part.w), picture.Width());
    const uint32_t y1 = std::min(uint32_t(part.y + part.h), picture.Height());
    if (x1 <= x0 || y1 <= y0) return {};
    std::string sides;
    const auto edge = [&](const char* side, uint32_t ax, uint32_t ay, uint32_t bx, uint32_t by) {
        for (uint32_t y = ay; y <= by; ++y)
            for (uint32_t x = ax; x <= bx; ++x)
                if (picture.Row(y)[size_t(x) * 4 + 3] >= kVisible) {
                    sides += (sides.empty() ? "" : ", ") + std::string(side);
                    return;
                }
    };
    edge("top", x0, y0, x1 - 1, y0);
    edge("bottom", x0, y1 - 1, x1 - 1, y1 - 1);
    edge("left", x0, y0, x0, y1 - 1);
    edge("right", x1 - 1, y0, x1 - 1, y1 - 1);
    return sides;
}

// The definitions of the children named after the animal in its habitat's scene.
std::vector<std::string> AnimalTracks(const MovieElement& scene, const std::string& animal) {
    std::vector<std::string> tracks;
    for (const TiXmlElement* t = scene.element->FirstChildElement("Instance"); t;
         t = t->NextSiblingElement("Instance"))
        if (t->Attribute("instancename") && Attr(*t, "instancename") == animal && t->Attribute("definition"))
            tracks.push_back(t->Attribute("definition"));
    return tracks;
}

using Places = std::map<int, std::vector<std::string>>;  // resource -> the paths that show it
using OwnPictures = std::map<int, std::string>;          // resource (1..) -> its picture

Places ResourcePlaces(const TiXmlElement& required) {
    Places places;
    for (const TiXmlElement* e = required.FirstChildElement("ResourcePicture"); e;
         e = e->NextSiblingElement("ResourcePicture")) {
        int resource = 0;
        e->QueryIntAttribute("resource", &resource);
        places[resource].push_back(e->GetText() ? e->GetText() : "");
    }
    return places;
}

// Each resource's first place names its picture: one picture, no other resource's.
OwnPictures ReadOwnPictures(Pack& pack, const Places& places) {
    OwnPictures picture;
    for (const auto& [resource, paths] : places) {
        const std::string at = "resource " + std::to_string(resource) + ": ";
        const std::set<std::string>& shown = pack.PicturesOf(pack.DefinitionAt(paths.front()));
        if (shown.size() != 1) {
            pack.Fail()("required.xml", "resource-picture",
                        at + "\"" + paths.front() +
                            "\" must show one picture, the resource's own (it shows " +
                            std::to_string(shown.size()) + ")");
            continue;
        }
        for (const auto& [other, its] : picture)
            if (its == *shown.begin())
                pack.Fail()("required.xml", "resource-picture",
                            at + "shows the picture \"" + its + "\" of resource " + std::to_string(other));
        picture[resource] = *shown.begin();
    }
    return picture;
}

// What a definition shows of the resources' pictures, against what it should show: the
// picture of `resource` (0: none) and no other.
void ExpectPictures(Pack& pack, const OwnPictures& picture, const std::string& def, int resource,
                    const std::string& what) {
    const Definition* d = pack.Find(def);
    const std::set<std::string>& shown = pack.PicturesOf(def);
    for (const auto& [other, its] : picture) {
        const bool shows = shown.count(its) > 0;
        if (shows == (other == resource)) continue;
        pack.Fail()(d ? d->file : "required.xml", "resource-picture",
                    what +
                        (shows ? " shows the picture of resource " + std::to_string(other)
                               : " lacks the picture of resource " + std::to_string(other)) +
                        " (\"" + its + "\")");
    }
}

}  // namespace

// An animal's picture that reaches its own edge shows the animal cut off there, wherever
// it stands. The animals are found where the game finds them: the child named after each
// animal in its habitat's scene ("back_1".."back_5", 15 animals each), and every picture
// that child's definition draws; none may have a visible pixel on its outer rows or columns.
void CheckAnimalPictures(Pack& pack, const GameDataTables& g) {
    std::set<std::string> checked;
    for (size_t i = 0; i < g.animals.size(); ++i) {
        const std::string animal = WideToNarrow(g.animals[i].name);
        const MovieElement* scene = pack.Movie("back_" + std::to_string(i / 15 + 1));
        if (!scene) continue;
        std::set<std::string> seen;
        for (const std::string& def : ImagesDrawn(pack, AnimalTracks(*scene, animal), seen)) {
            const ZelvEngine::DecodedImage* picture = pack.Picture(def);
            if (!picture || !checked.insert(def).second) continue;
            const std::string sides = CutSides(*picture, pack.PartOf(def, *picture));
            if (sides.empty()) continue;
            const std::string* file = pack.PictureFile(def);
            pack.Fail()(file ? *file : pack.Find(def)->file, "animal-edge",
                        "the animal \"" + animal + "\" (picture \"" + def + "\") is drawn to the " + sides +
                            " edge of its picture, which cuts it off there");
        }
    }
}

// A resource has one picture wherever a player meets it: required.xml names the places
// that show resource n (<ResourcePicture resource="n">path</ResourcePicture>), the first
// of which names its picture; every other place, and every chip of the tables that pays
// the resource (and so every chip a level deals or places), shows that picture and no
// other resource's; a chip that pays nothing shows none.
void CheckResourcePictures(Pack& pack, const TiXmlElement& required, const LevelDataTables* level) {
    const Places places = ResourcePlaces(required);
    if (places.empty()) return;
    const OwnPictures picture = ReadOwnPictures(pack, places);
    for (const auto& [resource, paths] : places)
        for (size_t i = 1; i < paths.size(); ++i) {
            const std::string def = pack.DefinitionAt(paths[i]);
            if (def.empty())
                pack.Fail()("required.xml", "resource-picture",
                            "\"" + paths[i] + "\" is no definition's track");
            else
                ExpectPictures(pack, picture, def, resource, "\"" + paths[i] + "\"");
        }
    if (!level) return;  // the tables' rule says why
    for (size_t i = 1; i < level->chipDefs.size(); ++i) {
        const ObjectDef& chip = level->chipDefs[i];
        const std::string movie = WideToNarrow(chip.movieName);
        if (movie.empty() || !pack.Find(movie)) continue;
        const int resource = chip.amount > 0 ? int(chip.kind) + 1 : 0;
        ExpectPictures(pack, picture, movie, resource,
                       "chip " + std::to_string(i) + " (\"" + movie + "\", paying " +
                           (resource ? "resource " + std::to_string(resource) : std::string("nothing")) +
                           ")");
    }
}

}  // namespace content::checker
