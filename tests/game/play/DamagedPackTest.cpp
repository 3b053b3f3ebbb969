// The real game started on copies of the shipped pack damaged as a player's disk could damage
// them: a library archive cut short, flipped, overwritten or gone, the data tables cut, emptied
// or overwritten. A start either refuses or runs (its menu, a level, the menus back) with no
// crash and no sanitizer finding, and the saved player's progress is still there on the next
// start from a sound pack.

#include "PlayRun.h"
#include "PrivateXServer.h"

#include "game/board/BoardObjects.h"
#include "game/core/Settings.h"
#include "support/FileBytes.h"
#include "support/ProgramRunner.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace PlayTest;
namespace fs = std::filesystem;

namespace {

enum class Damage { None, Remove, CutInHalf, CutTail, FlipMiddle, Empty, Garbage };

struct Case {
    const char* file;
    Damage damage;
    bool starts;  // false: the start is refused
};

// A copy of the pack's files with one file damaged. Not the program, and not the list of
// start-up pictures: the real program started on the copy would otherwise show them for
// seconds before it gets to what the case is about (no case here is about them).
class DamagedPack {
public:
    DamagedPack(const fs::path& pack, const Case& c) {
        std::string made = (fs::temp_directory_path() / "zelv-damaged-XXXXXX").string();
        folder = mkdtemp(made.data()) ? fs::path(made) : fs::path();
        for (const auto& entry : fs::directory_iterator(pack)) {
            const fs::path name = entry.path().filename();
            if (entry.is_regular_file() && name != "solvenna" && name != "SplashScreens.xml")
                fs::copy_file(entry.path(), folder / name);
        }
        const fs::path file = folder / c.file;
        std::string bytes = ZelvTest::ReadFileBytes(file);
        switch (c.damage) {
        case Damage::None: return;
        case Damage::Remove: fs::remove(file); return;
        case Damage::CutInHalf: bytes.resize(bytes.size() / 2); break;
        case Damage::CutTail: bytes.resize(bytes.size() > 7 ? bytes.size() - 7 : 0); break;
        case Damage::FlipMiddle:
            for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64 && i < bytes.size(); ++i)
                bytes[i] = char(~bytes[i]);
            break;
        case Damage::Empty: bytes.clear(); break;
        case Damage::Garbage:
            for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 131 + 7);
            break;
        }
        ZelvTest::WriteFileBytes(file, bytes);
    }
    ~DamagedPack() { fs::remove_all(folder); }
    fs::path folder;
};

// The program placed in the copy (a hard link to it, so the copy is its folder).
fs::path PlaceProgram(const fs::path& folder, const fs::path& program) {
    const fs::path linked = folder / "solvenna";
    std::error_code ec;
    fs::create_hard_link(program, linked, ec);
    if (ec) fs::copy_file(program, linked, ec);
    return linked;
}

// The real program started on the damaged copy, its standard error kept in `errors`; its exit
// status, a failure saying so when it did not end on its own within a minute.
int RunProgramIn(const fs::path& folder, const fs::path& program, std::string& errors) {
    const fs::path log = folder / "stderr.txt";
    program::Process run = program::SpawnProgram(PlaceProgram(folder, program).string(), {}, nullptr, log);
    const int status = run.WaitExit("its start", std::chrono::minutes(1));
    errors = ZelvTest::ReadFileBytes(log);
    return status;
}

std::string Describe(const Case& c) {
    static const char* const names[] = {"sound",   "removed", "cut in half", "cut at the tail",
                                        "flipped", "empty",   "garbage"};
    return std::string(c.file) + " " + names[static_cast<int>(c.damage)];
}

// Into a level and back out through its menu, as far as the damaged pack lets it go.
void PlayALittle(PlayRun& run) {
    run.StepUntil([&] { return run.Settled(u"MainMenuScreen") || run.Settled(u"NewPlayerScreen"); }, 900);
    FadeChanger::StartScreenChange(u"MainMenuScreen", u"GameScreen", nullptr);
    run.Step(300);
    for (int i = 0; i < 6; ++i) {
        run.Key(0x1B);
        run.Step(60);
        run.Press(512, 384);
        run.Step(60);
    }
}

// What a saved player has earned, as the next start reads it.
struct Progress {
    uint32_t levelNumber = 0;
    std::vector<float> resources;
    std::map<uint32_t, uint32_t> upgrades;
    size_t records = 0;
    bool operator==(const Progress&) const = default;
};

Progress SavedProgress() {
    const auto it = GetSettings().profiles.find(u"ann");
    if (it == GetSettings().profiles.end()) return {};
    return {it->second.levelNumber, it->second.resources, it->second.upgrades,
            it->second.levelRecords.size()};
}

// A saved player, then one damaged start, then a start from the sound pack that reads the player
// back. One program run per case, so the cases run side by side.
class DamagedPackTest : public ::testing::TestWithParam<Case> {};

TEST_P(DamagedPackTest, RefusesTheStartOrLetsTheGameRunAndTheSavedPlayerIsKept) {
    const Case& c = GetParam();
    const fs::path pack = ShippedPack();
    if (pack.empty()) GTEST_SKIP() << "no content pack built";
    if (!os::StartWindowSystem()) GTEST_SKIP() << "no window system";
    ZelvTest::TempUserHome home;
    Progress saved;
    {
        PlayRun run(pack);
        ASSERT_TRUE(run.started);
        ASSERT_NO_FATAL_FAILURE(AnswerFirstName(run));
        PlayerProfile& p = GetCurrentProfile();
        p.levelNumber = 4;
        p.resources = {120.0f, 45.0f, 7.0f};
        p.upgrades[1] = 2;
        p.levelRecords.resize(4);
        saved = SavedProgress();
    }
    GetSettings() = CSettings();
    {
        DamagedPack damaged(pack, c);
        {
            PlayRun run(damaged.folder);
            EXPECT_EQ(run.started, c.starts);
            if (run.started)
                PlayALittle(run);
            else
                EXPECT_TRUE(run.engine->StartFailed());
        }
        // A refused start says why and ends with a failure status.
        if (!c.starts) {
            std::string errors;
            EXPECT_EQ(RunProgramIn(damaged.folder, pack / "solvenna", errors), 1);
            EXPECT_NE(errors.find(std::string(c.file) + " is missing or damaged"), std::string::npos)
                << errors;
        }
    }
    GetSettings() = CSettings();
    {
        PlayRun run(pack);
        ASSERT_TRUE(run.started);
        EXPECT_EQ(SavedProgress(), saved);
    }
    GetSettings() = CSettings();
}

// A library archive that cannot be mounted, a data table that is missing or cannot be read
// whole, and a data.dat without the texts' fonts refuse the start; a damaged member of a library
// still lets the game run on what it could read.
INSTANTIATE_TEST_SUITE_P(
    EachDamage, DamagedPackTest,
    ::testing::Values(
        Case{"main.dat", Damage::Remove, false}, Case{"main.dat", Damage::CutInHalf, false},
        Case{"other.dat", Damage::CutTail, false}, Case{"particles.dat", Damage::Garbage, false},
        Case{"main_menu.dat", Damage::FlipMiddle, true}, Case{"data.dat", Damage::Remove, false},
        Case{"data.dat", Damage::Empty, false}, Case{"data.dat", Damage::CutTail, false},
        Case{"data.dat", Damage::CutInHalf, false}, Case{"gamedata.bin", Damage::Remove, false},
        Case{"gamedata.bin", Damage::CutInHalf, false}, Case{"gamedata.bin", Damage::Garbage, false},
        Case{"leveldata.bin", Damage::Remove, false}, Case{"leveldata.bin", Damage::CutTail, false},
        Case{"leveldata.bin", Damage::Empty, false}),
    [](const ::testing::TestParamInfo<Case>& testInfo) {
        std::string name = Describe(testInfo.param);
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

fs::path FindFile(const fs::path& under, const std::string& name) {
    for (const auto& entry : fs::recursive_directory_iterator(under))
        if (entry.is_regular_file() && entry.path().filename() == name) return entry.path();
    return {};
}

// A first start that names its player and ends: `setting` is then the player's saved file.
void SaveAFirstPlayer(const fs::path& pack, const fs::path& home, fs::path& setting) {
    {
        PlayRun run(pack);
        ASSERT_TRUE(run.started);
        ASSERT_NO_FATAL_FAILURE(AnswerFirstName(run));
    }
    GetSettings() = CSettings();
    setting = FindFile(home, "Setting");
    ASSERT_FALSE(setting.empty());
}

// The player's own file cut short: the game starts as on a first start and asks for a name,
// and the cut file stays beside the new one for whoever can mend it.
TEST(DamagedSetting, ACutSettingFileStartsAFreshGameAndIsKeptBesideTheNewOne) {
    const fs::path pack = ShippedPack();
    if (pack.empty()) GTEST_SKIP() << "no content pack built";
    if (!os::StartWindowSystem()) GTEST_SKIP() << "no window system";
    ZelvTest::TempUserHome home;
    fs::path setting;
    ASSERT_NO_FATAL_FAILURE(SaveAFirstPlayer(pack, home.path, setting));
    std::string cut = ZelvTest::ReadFileBytes(setting);
    ASSERT_GT(cut.size(), 8u);
    cut.resize(cut.size() / 2);
    ZelvTest::WriteFileBytes(setting, cut);
    {
        PlayRun run(pack);
        ASSERT_TRUE(run.started);
        EXPECT_TRUE(run.StepUntil([&] { return run.Settled(u"NewPlayerScreen"); }, 900));
        EXPECT_EQ(GetSettings().profiles.count(u"ann"), 0u);
        PlayALittle(run);
    }
    GetSettings() = CSettings();
    EXPECT_EQ(ZelvTest::ReadFileBytes(setting.parent_path() / "Setting.bak"), cut);
}

// A Setting file that is there but cannot be read: the real program says where it is, ends with
// status 1 and leaves it as it was, with no copy and nothing written over it. A folder in its
// place cannot be read even by root (as CI runs); a file without read permission only by others.
TEST(DamagedSetting, AnUnreadableSettingFileEndsTheGameAndStaysAsItIs) {
    const fs::path pack = ShippedPack();
    if (pack.empty()) GTEST_SKIP() << "no content pack built";
    if (!os::StartWindowSystem()) GTEST_SKIP() << "no window system";
    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "a folder in its place" : "no read permission");
        if (!folder && ::geteuid() == 0) continue;  // root reads it anyway
        ZelvTest::TempUserHome home;
        fs::path setting;
        ASSERT_NO_FATAL_FAILURE(SaveAFirstPlayer(pack, home.path, setting));
        const std::string saved = ZelvTest::ReadFileBytes(setting);
        if (folder) {
            fs::remove(setting);
            fs::create_directory(setting);
            ZelvTest::WriteFileBytes(setting / "inside", saved);
        } else {
            fs::permissions(setting, fs::perms::owner_write);
        }
        {
            PlayRun run(pack);
            EXPECT_FALSE(run.started);
            EXPECT_TRUE(run.engine->StartFailed());
        }
        GetSettings() = CSettings();
        DamagedPack copy(pack, Case{"data.dat", Damage::None, true});
        std::string errors;
        EXPECT_EQ(RunProgramIn(copy.folder, pack / "solvenna", errors), 1);
        EXPECT_NE(errors.find("could not be read: " + setting.string()), std::string::npos) << errors;
        ASSERT_TRUE(fs::exists(setting));
        if (folder) {
            EXPECT_TRUE(fs::is_directory(setting));
            EXPECT_EQ(ZelvTest::ReadFileBytes(setting / "inside"), saved);
        } else {
            fs::permissions(setting, fs::perms::owner_read | fs::perms::owner_write);
            EXPECT_EQ(ZelvTest::ReadFileBytes(setting), saved);
        }
        EXPECT_FALSE(fs::exists(setting.parent_path() / "Setting.bak"));
    }
}

// The real program started on a copy of the pack and shown on the private X server, with the
// test's own home and its standard error into `log`.
program::Process StartProgramOnScreen(const fs::path& folder, const fs::path& program,
                                      const std::string& display, const std::string& home,
                                      const fs::path& log) {
    const program::Environment env({"DISPLAY=" + display, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=x11",
                                    "LIBGL_ALWAYS_SOFTWARE=1", "HOME=" + home});
    return program::SpawnProgram(PlaceProgram(folder, program).string(), {}, env.Get(), log);
}

// The process the window system's box of the program runs in (a child of the thread that shows
// it); 0 when there is none.
pid_t BoxProcessOf(pid_t pid) {
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    pid_t child = 0;
    return children >> child ? child : 0;
}

// A refused start on a real screen: its box fits a 1,024-pixel screen with the whole text on it,
// and a termination request while it is up, to the program or to the box's own process, ends the
// program at once, box and all, with the status it ends with after OK (1).
TEST(DamagedSetting, TheRefusalsBoxFitsTheScreenAndATerminationEndsItWithItsStatus) {
    const fs::path pack = ShippedPack();
    if (pack.empty()) GTEST_SKIP() << "no content pack built";
    if (!os::StartWindowSystem()) GTEST_SKIP() << "no window system";
    ZelvTest::PrivateXServer screen;
    if (!screen.Running()) GTEST_SKIP() << "no Xvfb to show the box on: " << screen.problem;
    ZelvTest::TempUserHome home;
    fs::path setting;
    ASSERT_NO_FATAL_FAILURE(SaveAFirstPlayer(pack, home.path, setting));
    fs::remove(setting);
    fs::create_directory(setting);
    DamagedPack copy(pack, Case{"data.dat", Damage::None, true});
    const fs::path log = copy.folder / "stderr.txt";
    for (const bool toTheBox : {false, true}) {
        SCOPED_TRACE(toTheBox ? "SIGTERM to the box's process" : "SIGTERM to the program");
        program::Process game =
            StartProgramOnScreen(copy.folder, pack / "solvenna", screen.display, home.path, log);
        ASSERT_TRUE(game);
        ASSERT_TRUE(program::WaitFor([&] { return game.Ended() || !screen.Dialogs().empty(); },
                                     std::chrono::seconds(60)))
            << "neither a box nor an end within 60 s";
        int status = 0;
        ASSERT_FALSE(game.Ended(&status))
            << "ended before its box, status " << status << ", the screen "
            << (screen.Reachable() ? "reachable" : "gone") << ": " << ZelvTest::ReadFileBytes(log);
        const std::vector<ZelvTest::PrivateXServer::Box> boxes = screen.Dialogs();
        ASSERT_EQ(boxes.size(), 1u);
        const auto& box = boxes[0];
        EXPECT_GE(box.x, 0);
        EXPECT_LE(box.x + box.width, ZelvTest::PrivateXServer::kWidth) << "wide " << box.width;
        EXPECT_GE(box.y, 0);
        EXPECT_LE(box.y + box.height, ZelvTest::PrivateXServer::kHeight) << "high " << box.height;

        const pid_t target = toTheBox ? BoxProcessOf(game.Pid()) : game.Pid();
        ASSERT_GT(target, 0) << "the box has no process of its own";
        ASSERT_EQ(kill(target, SIGTERM), 0);
        EXPECT_EQ(game.WaitExit("SIGTERM with its box up", std::chrono::seconds(15)), 1);
        EXPECT_TRUE(program::WaitFor([&] { return screen.Dialogs().empty(); }, std::chrono::seconds(5)))
            << "the box stays";
        EXPECT_NE(ZelvTest::ReadFileBytes(log).find("could not be read: " + setting.string()),
                  std::string::npos);
    }
}

}  // namespace
