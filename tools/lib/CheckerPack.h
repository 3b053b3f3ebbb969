#pragma once
// The content checker's reading of a staged pack, shared by its rule families: the files of
// its sources, the libraries' definitions in mount order and the pictures they draw. Reading
// the libraries reports what makes them unreadable (xml, library, definition,
// duplicate-name, label-stop).

#include "engine/render/DecodedImage.h"
#include "tools/lib/ContentChecker.h"

#include <tinyxml.h>

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace content::checker {

constexpr const char* kLevelFile = "leveldata.bin";
constexpr const char* kGameFile = "gamedata.bin";

struct Sink {
    std::vector<Finding>& out;
    void operator()(const std::string& file, const std::string& rule, const std::string& message) const {
        out.push_back({file, rule, message});
    }
};

std::string Lower(std::string s);
// The key a file is found by: the engine opens names case aside, with either slash.
std::string ContentKey(std::string name);
// An attribute's text, "" where it is missing.
std::string Attr(const TiXmlElement& e, const char* name);

// Where a library track stands at each of its keys seen (alpha above 0): its registration point
// and the key's transform (a, b, c, d, x, y: a point p of the child lands at
// (a, c; b, d) (p - reg) + (x, y)).
struct Placement {
    std::string definition;
    float regx = 0, regy = 0;
    std::vector<std::array<float, 6>> keys;
};

// A box in a definition's own coordinates; empty until a point is added.
struct Box {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool empty = true;
    void Add(float x, float y);
    void Add(const Box& other);
    std::string Text() const;
};

struct Definition {
    std::string library;
    size_t order = 0;  // library index in mount order
    std::string file;
    bool movie = false;
    int length = 0;
    std::set<std::string> labels;
    std::vector<std::string> tracks;              // the definitions its library tracks name
    std::set<std::string> trackNames;             // the instance names of all its tracks
    std::map<std::string, std::string> children;  // library track name -> the definition it names
    std::set<std::string> shown;                  // definitions of library tracks seen at a key
    std::vector<Placement> placed;                // the library tracks seen, where they stand
    std::string movieClass;                       // from the meta file
    std::string hitTest;
    bool clickSound = false;  // a "bttn_click" sound nugget
};

// A library track of a movie and the definition it names.
struct Track {
    std::string movie, track, definition;
    size_t order;
    std::string file;
};

struct MovieElement {
    std::string name;
    const TiXmlElement* element;
    std::string file;
};

// An image definition's part of its picture file.
struct Atlas {
    float x = 0, y = 0, w = 0, h = 0;
};

class Pack {
public:
    // Indexes the files of input/ and of the libraries' folders.
    Pack(const std::string& folder, const std::vector<std::string>& libraries, std::vector<Finding>& out);

    // Mounts the libraries in order: their definitions files and meta files.
    void LoadLibraries();

    const Sink& Fail() const { return m_fail; }
    const std::string& Folder() const { return m_folder; }
    std::filesystem::path Path(const std::string& rel) const { return std::filesystem::path(m_folder) / rel; }
    std::string Relative(const std::filesystem::path& path) const;

    // The stage path of the file the game opens by this name, or nullptr.
    const std::string* File(const std::string& name) const;
    // The parsed XML file at a stage path, or nullptr (reported when it does not parse).
    TiXmlDocument* Load(const std::string& rel);

    const std::map<std::string, Definition>& Definitions() const { return m_defs; }
    const Definition* Find(const std::string& name) const;
    const std::vector<Track>& Tracks() const { return m_tracks; }
    const std::vector<MovieElement>& Movies() const { return m_movies; }
    const MovieElement* Movie(const std::string& name) const;

    // An image definition's decoded picture (PNG only), or nullptr.
    const ZelvEngine::DecodedImage* Picture(const std::string& definition);
    // Its part of that picture: the atlas part, or the whole picture.
    Atlas PartOf(const std::string& definition, const ZelvEngine::DecodedImage& picture) const;
    // The stage path of an image definition's picture file, or nullptr.
    const std::string* PictureFile(const std::string& definition) const;
    // The image definitions a definition shows: itself when it is an image, else what its
    // tracks that are seen (a key above alpha 0) show, all the way down.
    const std::set<std::string>& PicturesOf(const std::string& name);
    // The box that what a definition shows covers at any of its frames, all the way down: an
    // image's picture, a movie's tracks where their keys put them (texts aside).
    const Box& ExtentOf(const std::string& name);
    // The definition at a path of track names below a definition ("GameScreen.TopPanel.res1"),
    // or "" when a step is missing.
    std::string DefinitionAt(const std::string& path) const;

private:
    void IndexFiles();
    void LoadLibrary(size_t index);
    void LoadDefinitions(size_t index, const std::string& rel, TiXmlDocument& doc);
    Definition& AddDefinition(const std::string& name, size_t index, const std::string& rel);
    void ReadImage(const TiXmlElement& d, const std::string& name, const std::string& rel);
    void ReadMovie(const TiXmlElement& d, const std::string& name, size_t index, const std::string& rel,
                   Definition& def);
    void ReadLabels(const TiXmlElement& d, const std::string& name, const std::string& rel, Definition& def);
    void ReadTrack(const TiXmlElement& t, const std::string& name, size_t index, const std::string& rel,
                   Definition& def);
    void LoadMeta(TiXmlDocument& doc);

    std::string m_folder;
    std::vector<std::string> m_libraries;
    Sink m_fail;
    std::map<std::string, std::string> m_files;  // content key -> path in the stage folder
    std::map<std::string, Definition> m_defs;
    std::vector<Track> m_tracks;
    std::vector<MovieElement> m_movies;
    std::map<std::string, std::string> m_imageSources;  // image definition -> its picture
    std::map<std::string, Atlas> m_atlas;               // image definition -> its part of the picture
    std::map<std::string, std::unique_ptr<ZelvEngine::DecodedImage>> m_pictures;
    std::map<std::string, std::set<std::string>> m_pictureSets;  // definition -> the images it shows
    std::map<std::string, Box> m_extents;                        // definition -> what it covers
    std::vector<std::unique_ptr<TiXmlDocument>> m_docs;
};

}  // namespace content::checker
