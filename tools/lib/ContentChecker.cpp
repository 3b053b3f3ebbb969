/*
 * Runs the content rules over a stage folder in a fixed order and gathers their findings in one
 * vector. CheckPack builds a single Pack that the rules share, and loads its libraries before the
 * rules that look up definitions. Earlier steps feed later ones: the sound names from CheckAudio
 * and the tables from ReadTables go on to CheckRequired, which runs last and only when a required
 * list is given. CheckTables can also be called alone, on tables already in memory.
 */
#include "tools/lib/ContentChecker.h"

#include "tools/lib/CheckerRules.h"

namespace content {
namespace {

using namespace checker;

// The names, files, sounds, effects and pictures required.xml says the game looks up.
void CheckRequired(Pack& pack, const std::string& requiredXml, const std::set<std::string>& sounds,
                   const PackTables& tables) {
    TiXmlDocument doc;
    doc.Parse(requiredXml.c_str());
    // A list that cannot be parsed gives one finding and skips all its rules.
    if (doc.Error() || !doc.RootElement()) {
        pack.Fail()("required.xml", "xml", doc.ErrorDesc());
        return;
    }
    const TiXmlElement& required = *doc.RootElement();
    CheckRequiredFiles(pack, required);
    CheckRequiredSounds(pack, required, sounds);
    CheckRequiredEffects(pack, required);
    CheckRequiredNames(pack, required);
    // A level table cut short is withheld, so its chips are not judged on partial data.
    CheckResourcePictures(pack, required, tables.levelWhole ? &tables.level : nullptr);
    CheckBoardText(pack, required);
    CheckVeils(pack, required);
}

}  // namespace

void CheckTables(const GameDataTables& game, const LevelDataTables& level, std::vector<Finding>& out) {
    const Sink fail{out};
    CheckLevels(level, fail);
    CheckObjects(level, game, fail);
    CheckFeatures(level, game, fail);
    CheckGame(game, fail);
}

std::vector<Finding> CheckPack(const std::string& folder, const std::vector<std::string>& libraries,
                               const std::string& requiredXml) {
    std::vector<Finding> out;
    Pack pack(folder, libraries, out);
    CheckPictureFormats(pack);
    pack.LoadLibraries();
    CheckReferences(pack);
    CheckShapes(pack);
    const std::set<std::string> sounds = CheckAudio(pack);
    const PackTables tables = ReadTables(pack);
    // The cross-table rules need both files; the checks below need just one table each.
    if (tables.haveGame && tables.haveLevel) CheckTables(tables.game, tables.level, out);
    if (tables.haveGame) CheckHintMovies(pack, tables.game);
    if (tables.haveGame) CheckAnimalPictures(pack, tables.game);
    if (tables.haveLevel) CheckDataNames(pack, tables.level);
    CheckMap(pack);
    CheckDialogs(pack);
    CheckContrast(pack);
    if (!requiredXml.empty()) CheckRequired(pack, requiredXml, sounds, tables);
    return out;
}

}  // namespace content
