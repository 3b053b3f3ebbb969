/*
 * Turns a staged folder of XML and pictures into lookup tables, then answers questions about them.
 * Construction indexes the files, LoadLibraries reads each library's definitions and then its meta
 * file, and the lookups work from what those two steps stored. Problems found on the way go to the
 * shared sink, and reading goes on with the next item. The picture and extent queries compute on
 * first use and keep the answer, even an empty one, so the libraries have to be loaded before they
 * are asked. Parsed documents stay owned by the pack, which keeps element pointers usable.
 */
#include "tools/lib/CheckerPack.h"

#include "engine/render/ImageDecoders.h"
#include "tools/lib/ToolFiles.h"

#include <algorithm>
#include <cstdio>

namespace content::checker {

namespace fs = std::filesystem;

std::string Lower(std::string s) {
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char can hold for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// "Gfx\Hero.PNG" and "gfx/hero.png" both become "gfx/hero.png". File and ReadImage must look names
// up through this key, since IndexFiles stores its keys in the same form.
std::string ContentKey(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return Lower(name);
}

// A missing and an empty attribute look the same here; callers that must tell them apart ask the
// element directly, as ReadTrack does for "definition".
std::string Attr(const TiXmlElement& e, const char* name) {
    const char* value = e.Attribute(name);
    return value ? value : "";
}

// The sink keeps a reference to out, so the caller's vector must outlive the pack. No definitions
// are read yet.
Pack::Pack(const std::string& folder, const std::vector<std::string>& libraries, std::vector<Finding>& out)
    : m_folder(folder), m_libraries(libraries), m_fail{out} {
    IndexFiles();
}

// Each key is relative to its own source folder and each value to the stage folder. Because
// emplace keeps the first entry, input/ wins over the libraries, and an earlier library over a
// later one: with input/gfx/a.png and lib/gfx/A.png, the key "gfx/a.png" leads to the input file.
void Pack::IndexFiles() {
    std::vector<std::string> sources = {"input"};
    sources.insert(sources.end(), m_libraries.begin(), m_libraries.end());
    // With an error code the iterator does not throw: a source folder that does not exist just
    // ends its loop and adds no files.
    std::error_code ec;
    for (const std::string& src : sources)
        for (auto it = fs::recursive_directory_iterator(Path(src), ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file())
                m_files.emplace(Lower(fs::relative(it->path(), Path(src)).generic_string()),
                                Relative(it->path()));
}

std::string Pack::Relative(const fs::path& path) const {
    return fs::relative(path, m_folder).generic_string();
}

// The pointer leads into m_files, which does not change after construction, so it holds for the
// life of the pack.
const std::string* Pack::File(const std::string& name) const {
    const auto it = m_files.find(ContentKey(name));
    return it == m_files.end() ? nullptr : &it->second;
}

// Each call parses the file anew and keeps another document. A file that cannot be read gives
// nullptr without a finding; one that does not parse, or has no root, is reported, so callers may
// use RootElement() on a result without a check.
TiXmlDocument* Pack::Load(const std::string& rel) {
    auto doc = std::make_unique<TiXmlDocument>();
    std::string text;
    if (!ReadText(Path(rel).string(), text)) return nullptr;
    doc->Parse(text.c_str());
    if (doc->Error() || !doc->RootElement()) {
        m_fail(rel, "xml", std::string("line ") + std::to_string(doc->ErrorRow()) + ": " + doc->ErrorDesc());
        return nullptr;
    }
    // MovieElement keeps raw pointers into these documents. The vector owns them through
    // unique_ptr, so its growth moves the pointers and not the documents.
    m_docs.push_back(std::move(doc));
    return m_docs.back().get();
}

// Definition names match exactly, case included, unlike the file names that File looks up.
const Definition* Pack::Find(const std::string& name) const {
    const auto it = m_defs.find(name);
    return it == m_defs.end() ? nullptr : &it->second;
}

// Where a movie name was defined twice, this finds the element read first.
const MovieElement* Pack::Movie(const std::string& name) const {
    const auto m =
        std::find_if(m_movies.begin(), m_movies.end(), [&](const MovieElement& x) { return x.name == name; });
    return m == m_movies.end() ? nullptr : &*m;
}

// ------------------------------------------------------------------ the libraries

void Pack::LoadLibraries() {
    // The index becomes Definition::order, which CheckReferences compares to tell whether a name
    // is mounted early enough.
    for (size_t i = 0; i < m_libraries.size(); ++i) LoadLibrary(i);
}

// A missing or unreadable list ends this library only, and a bad entry in the list skips that
// entry only, so one run reports as much as it can.
void Pack::LoadLibrary(size_t index) {
    const std::string& lib = m_libraries[index];
    const std::string list = lib + "/libraries.xml";
    if (!fs::exists(Path(list))) {
        m_fail(list, "library", "missing: the library cannot be mounted");
        return;
    }
    TiXmlDocument* doc = Load(list);
    if (!doc) return;
    for (const TiXmlElement* e = doc->RootElement()->FirstChildElement("library"); e;
         e = e->NextSiblingElement("library")) {
        const char* file = e->Attribute("file");
        const std::string rel = lib + "/" + ContentKey(file ? file : "");
        if (!file || !fs::exists(Path(rel))) {
            m_fail(
                list, "library",
                std::string("names the definitions file \"") + (file ? file : "") + "\", which is missing");
            continue;
        }
        if (TiXmlDocument* defs = Load(rel)) LoadDefinitions(index, rel, *defs);
    }
    // The meta file is optional and comes after the definitions, because LoadMeta only adds to
    // definitions already in m_defs.
    const std::string meta = lib + "/libraries_meta.xml";
    if (fs::exists(Path(meta)))
        if (TiXmlDocument* metaDoc = Load(meta)) LoadMeta(*metaDoc);
}

void Pack::LoadDefinitions(size_t index, const std::string& rel, TiXmlDocument& doc) {
    for (const TiXmlElement* d = doc.RootElement()->FirstChildElement("Definition"); d;
         d = d->NextSiblingElement("Definition")) {
        const std::string name = Attr(*d, "name");
        const std::string type = Lower(Attr(*d, "type"));
        if (name.empty() || (type != "image" && type != "movie")) {
            m_fail(rel, "definition",
                   "definition \"" + name + "\": needs a name and the type image or movie");
            continue;
        }
        // The reference stays good while the definition is read, since std::map does not move its
        // elements on later inserts.
        Definition& def = AddDefinition(name, index, rel);
        def.movie = type == "movie";
        if (def.movie)
            ReadMovie(*d, name, index, rel, def);
        else
            ReadImage(*d, name, rel);
    }
}

// The first definition of a name stays; a second one is reported and read over it.
Definition& Pack::AddDefinition(const std::string& name, size_t index, const std::string& rel) {
    Definition fresh_def;
    fresh_def.library = m_libraries[index];
    fresh_def.order = index;
    fresh_def.file = rel;
    // For a duplicate name emplace changes nothing, so library, order and file remain those of the
    // first, and the message can name the first file. The caller then overwrites the movie flag,
    // while labels and tracks of a second movie join those already there.
    auto [it, fresh] = m_defs.emplace(name, std::move(fresh_def));
    if (!fresh)
        m_fail(rel, "duplicate-name", "definition \"" + name + "\": also defined in " + it->second.file);
    return it->second;
}

void Pack::ReadImage(const TiXmlElement& d, const std::string& name, const std::string& rel) {
    const char* src = d.Attribute("src");
    if (src) m_imageSources[name] = src;
    // An atlas image: its part of the picture ("w h texture-w texture-h x y ...").
    if (const char* bi = d.Attribute("bi")) {
        // All six numbers must parse, or no part is stored and PartOf falls back to the whole
        // picture. The texture size is read only to reach x and y: "64 32 512 256 128 0" gives w
        // 64, h 32, x 128, y 0.
        Atlas part;
        float tw = 0, th = 0;
        if (std::sscanf(bi, "%f %f %f %f %f %f", &part.w, &part.h, &tw, &th, &part.x, &part.y) == 6)
            m_atlas[name] = part;
    }
    if (!src || !m_files.count(ContentKey(src)))
        m_fail(rel, "definition",
               "definition \"" + name + "\": its picture \"" + (src ? src : "") + "\" is not in the pack");
}

void Pack::ReadMovie(const TiXmlElement& d, const std::string& name, size_t index, const std::string& rel,
                     Definition& def) {
    m_movies.push_back({name, &d, rel});
    // The query calls leave a value untouched when its attribute is missing or no number, so the
    // zeros here fail the range check below.
    int length = 0, fps = 0;
    d.QueryIntAttribute("length", &length);
    d.QueryIntAttribute("fps", &fps);
    // Must be set before ReadLabels, which takes the length as the end of the last label's
    // segment.
    def.length = length;
    if (length < 1 || fps < 1 || fps > 60)
        m_fail(rel, "definition", "definition \"" + name + "\": needs a length of 1 or more and 1 to 60 fps");
    ReadLabels(d, name, rel, def);
    for (const TiXmlElement* t = d.FirstChildElement("Instance"); t; t = t->NextSiblingElement("Instance"))
        ReadTrack(*t, name, index, rel, def);
}

// A label's segment runs to the next label or the end; the code waits for its stop.
void Pack::ReadLabels(const TiXmlElement& d, const std::string& name, const std::string& rel,
                      Definition& def) {
    // Keyed by frame, so the order of elements in the file does not matter. Labels sharing a frame
    // all enter def.labels, but only the last of them has its segment checked.
    std::map<int, std::string> labels, events;
    for (const TiXmlElement* l = d.FirstChildElement("Label"); l; l = l->NextSiblingElement("Label")) {
        int frame = -1;
        l->QueryIntAttribute("frame", &frame);
        const std::string label = Attr(*l, "name");
        def.labels.insert(label);
        // A marker is read as the timeline passes it (the finale's wall): nothing waits for it to stop.
        if (Attr(*l, "marker") != "1") labels[frame] = label;
    }
    for (const TiXmlElement* v = d.FirstChildElement("Event"); v; v = v->NextSiblingElement("Event")) {
        int frame = -1;
        v->QueryIntAttribute("frame", &frame);
        events[frame] = Attr(*v, "type");
    }
    for (auto l = labels.begin(); l != labels.end(); ++l) {
        const auto next = std::next(l);
        const int end = next == labels.end() ? def.length : next->first;
        bool stops = false;
        // Both ends are left out: upper_bound skips the label's own frame, and the next label's
        // frame belongs to neither. With labels at 0 and 10 and a length of 30, the first needs a
        // stop in 1 to 9, the second in 11 to 29.
        for (auto v = events.upper_bound(l->first); v != events.end() && v->first < end; ++v)
            if (v->second == "stop" || v->second == "gotoAndStop" || v->second == "gotoLabelAndStop")
                stops = true;
        if (!stops)
            m_fail(rel, "label-stop",
                   "definition \"" + name + "\": label \"" + l->second +
                       "\" has no stop event after its first frame");
    }
}

void Pack::ReadTrack(const TiXmlElement& t, const std::string& name, size_t index, const std::string& rel,
                     Definition& def) {
    const std::string at = "definition \"" + name + "\": ";
    const std::string track = Attr(t, "instancename");
    def.trackNames.insert(track);
    if (Lower(Attr(t, "type")) == "library") {
        const std::string child = Attr(t, "definition");
        if (t.Attribute("definition")) {
            def.tracks.push_back(child);
            // When two library tracks share an instance name, the first keeps it, and DefinitionAt
            // follows that one.
            def.children.emplace(track, child);
            Placement placed;
            placed.definition = child;
            t.QueryFloatAttribute("regx", &placed.regx);
            t.QueryFloatAttribute("regy", &placed.regy);
            for (const TiXmlElement* k = t.FirstChildElement("Frame"); k;
                 k = k->NextSiblingElement("Frame")) {
                // A key without alpha counts as 0 and so as unseen; the loop at the end of the
                // method reports it.
                int alpha = 0;
                k->QueryIntAttribute("alpha", &alpha);
                if (alpha <= 0) continue;
                def.shown.insert(child);
                // The identity transform, so a key without one leaves the child unscaled and
                // unmoved.
                std::array<float, 6> m{1, 0, 0, 1, 0, 0};
                if (const char* transform = k->Attribute("transform"))
                    std::sscanf(transform, "%f,%f,%f,%f,%f,%f", &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]);
                placed.keys.push_back(m);
            }
            // A track that is never seen gets no placement and adds nothing to ExtentOf.
            if (!placed.keys.empty()) def.placed.push_back(std::move(placed));
        }
        // Recorded even without a definition attribute: the name is then empty, which
        // LoadDefinitions refuses as a definition name, so CheckReferences reports the track.
        m_tracks.push_back({name, track, child, index, rel});
    }
    if (!t.FirstChildElement("Frame")) m_fail(rel, "definition", at + "track \"" + track + "\" has no key");
    for (const TiXmlElement* k = t.FirstChildElement("Frame"); k; k = k->NextSiblingElement("Frame"))
        if (!k->Attribute("alpha")) {
            m_fail(rel, "definition",
                   at + "track \"" + track + "\" has a key without alpha (it would be invisible)");
            // One finding per track is enough, however many of its keys lack alpha.
            break;
        }
}

// Nuggets of whole definitions (track nuggets do not change what a definition is).
void Pack::LoadMeta(TiXmlDocument& doc) {
    // Gives the text two levels down, such as HitTestType/HitTest, or "" when a level is missing.
    auto text = [](const TiXmlElement* e, const char* a, const char* b) -> std::string {
        const TiXmlElement* x = e ? e->FirstChildElement(a) : nullptr;
        const TiXmlElement* y = x ? x->FirstChildElement(b) : nullptr;
        return y && y->GetText() ? y->GetText() : "";
    };
    for (const TiXmlElement* d = doc.RootElement()->FirstChildElement("Definition"); d;
         d = d->NextSiblingElement("Definition")) {
        const auto it = m_defs.find(Attr(*d, "name"));
        const TiXmlElement* n = d->FirstChildElement("Nuggets");
        if (it == m_defs.end() || !n) continue;
        // The first class found stays, whereas a later hit test replaces an earlier one. The hit
        // test is lowered so that CheckShapes can compare it with "none".
        if (it->second.movieClass.empty()) it->second.movieClass = text(n, "MovieClass", "MovieClassName");
        const std::string hit = text(n, "HitTestType", "HitTest");
        if (!hit.empty()) it->second.hitTest = Lower(hit);
        for (const TiXmlElement* s = n->FirstChildElement("SoundEffect"); s;
             s = s->NextSiblingElement("SoundEffect")) {
            const TiXmlElement* ev = s->FirstChildElement("EventName");
            if (ev && ev->GetText() && Lower(ev->GetText()) == "bttn_click") it->second.clickSound = true;
        }
    }
}

// ------------------------------------------------------------------ pictures

const ZelvEngine::DecodedImage* Pack::Picture(const std::string& definition) {
    const auto src = m_imageSources.find(definition);
    if (src == m_imageSources.end()) return nullptr;
    // The null entry goes in before decoding, so a picture that is missing, not a PNG or broken is
    // tried once and answers nullptr from then on.
    auto [it, fresh] = m_pictures.emplace(definition, nullptr);
    if (fresh) {
        const std::string* file = File(src->second);
        std::vector<uint8_t> bytes;
        auto image = std::make_unique<ZelvEngine::DecodedImage>();
        if (file && ReadBytes(Path(*file).string(), bytes) &&
            Lower(fs::path(*file).extension().string()) == ".png" &&
            ZelvEngine::DecodePng(bytes.data(), bytes.size(), {}, *image))
            it->second = std::move(image);
    }
    return it->second.get();
}

Atlas Pack::PartOf(const std::string& definition, const ZelvEngine::DecodedImage& picture) const {
    const auto atlas = m_atlas.find(definition);
    return atlas != m_atlas.end() ? atlas->second
                                  : Atlas{0, 0, float(picture.Width()), float(picture.Height())};
}

// Nothing is decoded here, so it also gives the path of pictures that are not PNG.
const std::string* Pack::PictureFile(const std::string& definition) const {
    const auto src = m_imageSources.find(definition);
    return File(src == m_imageSources.end() ? std::string() : src->second);
}

const std::set<std::string>& Pack::PicturesOf(const std::string& name) {
    static const std::set<std::string> kNone;
    const auto known = m_pictureSets.find(name);
    if (known != m_pictureSets.end()) return known->second;
    // If A shows B and B shows A, the inner call for A finds this entry and returns, which ends
    // the recursion. The reference survives the inserts of deeper calls because map elements stay
    // in place.
    std::set<std::string>& out = m_pictureSets[name];  // empty while it is walked: no cycles
    const auto it = m_defs.find(name);
    if (it == m_defs.end()) return kNone;
    if (!it->second.movie) {
        out.insert(name);
        return out;
    }
    // Gathered apart from the stored set, because in a cycle the set below can be this name's own
    // entry, and a set must not be filled from its own range.
    std::set<std::string> all;
    for (const std::string& shown : it->second.shown) {
        const std::set<std::string>& below = PicturesOf(shown);
        all.insert(below.begin(), below.end());
    }
    return m_pictureSets[name] = std::move(all);
}

void Box::Add(float x, float y) {
    // The first point sets all four sides; otherwise the zeros of a fresh box would count as a
    // point and stretch it to the origin.
    if (empty) {
        left = right = x;
        top = bottom = y;
        empty = false;
        return;
    }
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
}

void Box::Add(const Box& other) {
    // An empty box still holds zeros, which would be added as a real corner.
    if (other.empty) return;
    Add(other.left, other.top);
    Add(other.right, other.bottom);
}

std::string Box::Text() const {
    if (empty) return "nothing";
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g) to (%g, %g)", left, top, right, bottom);
    return text;
}

const Box& Pack::ExtentOf(const std::string& name) {
    static const Box kNothing;
    const auto known = m_extents.find(name);
    if (known != m_extents.end()) return known->second;
    // Works as in PicturesOf: a movie met again below itself counts as empty, and the loop over
    // placements skips it.
    m_extents[name];  // empty while it is walked: no cycles
    const auto it = m_defs.find(name);
    if (it == m_defs.end()) return kNothing;
    Box box;
    if (!it->second.movie) {
        // A picture that cannot be decoded leaves the box empty, so it adds nothing to the movies
        // that show it.
        if (const ZelvEngine::DecodedImage* picture = Picture(name)) {
            const Atlas part = PartOf(name, *picture);
            box.Add(0, 0);
            box.Add(part.w, part.h);
        }
    } else {
        for (const Placement& p : it->second.placed) {
            const Box child = ExtentOf(p.definition);
            if (child.empty) continue;
            // All four corners are needed, as rotation or a negative scale can make any of them
            // the outermost. A child from (0, 0) to (64, 32) with registration point (32, 16) and
            // key 2,0,0,2,100,50 covers (36, 18) to (164, 82): on the left (0 - 32) * 2 + 100 =
            // 36.
            for (const auto& m : p.keys)
                for (const float x : {child.left, child.right})
                    for (const float y : {child.top, child.bottom})
                        box.Add(m[0] * (x - p.regx) + m[2] * (y - p.regy) + m[4],
                                m[1] * (x - p.regx) + m[3] * (y - p.regy) + m[5]);
        }
    }
    return m_extents[name] = box;
}

// The first step names a definition, each later one a track inside the definition reached so far.
// The last track's definition is returned by name without a check that it exists; only a further
// step would look it up.
std::string Pack::DefinitionAt(const std::string& path) const {
    std::string def;
    size_t from = 0;
    while (from <= path.size()) {
        // Without another dot, find gives npos and the minimum turns it into the path's length.
        // For "A.B" the dots are 1 and 3, so from goes 0, 2, 4 and the loop ends past the length
        // of 3.
        const size_t dot = std::min(path.find('.', from), path.size());
        const std::string step = path.substr(from, dot - from);
        if (def.empty()) {
            def = m_defs.count(step) ? step : "";
        } else {
            const auto it = m_defs.find(def);
            if (it == m_defs.end()) return {};
            const auto child = it->second.children.find(step);
            def = child == it->second.children.end() ? "" : child->second;
        }
        if (def.empty()) return {};
        from = dot + 1;
    }
    return def;
}

}  // namespace content::checker
