#pragma once
// Readable sources of the game's binary tables: gamedata.xml and leveldata.xml under content/
// are read into the very records that gamedata.bin and leveldata.bin are written from, so the
// files come out of the game's own record descriptions (TableArchive.h).
//
// Attribute names follow the record fields. Families that would be long to write by hand
// (the animals, the mesh grids, the levels) have generator elements; see content/README.md.

#include "game/core/GameData.h"
#include "game/core/LevelData.h"

#include <string>
#include <vector>

namespace content {

// Each answers false with a message naming the file, the element and what is wrong.
bool ReadGameDataSource(const std::string& xmlText, const std::string& fileName, GameDataTables& tables,
                        std::string& error);
bool ReadLevelDataSource(const std::string& xmlText, const std::string& fileName, LevelDataTables& tables,
                         std::string& error);

// The whole file: the tables and, for gamedata.bin, the default settings block after them.
std::vector<uint8_t> GameDataBytes(const GameDataTables& tables);
std::vector<uint8_t> LevelDataBytes(const LevelDataTables& tables);

// texts\Descriptions.xml for the tables: an "Upgrades" section with one entry per upgrade
// name, an "Animals" section with one entry per animal ("id" + its name) and an empty
// "AnimalNotifications". Names and descriptions come from namesXml (<Animal name description>
// in animal order, <Upgrade id name>); false when an animal has none.
bool DescriptionsXml(const GameDataTables& tables, const std::string& namesXml, const std::string& fileName,
                     std::string& out, std::string& error);

// Pixel offset of a cell's centre on its axis; cells sit spacing apart from 0.
inline float CellCentre(uint32_t cell, uint32_t span, float spacing) {
    return spacing * (float(cell) + float(span - 1) * 0.5f);
}

}  // namespace content
