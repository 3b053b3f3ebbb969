#pragma once
// The content checker's rule families (ContentChecker.h lists the rules); CheckPack runs them
// in this order over one Pack.

#include "tools/lib/CheckerPack.h"

#include <set>
#include <string>

namespace content::checker {

// An object definition (of any table, or nullptr) that has the attribute.
bool HasAttribute(const ObjectDef* d, uint32_t a);

// CheckerLevels.cpp: levels, map-piece, time-limit, features.
void CheckLevels(const LevelDataTables& t, const Sink& fail);
void CheckFeatures(const LevelDataTables& t, const GameDataTables& g, const Sink& fail);

// CheckerTables.cpp: the tables' own rules (tiles, chips, items, puzzles, animals, hints,
// upgrades, paths, layer-sets); the tables in the pack (tables) and the movies they name
// (hint-movie, data-name, frames).
void CheckObjects(const LevelDataTables& t, const GameDataTables& g, const Sink& fail);
void CheckGame(const GameDataTables& g, const Sink& fail);
struct PackTables {
    GameDataTables game;
    LevelDataTables level;
    bool haveGame = false, haveLevel = false;  // the files are there (what they hold may be cut)
    bool levelWhole = false;                   // leveldata.bin read to its end
};
PackTables ReadTables(Pack& pack);
void CheckHintMovies(const Pack& pack, const GameDataTables& g);
void CheckDataNames(const Pack& pack, const LevelDataTables& l);

// CheckerFiles.cpp: png-format, jpeg-format, map, and the files required.xml says the game
// opens by path (file).
void CheckPictureFormats(const Pack& pack);
void CheckMap(const Pack& pack);
void CheckRequiredFiles(const Pack& pack, const TiXmlElement& required);

// CheckerNames.cpp: reference, button, class, cursor, dialogs, and the names required.xml
// says the game looks up (required-name, class, effect).
void CheckReferences(const Pack& pack);
void CheckShapes(const Pack& pack);
void CheckDialogs(Pack& pack);
void CheckRequiredEffects(Pack& pack, const TiXmlElement& required);
void CheckRequiredNames(const Pack& pack, const TiXmlElement& required);

// CheckerSounds.cpp: audio (returns the names Audio.xml declares), sound.
std::set<std::string> CheckAudio(Pack& pack);
void CheckRequiredSounds(const Pack& pack, const TiXmlElement& required,
                         const std::set<std::string>& declared);

// CheckerContrast.cpp: contrast, over pictures of a text's own movie and over the board.
void CheckContrast(Pack& pack);
void CheckBoardText(Pack& pack, const TiXmlElement& required);

// CheckerPictures.cpp: animal-edge, resource-picture (level: the chip table, or nullptr).
void CheckAnimalPictures(Pack& pack, const GameDataTables& g);
void CheckResourcePictures(Pack& pack, const TiXmlElement& required, const LevelDataTables* level);

// CheckerVeils.cpp: veil, the veils required.xml says the game lays over a part of a screen.
void CheckVeils(Pack& pack, const TiXmlElement& required);

}  // namespace content::checker
