/*
 * Runs the include check on two kinds of tree: the real sources, which must yield no violation,
 * and small trees planted in a temporary folder, whose violations are known beforehand. A
 * PlantedTree test takes the fixture's graph or parses its own, writes files, and compares what
 * CheckIncludes returns by file, line and message. The included headers mostly do not exist on
 * disk, as the check reads include lines and never opens their targets.
 */
#include "IncludeCheck.h"
#include "support/FileBytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace structure {
namespace {

// One violation the check must name: its file, line and a part of its message.
struct Expected {
    // Compared whole, while text below only has to occur somewhere in the message.
    const char* file;
    int line;
    const char* text;
};

// The violations found are those expected, in that order.
template <size_t N>
void ExpectViolations(const std::vector<Violation>& found, const Expected (&expected)[N]) {
    // Fatal, so that a longer list of findings cannot make the loop read past the end of expected.
    // It leaves only this helper, not the test that called it.
    ASSERT_EQ(found.size(), N) << Describe(found);
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].file, expected[i].file);
        EXPECT_EQ(found[i].line, expected[i].line);
        EXPECT_NE(found[i].message.find(expected[i].text), std::string::npos) << found[i].message;
    }
}

TEST(IncludeCheck, EveryIncludeFollowsTheModuleGraph) {
    const std::vector<ModuleRule> modules = ParseModuleGraph(ZelvTest::ReadFileBytes(ZELV_MODULE_GRAPH));
    // Without this an empty graph would pass unnoticed: no modules means no files scanned and no
    // violations found.
    ASSERT_GE(modules.size(), 10u) << "no module graph at " << ZELV_MODULE_GRAPH;
    const std::vector<Violation> found = CheckIncludes(modules, ZELV_SOURCE_DIR);
    EXPECT_TRUE(found.empty()) << Describe(found);
    // The game's modules keep a one-way order too: no game module is tied to another.
    for (const ModuleRule& m : modules) {
        // rfind with position 0 can only match at the start, which makes it a prefix test.
        if (m.dir.rfind("game/", 0) == 0) {
            EXPECT_TRUE(m.ties.empty()) << m.dir << " has ties";
        }
    }
}

// A small tree of three layers with one tie, and planted includes against it.
class PlantedTree : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the name needs a writable buffer, and
        // root may take it only afterwards.
        std::string tmpl = (std::filesystem::temp_directory_path() / "zelv-layers-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        // engine/scene depends on engine/render, which is tied back to it, so these two may
        // include each other; engine/core reaches only itself and platform/os.
        graph = ParseModuleGraph(
            "module engine/core | deps platform/os | ties | packages | public\n"
            "module engine/render | deps engine/core | ties engine/scene | packages PNG | public\n"
            "module engine/scene | deps engine/render | ties | packages | public LUA51\n"
            "module platform/os | deps | ties | packages SDL2 | public\n");
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    // Makes missing folders on the way. The stream is a temporary that closes at the end of its
    // statement, so the text is on disk before a check reads it.
    void Write(const std::string& name, const std::string& text) {
        std::filesystem::create_directories((root / name).parent_path());
        std::ofstream(root / name) << text;
    }

    std::filesystem::path root;
    std::vector<ModuleRule> graph;
};

TEST_F(PlantedTree, ReadsTheGraphLines) {
    ASSERT_EQ(graph.size(), 4u);
    EXPECT_EQ(graph[1].dir, "engine/render");
    // The blanks around the bars must not end up in the names, and an empty field must not shift
    // the ones after it.
    EXPECT_EQ(graph[1].deps, std::vector<std::string>{"engine/core"});
    EXPECT_EQ(graph[1].ties, std::vector<std::string>{"engine/scene"});
    EXPECT_EQ(graph[1].packages, std::vector<std::string>{"PNG"});
    EXPECT_EQ(graph[2].publicPackages, std::vector<std::string>{"LUA51"});
}

TEST_F(PlantedTree, AllowedIncludesPass) {
    Write("engine/core/A.h",
          "#pragma once\n#include \"engine/core/B.h\"\n#include \"platform/os/W.h\"\n#include <vector>\n");
    // "R.h" has no root folder in front, so it is not held to the graph at all.
    Write(
        "engine/render/R.cpp",
        "#include \"R.h\"\n#include \"engine/core/A.h\"\n#include \"platform/os/W.h\"\n"  // through core
        "#include \"engine/scene/S.h\"\n#include <png.h>\n#include <lua.hpp>\n");  // the tie and its library
    // scene links LUA51 publicly, which covers its own sources too; blanks around the hash must
    // not hide the include.
    Write("engine/scene/S.cpp", "  #  include \"engine/render/R.h\"\n#include <lua.hpp>\n");
    Write("platform/os/W.cpp", "#include <SDL.h>\n");
    const std::vector<Violation> found = CheckIncludes(graph, root);
    EXPECT_TRUE(found.empty()) << Describe(found);
}

TEST_F(PlantedTree, IncludesAgainstTheOrderAreNamedByFileAndLine) {
    Write("engine/core/Bad.cpp", "#include \"engine/core/A.h\"\n\n#include \"engine/render/R.h\"\n");
    Write("engine/core/Sdl.cpp", "#include <vector>\n#include <SDL.h>\n");  // a package of a lower layer
    Write("engine/core/Stray.h", "#include \"engine/audio/Sound.h\"\n");    // a folder of no module
    Write("engine/render/Png.cpp", "#include <png.h>\n");                   // its own: fine
    Write("engine/scene/Png.cpp", "#include <png.h>\n");                    // render's private one
    Write("engine/render/Png.h", "#pragma once\n#include <png.h>\n");  // its own, in a header scene reads
    Write("engine/render/Own.h", "#pragma once\n#include <png.h>\n");  // ... in one only render reads: fine
    Write("engine/render/Own.cpp", "#include \"Own.h\"\n#include \"engine/render/Own.h\"\n");
    // This include is what makes engine/render/Png.h a shared header. It is itself allowed, since
    // scene depends on render.
    Write("engine/scene/UsesPng.cpp", "#include \"engine/render/Png.h\"\n");
    Write("platform/os/Up.cpp", "#include \"engine/core/A.h\"\n");
    Write("engine/core/sub/Deeper.cpp", "#include \"engine/scene/S.h\"\n");  // not a module folder
    const std::vector<Violation> found = CheckIncludes(graph, root);

    const Expected expected[] = {
        {"engine/core/Bad.cpp", 3, "engine/core does not depend on engine/render"},
        {"engine/core/Sdl.cpp", 2, "does not link SDL2"},
        {"engine/core/Stray.h", 1, "in no module"},
        {"engine/render/Png.h", 2, "in a header other modules include: engine/render links PNG privately"},
        {"engine/scene/Png.cpp", 1, "does not link PNG"},
        {"platform/os/Up.cpp", 1, "platform/os does not depend on engine/core"},
    };
    ExpectViolations(found, expected);
    EXPECT_NE(Describe(found).find("engine/core/Bad.cpp:3: includes engine/render/R.h"), std::string::npos);
}

TEST_F(PlantedTree, ATieDoesNotPassOnThroughTheTiedModule) {
    // render may include scene (its tie) but not what only scene's ties reach.
    graph = ParseModuleGraph(
        "module engine/core | deps | ties engine/ui | packages | public\n"
        "module engine/render | deps engine/core | ties | packages | public\n"
        "module engine/ui | deps engine/render | ties | packages | public\n");
    // Both pass: the tie leads core to ui, and ui's deps lead on to render.
    Write("engine/core/C.cpp", "#include \"engine/ui/U.h\"\n#include \"engine/render/R.h\"\n");
    // render reaches core through its deps, but core's tie to ui is not followed from there, so
    // this is the one violation.
    Write("engine/render/R.cpp", "#include \"engine/ui/U.h\"\n");
    const std::vector<Violation> found = CheckIncludes(graph, root);
    ASSERT_EQ(found.size(), 1u) << Describe(found);
    EXPECT_EQ(found[0].file, "engine/render/R.cpp");
}

TEST_F(PlantedTree, AGameIncludeAgainstTheGameOrderIsNamed) {
    graph = ParseModuleGraph(
        "module engine/ui | deps | ties | packages | public\n"
        "module game/core | deps engine/ui | ties | packages | public\n"
        "module game/controls | deps game/core | ties | packages | public\n"
        "module game/effects | deps game/core | ties | packages | public\n"
        "module game/board | deps game/controls game/effects | ties | packages | public\n"
        "module game/screens | deps game/board | ties | packages | public\n");
    // All three pass, though screens names only game/board in its deps: board leads to effects,
    // effects to core and core to engine/ui.
    Write("game/screens/Menu.cpp",
          "#include \"game/board/Board.h\"\n#include \"game/effects/Fx.h\"\n#include \"engine/ui/W.h\"\n");
    Write("game/board/Board.cpp", "#include \"game/controls/Button.h\"\n#include \"game/screens/Menu.h\"\n");
    Write("game/effects/Fx.cpp", "#include \"game/core/Action.h\"\n#include \"game/controls/Button.h\"\n");
    Write("game/core/Game.cpp", "#include \"engine/ui/W.h\"\n\n#include \"game/effects/Fx.h\"\n");
    const std::vector<Violation> found = CheckIncludes(graph, root);

    // game/effects stands before game/board in the graph, hence the order here; the files of
    // game/screens add nothing.
    const Expected expected[] = {
        {"game/core/Game.cpp", 3, "game/core does not depend on game/effects"},
        {"game/effects/Fx.cpp", 2, "game/effects does not depend on game/controls"},  // side by side
        {"game/board/Board.cpp", 2, "game/board does not depend on game/screens"},
    };
    ExpectViolations(found, expected);
}

}  // namespace
}  // namespace structure
