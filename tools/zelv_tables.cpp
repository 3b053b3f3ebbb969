// Writes gamedata.bin and leveldata.bin from their readable sources, then reads both back
// with the game's readers and refuses output that does not give the source's tables again.
//
//   zelv_tables GAMEDATA.xml LEVELDATA.xml NAMES.xml OUTPUT_FOLDER
//
// It also writes input/texts/Descriptions.xml: a name and a description for every animal and
// upgrade of the tables, keyed as the game looks them up, from NAMES.xml.

#include "framework/DataStream.h"
#include "game/core/Settings.h"
#include "tools/lib/TableSource.h"
#include "tools/lib/ToolFiles.h"

#include <cstdio>

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "zelv_tables: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) return Fail("usage: zelv_tables GAMEDATA.xml LEVELDATA.xml NAMES.xml OUTPUT_FOLDER");
    const std::string out = argv[4];
    std::string text, error;

    GameDataTables game;
    if (!content::ReadText(argv[1], text)) return Fail(std::string(argv[1]) + ": cannot be read");
    if (!content::ReadGameDataSource(text, argv[1], game, error)) return Fail(error);
    const std::vector<uint8_t> gameBytes = content::GameDataBytes(game);
    {
        QZ::CMemoryInputStream in(gameBytes.data(), uint32_t(gameBytes.size()));
        GameDataTables back;
        CSettings settings;
        if (!ReadGameData(in, back) || !(back == game) || !settings.Read(in) || in.Remaining() != 0)
            return Fail("gamedata.bin does not read back as its source");
    }

    LevelDataTables level;
    if (!content::ReadText(argv[2], text)) return Fail(std::string(argv[2]) + ": cannot be read");
    if (!content::ReadLevelDataSource(text, argv[2], level, error)) return Fail(error);
    const std::vector<uint8_t> levelBytes = content::LevelDataBytes(level);
    {
        QZ::CMemoryInputStream in(levelBytes.data(), uint32_t(levelBytes.size()));
        LevelDataTables back;
        if (!ReadLevelData(in, back) || !(back == level) || in.Remaining() != 0)
            return Fail("leveldata.bin does not read back as its source");
    }

    if (!content::ReadText(argv[3], text)) return Fail(std::string(argv[3]) + ": cannot be read");
    std::string descriptions;
    if (!content::DescriptionsXml(game, text, argv[3], descriptions, error)) return Fail(error);
    if (!content::WriteBytes(out + "/input/texts/Descriptions.xml", descriptions.data(), descriptions.size()))
        return Fail(out + ": cannot write Descriptions.xml");

    if (!content::WriteBytes(out + "/gamedata.bin", gameBytes) ||
        !content::WriteBytes(out + "/leveldata.bin", levelBytes))
        return Fail(out + ": cannot write the tables");
    return 0;
}
