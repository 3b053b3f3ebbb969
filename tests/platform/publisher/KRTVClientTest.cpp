// The client binding against recording stand-ins of the library (see extra.cmake): which file is
// opened, what each entry point receives, and that missing entry points stay harmless defaults.

#include "engine/core/ClientInputForwarder.h"
#include "engine/core/KRTVClient.h"
#include "platform/publisher/ClientLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

using namespace ZelvEngine;
namespace publisher = platform::publisher;

namespace {

const std::string kClientRoot = ZELV_RECORDING_CLIENT_DIR;

// Reads and resets the log of one stand-in library, opened by its own path.
class Recorder {
public:
    explicit Recorder(const std::string& path) {
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            ADD_FAILURE() << "cannot open " << path << ": " << dlerror();
            return;
        }
        log_ = reinterpret_cast<const char* (*)()>(dlsym(handle_, "RecordingClient_Log"));
        reset_ = reinterpret_cast<void (*)()>(dlsym(handle_, "RecordingClient_Reset"));
        setAnswer_ = reinterpret_cast<void (*)(int32_t)>(dlsym(handle_, "RecordingClient_SetAnswer"));
    }
    std::string Log() const { return log_ ? log_() : "<no recorder>"; }
    void Reset() const {
        if (reset_) reset_();
    }
    void SetAnswer(int32_t answer) const {
        if (setAnswer_) setAnswer_(answer);
    }

private:
    void* handle_ = nullptr;
    const char* (*log_)() = nullptr;
    void (*reset_)() = nullptr;
    void (*setAnswer_)(int32_t) = nullptr;
};

std::string Hex(const KRTVClientStartupBlock& block) {
    std::string hex;
    char buf[4];
    for (uint8_t b : block) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        hex += buf;
    }
    return hex;
}

// Calls every entry point the engine uses once.
void CallEverything() {
    const char16_t* names[] = {u"FullScreen"};
    const char16_t* values[] = {u"0"};
    KRTVClient_ReportOptions(names, values, 1, 1.0);
    KRTVClient_ShutdownNotice();
    KRTVClient_GameClosed(2.0);
    KRTVClient_MouseButton(3.0, 0, true, 1, 2);
    KRTVClient_Key(4.0, 0x41, false);
    KRTVClient_FrameShown();
    ClientInputForwarder::Instance().Forward(ClientInputForwarder::MouseDown, 0, 5, 6, 0, 5.0);
}

class KRTVClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const Recorder* r : {&debug_, &release_, &partial_}) r->Reset();
        std::filesystem::create_directories(kClientRoot + "/none");
    }
    void TearDown() override {
        publisher::SetClientLibraryFolderForTesting("");
        KRTVClient_Load(KRTVClient_BuildStartupBlock(0));  // back to the defaults
    }
    bool LoadFrom(const std::string& folder, uint32_t build = 50783) {
        publisher::SetClientLibraryFolderForTesting(folder);
        return KRTVClient_Load(KRTVClient_BuildStartupBlock(build));
    }

    const Recorder debug_{kClientRoot + "/both/KRTVClientD.so"};
    const Recorder release_{kClientRoot + "/both/KRTVClient.so"};
    const Recorder partial_{kClientRoot + "/partial/KRTVClient.so"};
};

bool SameEntry(const void* a, const void* b) { return a == b; }
#define EXPECT_DEFAULT(field, isDefault)                                                 \
    EXPECT_EQ(SameEntry(reinterpret_cast<const void*>(KRTVClient_Table().field),         \
                        reinterpret_cast<const void*>(KRTVClient_DefaultTable().field)), \
              isDefault)                                                                 \
        << #field

}  // namespace

TEST(KRTVClientStartupBlock, Layout) {
    struct Case {
        uint32_t build;
        const char* bytes32to35;
    };
    const Case cases[] = {
        {0, "00000000"},
        {50783, "5FC60000"},  // 1.0.5.783
        {70000, "70110000"},  // 7 x 10000 truncated to 16 bits: 4464
        {0xFFFFFFFFu, "FFFF0000"},
    };
    for (const Case& c : cases) {
        const std::string hex = Hex(KRTVClient_BuildStartupBlock(c.build));
        ASSERT_EQ(hex.size(), 112u);
        EXPECT_EQ(hex.substr(0, 16), std::string(16, '0')) << c.build;
        EXPECT_EQ(hex.substr(16, 8), "0A000100") << c.build;
        EXPECT_EQ(hex.substr(24, 40), std::string(40, '0')) << c.build;
        EXPECT_EQ(hex.substr(64, 8), c.bytes32to35) << c.build;
        EXPECT_EQ(hex.substr(72), std::string(40, '0')) << c.build;
    }
}

TEST_F(KRTVClientTest, WithoutLibraryDefaultsRunAndNothingIsCalled) {
    // A library loaded earlier must not keep receiving calls once a later load finds none.
    ASSERT_TRUE(LoadFrom(kClientRoot + "/both"));
    debug_.Reset();

    for (const std::string& folder : {std::string(), kClientRoot + "/none"}) {
        EXPECT_FALSE(LoadFrom(folder)) << folder;
        EXPECT_FALSE(KRTVClient_IsLoaded()) << folder;
        EXPECT_EQ(std::memcmp(&KRTVClient_Table(), &KRTVClient_DefaultTable(), sizeof(KRTVClientTable)), 0)
            << folder;
        CallEverything();
    }
    EXPECT_EQ(debug_.Log(), "");
    EXPECT_EQ(release_.Log(), "");
    EXPECT_EQ(partial_.Log(), "");
}

TEST_F(KRTVClientTest, ProgramFolderIsTheDefault) {
    const std::string folder = publisher::ClientLibraryFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_TRUE(std::filesystem::exists(folder + "/test_publisher")) << folder;
}

TEST_F(KRTVClientTest, RelativeFolderIsNeverSearched) {
    // The working folder holds the libraries under "both", but a relative name is refused.
    const std::filesystem::path saved = std::filesystem::current_path();
    ASSERT_EQ(chdir(kClientRoot.c_str()), 0);
    EXPECT_FALSE(LoadFrom("both"));
    EXPECT_FALSE(LoadFrom("./both"));
    EXPECT_FALSE(KRTVClient_IsLoaded());
    ASSERT_EQ(chdir(saved.c_str()), 0);
    EXPECT_EQ(debug_.Log(), "");
    EXPECT_EQ(release_.Log(), "");
}

TEST_F(KRTVClientTest, DebugVariantIsTriedFirstAndGetsTheBlock) {
    EXPECT_TRUE(LoadFrom(kClientRoot + "/both", 50783));
    EXPECT_TRUE(KRTVClient_IsLoaded());
    EXPECT_EQ(debug_.Log(), "D 1 " + Hex(KRTVClient_BuildStartupBlock(50783)) + "\n");
    EXPECT_EQ(release_.Log(), "");
}

TEST_F(KRTVClientTest, DecliningLibraryStaysBound) {
    debug_.SetAnswer(0);
    EXPECT_FALSE(LoadFrom(kClientRoot + "/both"));
    EXPECT_TRUE(KRTVClient_IsLoaded());
    KRTVClient_FrameShown();
    EXPECT_EQ(debug_.Log().substr(0, 4), "D 1 ");
    EXPECT_NE(debug_.Log().find("D 27\n"), std::string::npos);
}

TEST_F(KRTVClientTest, MissingEntryPointsKeepTheirDefaults) {
    // Only KRTVClient.so, and it lacks entry points 1, 4, 6 and 19: without 1 the answer is no.
    EXPECT_FALSE(LoadFrom(kClientRoot + "/partial"));
    EXPECT_TRUE(KRTVClient_IsLoaded());
    EXPECT_DEFAULT(ordinal1, true);
    EXPECT_DEFAULT(ordinal4, true);
    EXPECT_DEFAULT(ordinal6, true);
    EXPECT_DEFAULT(ordinal19, true);
    EXPECT_DEFAULT(ordinal2, true);
    EXPECT_DEFAULT(ordinal11, false);
    EXPECT_DEFAULT(ordinal12, false);
    EXPECT_DEFAULT(ordinal27, false);

    CallEverything();
    EXPECT_EQ(partial_.Log(),
              "P 11 3 p0 0 1 1 2 -1\n"
              "P 12 4 p0 65 0 -1\n"
              "P 27\n"
              "P 11 5 p0 0 1 5 6 -1\n");
    EXPECT_EQ(debug_.Log(), "");
}

TEST_F(KRTVClientTest, ForwarderReportsPressAndRelease) {
    ASSERT_TRUE(LoadFrom(kClientRoot + "/both"));
    debug_.Reset();
    const ClientInputForwarder& forwarder = ClientInputForwarder::Instance();
    // A Ctrl+left click arrives already converted to the right button (1).
    forwarder.Forward(ClientInputForwarder::MouseDown, 1, 100, 200, 0, 1.5);
    forwarder.Forward(ClientInputForwarder::MouseUp, 1, 101, -3, 0, 1.75);
    forwarder.Forward(ClientInputForwarder::KeyDown, 0, 0, 0, 0x41, 2.0);
    forwarder.Forward(ClientInputForwarder::KeyUp, 0, 0, 0, 0xFFFF, 2.25);
    forwarder.Forward(4, 0, 0, 0, 0x41, 2.5);  // neither mouse button nor key: ignored
    forwarder.Forward(-1, 0, 0, 0, 0x41, 2.5);
    EXPECT_EQ(debug_.Log(),
              "D 11 1.5 p0 1 1 100 200 -1\n"
              "D 11 1.75 p0 1 0 101 -3 -1\n"
              "D 12 2 p0 65 1 -1\n"
              "D 12 2.25 p0 65535 0 -1\n");
}

TEST_F(KRTVClientTest, SettingsReportAndNotices) {
    ASSERT_TRUE(LoadFrom(kClientRoot + "/both"));
    debug_.Reset();
    const std::vector<WString> names = {u"FullScreen", u"SoftwareMode", u"ForcedSoftware", u"16Bit"};
    const std::vector<WString> values = {u"0", u"1", u"0", u"0"};
    KRTVClient_ReportOptions(names, values, 3.5);
    KRTVClient_ReportOptions({u"A", u"B"}, {u"\u00E9"}, 4.0);  // unpaired name left out
    KRTVClient_ReportOptions({}, {}, 0.0);
    KRTVClient_GameClosed(12.25);
    KRTVClient_FrameShown();
    KRTVClient_ShutdownNotice();
    EXPECT_EQ(debug_.Log(),
              "D 19 Options 3.5 4 FullScreen=0,SoftwareMode=1,ForcedSoftware=0,16Bit=0 -1\n"
              "D 19 Options 4 1 A=\\u00E9 -1\n"
              "D 19 Options 0 0  -1\n"
              "D 6 12.25 Kestrune2 0 Game_Closed\n"
              "D 27\n"
              "D 4 ui\n");
}
