// The packer's archives as the engine's archive source reads them, and the shipped pack:
// refused by none of the checker's rules, and every library mounted from its archive with its
// references checked, in the game's mount order.

#include "tools/lib/ContentChecker.h"
#include "tools/lib/ToolFiles.h"
#include "tools/lib/ZipWriter.h"

#include "engine/core/EngineString.h"
#include "engine/files/FileManager.h"
#include "engine/files/XmlCache.h"
#include "engine/files/ZipSource.h"
#include "engine/render/Md5Mesh.h"
#include "engine/scene/Definition.h"
#include "framework/DataStream.h"
#include "game/effects/FgpFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

using namespace ZelvEngine;

namespace {

namespace fs = std::filesystem;

// Gives a failed load a text of its own, so that a missing file is not mistaken for an empty one,
// which comes back as "". The string is built from the reported size, so zero bytes in a file
// would not cut it short.
std::string Loaded(FSCompressedSource& zip, const WString& name) {
    FileBuffer data;
    uint32_t size = 0;
    if (!zip.Load(name, data, size)) return "<missing>";
    return std::string(reinterpret_cast<const char*>(data.get()), size);
}

// Writes a small folder, packs it in memory and reads it back by name through the engine's source.
// The four files cover plain text, a compressible file in a nested folder, an empty file and one
// too small to gain from compression.
TEST(ContentPack, PackedFoldersReadBackThroughTheArchiveSource) {
    // Of this process alone: other builds run the same tests at the same time.
    const fs::path dir = fs::path(testing::TempDir()) / ("zelv_pack_folder_" + std::to_string(getpid()));
    // Process numbers are reused, and a run that stopped at a failed ASSERT never reaches the
    // removal at the end. Files left over from it would be packed too.
    fs::remove_all(dir);
    const std::string big(5000, 'z');  // deflated
    // Nothing here creates the folders, so the test relies on WriteBytes to make them. The length
    // is given by hand and must match the text: 12 characters.
    content::WriteBytes((dir / "libraries.xml").string(), "<libraries/>", 12);
    content::WriteBytes((dir / "images/Deep/a.png").string(), big.data(), big.size());
    content::WriteBytes((dir / "empty.txt").string(), "", 0);
    content::WriteBytes((dir / "x.bin").string(), "\x01\x02\x03", 3);  // stored: deflate would grow it

    std::vector<uint8_t> archive;
    std::string error;
    ASSERT_TRUE(content::PackFolder(dir.string(), archive, error)) << error;
    FSCompressedSource zip(archive, u"lib");
    ASSERT_TRUE(zip.Open());
    EXPECT_EQ(Loaded(zip, u"libraries.xml"), "<libraries/>");
    EXPECT_EQ(Loaded(zip, u"IMAGES\\deep\\A.png"), big);  // "\" and any case
    EXPECT_EQ(Loaded(zip, u"empty.txt"), "");
    EXPECT_EQ(Loaded(zip, u"x.bin"), "\x01\x02\x03");
    // The whole archive, headers and all four files included, is smaller than the 5000 bytes of
    // the one big file, which can only be so if that file was compressed.
    EXPECT_LT(archive.size(), big.size());

    // The same folder always gives the same bytes.
    std::vector<uint8_t> again;
    ASSERT_TRUE(content::PackFolder(dir.string(), again, error));
    EXPECT_EQ(again, archive);
    fs::remove_all(dir);
}

// In turn: an empty name, an absolute path, a backslash, a name of 260 characters and one with a
// letter outside ASCII.
TEST(ContentPack, NamesAnArchiveCannotHoldAreRefused) {
    content::ZipWriter zip;
    std::string error;
    for (const std::string& name : {std::string(), std::string("/abs"), std::string("a\\b"),
                                    std::string(260, 'n'), std::string("caf\xc3\xa9")}) {
        // Cleared for each name, so that a message left by the name before cannot pass for this
        // one's.
        error.clear();
        EXPECT_FALSE(zip.Add(name, {}, error)) << name;
        EXPECT_FALSE(error.empty());
    }
}

// Null when the variable is unset. The tests check for that before they build a path from it,
// since a std::string must not be made from null.
const char* PackFolder() { return std::getenv("ZELV_CONTENT"); }

// The result of ReadText is not looked at: an unset variable gives an empty text, which the caller
// treats as a failure instead of checking the pack without its required names.
std::string RequiredNames() {
    std::string text;
    const char* source = std::getenv("ZELV_CONTENT_SOURCE");
    if (source) content::ReadText(std::string(source) + "/required.xml", text);
    return text;
}

TEST(ContentPack, TheShippedPackPassesTheChecker) {
    ASSERT_NE(PackFolder(), nullptr);
    const std::string required = RequiredNames();
    ASSERT_FALSE(required.empty());
    const auto findings =
        content::CheckPack(PackFolder(), {"particles", "main_menu", "main", "other"}, required);
    // Each finding becomes a failure of its own, so one run lists them all.
    for (const content::Finding& f : findings) ADD_FAILURE() << f.Text();
}

// One file manager, one cache and one definition library serve all four rounds, so each library
// loads on top of those before it, and the order of the list matters.
TEST(ContentPack, EveryLibraryMountsFromItsArchiveInTheGamesOrder) {
    ASSERT_NE(PackFolder(), nullptr);
    // The archives lie in a "bin" folder two levels above the pack: for "out/a/b" this gives
    // "out/bin". A trailing slash on the variable would use up one of the two steps and lead to
    // the wrong folder.
    const fs::path bin = fs::path(PackFolder()).parent_path().parent_path() / "bin";
    FileManager files;
    XmlCache cache;
    DefinitionLibrary definitions;
    for (const char16_t* lib : {u"particles", u"main_menu", u"main", u"other"}) {
        const std::string archive = (bin / (WideToNarrow(lib) + ".dat")).string();
        ASSERT_TRUE(fs::exists(archive)) << archive;
        ASSERT_TRUE(files.AddSource(new FSCompressedSource(NarrowToWide(archive), lib)));
        ASSERT_TRUE(files.SetOverride(lib));
        // Every library uses the same two document names. Without the removal, the cache could
        // answer with the documents of the library before.
        cache.RemoveDocument(u"libraries.xml");
        cache.RemoveDocument(u"libraries_meta.xml");
        const XmlNode* libraries = cache.GetDocument(u"libraries.xml");
        ASSERT_NE(libraries, nullptr) << archive;
        EXPECT_TRUE(definitions.Load(lib, nullptr, libraries, cache.GetDocument(u"libraries_meta.xml"), true))
            << WideToNarrow(lib);
        files.ClearOverride();
    }
    // Looked up only once all four libraries are loaded, because the names are sought in the
    // combined definitions and not in a particular library.
    for (const char16_t* name :
         {u"DarkFade", u"GameScreen", u"IngameMenuScreen", u"IslandScreen", u"sp_chip_13", u"Stage5_4_3"})
        EXPECT_NE(definitions.FindDefinition(name), nullptr) << WideToNarrow(name);

    // The meshes and particle files of the System source read back through their loaders.
    for (int i = 0; i <= 5; ++i) {
        std::vector<uint8_t> text;
        ASSERT_TRUE(content::ReadBytes(
            std::string(PackFolder()) + "/input/wer" + std::to_string(i) + ".md5mesh", text));
        Md5Model model;
        ASSERT_TRUE(ParseMd5Mesh(text.data(), text.size(), model)) << i;
        // Stops the test here if the count is wrong, as the next lines index the first mesh.
        ASSERT_EQ(model.meshes.size(), 1u);
        EXPECT_EQ(model.meshes[0].triangles.size(), 2u);
        EXPECT_FALSE(model.meshes[0].shader.empty());
    }
    for (const char* name : {"statistic", "fly_resource_1", "show_map", "lian_star", "rect_star"}) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(content::ReadBytes(std::string(PackFolder()) + "/input/effects/" + name + ".fgp", bytes))
            << name;
        QZ::HGENS::FgpFile fgp;
        ASSERT_TRUE(QZ::HGENS::ReadFgp(bytes.data(), bytes.size(), fgp)) << name;
        // The counts read must account for every byte of the file: 24 for each emitter or
        // deflector and 20 for each key, after the fixed parameters. Two emitters, one deflector
        // and three keys take 72 + 60 = 132 bytes more, so a miscounted list or leftover bytes at
        // the end would show.
        EXPECT_EQ(bytes.size(), QZ::HGENS::kFgpParamsSize +
                                    24 * (fgp.emitters.size() + fgp.deflectors.size()) +
                                    20 * fgp.keys.size());
        // The lifetimes keep the order that FgpProblem demands: above zero, and the base no
        // greater than the other. Equal values are accepted here.
        EXPECT_GT(fgp.params.lifeBase, 0.0f);
        EXPECT_LE(fgp.params.lifeBase, fgp.params.lifeOther);
    }

    // The tables lie beside the archives and hold the forty levels.
    std::vector<uint8_t> bytes;
    // Read straight from the disk, not through the file manager, since this file is in none of the
    // mounted archives.
    ASSERT_TRUE(content::ReadBytes((bin / "leveldata.bin").string(), bytes));
    QZ::CMemoryInputStream in(bytes.data(), bytes.size());
    LevelDataTables levels;
    ASSERT_TRUE(ReadLevelData(in, levels));
    EXPECT_EQ(levels.GetLevelCount(), 40);
    EXPECT_NE(levels.FindLevel("Stage1_40"), nullptr);
}

}  // namespace
