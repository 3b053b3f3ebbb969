#include "engine/script/LuaCall.h"
#include "engine/script/LuaMgr2.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace ZelvEngine;

namespace {

class LuaMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScriptPreprocessor::ResetSystemMacrosForTesting();
        lua::SetErrorReporter([this](const std::string& m) { errors.push_back(m); });
        mgr.SetFileReader([this](const WString& path, std::string& bytes) {
            reads.push_back(path);
            auto it = files.find(path);
            if (it == files.end()) return false;
            bytes = it->second;
            return true;
        });
        ASSERT_TRUE(mgr.Init());
        L = mgr.GetState();
        ASSERT_NE(L, nullptr);
    }
    void TearDown() override {
        lua::SetErrorReporter(nullptr);
        ScriptPreprocessor::ResetSystemMacrosForTesting();
    }

    bool Global(const char* name, std::string& value) {
        lua_getglobal(L, name);
        const bool ok = lua_isstring(L, -1) != 0;
        if (ok) value = lua_tostring(L, -1);
        lua_pop(L, 1);
        return ok;
    }
    bool IsNil(const char* name) {
        lua_getglobal(L, name);
        const bool nil = lua_isnil(L, -1);
        lua_pop(L, 1);
        return nil;
    }

    std::map<std::u16string, std::string> files;
    std::vector<WString> reads;
    std::vector<std::string> errors;
    LuaMgr2 mgr;
    lua_State* L = nullptr;
};

TEST_F(LuaMgrTest, StateHasLibrariesAndRegistryTables) {
    EXPECT_EQ(LuaMgr2::Get(), &mgr);
    ASSERT_TRUE(
        mgr.DoString(u"libs = type(string.format) .. type(table.insert) .. type(io.write) .. type(os.time) .."
                     u" type(math.floor) .. type(debug.traceback) .. type(package.loaded) .. type(print)"));
    std::string libs;
    ASSERT_TRUE(Global("libs", libs));
    EXPECT_EQ(libs, "functionfunctionfunctionfunctionfunctionfunctiontablefunction");

    lua_getfield(L, LUA_REGISTRYINDEX, "__wrt");
    ASSERT_TRUE(lua_istable(L, -1));
    ASSERT_TRUE(lua_getmetatable(L, -1));
    lua_getfield(L, -1, "__mode");
    EXPECT_STREQ(lua_tostring(L, -1), "v");
    lua_pop(L, 3);
    lua_getfield(L, LUA_REGISTRYINDEX, "__udmt");
    EXPECT_TRUE(lua_istable(L, -1));
    lua_pop(L, 1);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaMgrTest, DoFileRunsPreprocessedScript) {
    files[u"\\script\\lib\\defs.lua"] = "#define GREETING \"hello\"\n";
    files[u"\\script\\lib\\main.lua"] =
        "#include \"lib/defs.lua\"\n"
        "function Greet(self, who) self.said = GREETING .. ' ' .. who end\n";
    ASSERT_TRUE(mgr.DoFile(u"lib/main.lua"));
    ASSERT_TRUE(mgr.DoFile(u"lib\\main.lua"));
    ASSERT_GE(reads.size(), 2u);
    EXPECT_EQ(reads[0], u"\\script\\lib\\main.lua");
    EXPECT_EQ(reads[0], reads[2]);

    // A script function called by name, with the table as self.
    lua_newtable(L);
    lua_getglobal(L, "Greet");
    lua_setfield(L, -2, "Greet");
    ASSERT_TRUE(lua::PushMethod(L, -1, "Greet"));
    lua_pushstring(L, "world");
    EXPECT_TRUE(lua::CallFunction(L, 2));
    lua_getfield(L, -1, "said");
    EXPECT_STREQ(lua_tostring(L, -1), "hello world");
    lua_pop(L, 2);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(LuaMgrTest, ConsoleCommandsRunFilesAndText) {
    files[u"\\script\\tools\\set.lua"] = "fromFile = 'yes'\n";
    mgr.OnConsoleCommand({u"lua.dofile", u"tools/set.lua"});
    mgr.OnConsoleCommand({u"lua.dostring", u"fromText = 'yes'"});
    std::string v;
    ASSERT_TRUE(Global("fromFile", v));
    EXPECT_EQ(v, "yes");
    ASSERT_TRUE(Global("fromText", v));
    EXPECT_EQ(v, "yes");
    // A missing file, a preprocessor error, a command without its argument, another command:
    // nothing runs and nothing breaks.
    mgr.OnConsoleCommand({u"lua.dofile", u"missing.lua"});
    mgr.OnConsoleCommand({u"lua.dostring", u"broken = 1\n#error \"stop\"\n"});
    mgr.OnConsoleCommand({u"lua.dostring"});
    mgr.OnConsoleCommand({u"lua.other", u"other = 1"});
    EXPECT_TRUE(IsNil("broken"));
    EXPECT_TRUE(IsNil("other"));
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaMgrTest, MethodsAreFoundThroughTheClassTable) {
    ASSERT_TRUE(mgr.DoString(
        u"local methods = { Ping = function(self) self.pinged = (self.pinged or 0) + 1 end }\n"
        u"obj = setmetatable({}, { __index = methods })\n"
        u"own = setmetatable({ Ping = function(self) self.own = true end }, { __index = methods })\n"));
    lua_getglobal(L, "obj");
    EXPECT_TRUE(lua::CallMethod(L, -1, "Ping"));
    EXPECT_TRUE(lua::CallMethod(L, -1, "Ping"));
    lua_getfield(L, -1, "pinged");
    EXPECT_EQ(lua_tointeger(L, -1), 2);
    lua_pop(L, 2);

    lua_getglobal(L, "own");
    EXPECT_TRUE(lua::CallMethod(L, -1, "Ping"));
    lua_getfield(L, -1, "own");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_getfield(L, -2, "pinged");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 3);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaMgrTest, MissingFunctionIsNoError) {
    ASSERT_TRUE(
        mgr.DoString(u"obj = { value = 1 }\n"
                     u"guarded = setmetatable({}, { __index = function() error('no') end })"));
    lua_pushinteger(L, 42);  // something below must not move
    lua_getglobal(L, "obj");
    EXPECT_FALSE(lua::PushMethod(L, -1, "OnUpdate"));
    EXPECT_FALSE(lua::PushMethod(L, -1, "value"));  // present, but not a function
    EXPECT_FALSE(lua::CallMethod(L, -1, "OnUpdate"));
    lua_pop(L, 1);
    // An __index function is never run from native code.
    lua_getglobal(L, "guarded");
    EXPECT_FALSE(lua::CallMethod(L, -1, "OnUpdate"));
    lua_pop(L, 1);
    lua_pushnil(L);
    EXPECT_FALSE(lua::PushMethod(L, -1, "OnUpdate"));
    lua_pop(L, 1);
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(lua_tointeger(L, 1), 42);
    lua_pop(L, 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(LuaMgrTest, CallFunctionKeepsTheStackBalanced) {
    ASSERT_TRUE(
        mgr.DoString(u"function Ok(a, b) return a + b end\n"
                     u"function Fails(a) error('bad ' .. a) end\n"
                     u"function Nested() Fails('inner'); done = true end\n"));
    struct Case {
        const char* function;
        bool ok;
    };
    for (const Case& c : {Case{"Ok", true}, Case{"Fails", false}, Case{"Nested", false}}) {
        lua_pushstring(L, "below");
        lua_getglobal(L, c.function);
        lua_pushinteger(L, 1);
        lua_pushinteger(L, 2);
        EXPECT_EQ(lua::CallFunction(L, 2), c.ok) << c.function;
        ASSERT_EQ(lua_gettop(L), 1) << c.function;
        EXPECT_STREQ(lua_tostring(L, 1), "below");
        lua_pop(L, 1);
    }
    EXPECT_TRUE(IsNil("done"));  // an error stops the script at that point
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("bad 1"), std::string::npos) << errors[0];
}

TEST_F(LuaMgrTest, ErrorsCarryFileAndLine) {
    files[u"\\script\\broken.lua"] = "x = 1\n#define A 2\n\nfunction (\n";
    files[u"\\script\\raises.lua"] = "#ifdef NOTHING\n\n#endif\nerror('boom')\n";
    EXPECT_FALSE(mgr.DoFile(u"broken.lua"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\\input\\script\\broken.lua:4:"), std::string::npos) << errors[0];
    EXPECT_TRUE(IsNil("x"));  // nothing ran

    EXPECT_FALSE(mgr.DoFile(u"raises.lua"));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[1].find("raises.lua:4: boom"), std::string::npos) << errors[1];

    EXPECT_FALSE(mgr.DoString(u"y = 1\nz = = 2"));
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[2].find(":2:"), std::string::npos) << errors[2];
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaMgrTest, FailedPreprocessingRunsNothing) {
    // Script text whose preprocessing fails runs as an empty chunk; a file fails.
    EXPECT_TRUE(mgr.DoString(u"ran = true\n#error \"stop\"\n"));
    EXPECT_TRUE(IsNil("ran"));
    files[u"\\script\\stops.lua"] = "ran = true\n#error \"stop\"\n";
    EXPECT_FALSE(mgr.DoFile(u"stops.lua"));
    EXPECT_TRUE(IsNil("ran"));
    EXPECT_FALSE(mgr.DoFile(u"missing.lua"));
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaMgrTest, MacrosLastOneRunSystemMacrosAlways) {
    files[u"\\script\\one.lua"] = "#define LOCAL_ONLY 1\nfirst = LOCAL_ONLY\n";
    files[u"\\script\\two.lua"] =
        "#ifdef LOCAL_ONLY\nsecond = 'leaked'\n#else\nsecond = 'clean'\n#endif\n"
        "#ifdef _clEnd\nsystem = true\n#endif\n";
    ASSERT_TRUE(mgr.DoFile(u"one.lua"));
    ASSERT_TRUE(mgr.DoFile(u"two.lua"));
    std::string second;
    ASSERT_TRUE(Global("second", second));
    EXPECT_EQ(second, "clean");
    lua_getglobal(L, "system");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);
}

int Writer(lua_State*, const void* p, size_t size, void* ud) {
    static_cast<std::string*>(ud)->append(static_cast<const char*>(p), size);
    return 0;
}

TEST_F(LuaMgrTest, PrecompiledChunkIsRefused) {
    ASSERT_EQ(luaL_loadstring(L, "pwned = true"), 0);
    std::string bytecode;
    ASSERT_EQ(lua_dump(L, Writer, &bytecode), 0);
    lua_pop(L, 1);
    ASSERT_EQ(bytecode.substr(0, 4), "\x1bLua");

    EXPECT_FALSE(lua::LoadChunk(L, bytecode, "=dumped"));
    EXPECT_EQ(lua_gettop(L), 0);
    files[u"\\script\\dumped.lua"] = bytecode;
    EXPECT_FALSE(mgr.DoFile(u"dumped.lua"));
    EXPECT_FALSE(mgr.DoString(u"\x1bLua"));
    EXPECT_TRUE(IsNil("pwned"));
    EXPECT_EQ(lua_gettop(L), 0);
}

}  // namespace

#include "engine/files/FileManager.h"
#include "engine/files/FileTestSupport.h"
#include "engine/files/LooseFiles.h"

namespace {

TEST(LuaMgrFiles, ScriptsAndIncludesComeFromTheFileManager) {
    filetest::TempFolder folder;
    filetest::WriteFileBytes(folder.Path() / "input/Script/UI/Defs.lua", "#define TITLE 'menu'\n");
    filetest::WriteFileBytes(folder.Path() / "input/Script/UI/Menu.lua",
                             "#include \"ui/defs.lua\"\ntitle = TITLE\n");
    ScriptPreprocessor::ResetSystemMacrosForTesting();
    {
        FileManager files;
        ASSERT_TRUE(
            files.AddSource(new FSLooseFiles(NarrowToWide(folder.Path().string() + "/input/"), u"input")));
        LuaMgr2 mgr;
        ASSERT_TRUE(mgr.Init());
        ASSERT_TRUE(mgr.DoFile(u"ui/menu.lua"));
        lua_getglobal(mgr.GetState(), "title");
        EXPECT_STREQ(lua_tostring(mgr.GetState(), -1), "menu");
        lua_pop(mgr.GetState(), 1);
        EXPECT_FALSE(mgr.DoFile(u"ui/none.lua"));
    }
    // Without a file manager there is nothing to read.
    LuaMgr2 mgr;
    ASSERT_TRUE(mgr.Init());
    EXPECT_FALSE(mgr.DoFile(u"ui/menu.lua"));
    ScriptPreprocessor::ResetSystemMacrosForTesting();
}

}  // namespace
