#include "platform/os/SingleInstanceLock.h"

#include "OsTestEnv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace os = platform::os;

namespace {

// Each test gets a runtime folder of its own, so parallel test processes never share a lock.
class OsSingleInstance : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zelv_os_run_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        runtime = tmpl;
        env.Set("XDG_RUNTIME_DIR", runtime.c_str());
        name = "Zelvar_Test Game_Singleton";
    }
    void TearDown() override { std::filesystem::remove_all(runtime); }

    zelv_os_proc_test::ScopedEnv env;
    std::string runtime;
    std::string name;
};

// Runs body in a forked child and returns its exit status (or -1 when it did not exit).
template <typename Body>
int RunChild(Body body) {
    const pid_t pid = fork();
    if (pid == 0) {
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

}  // namespace

TEST_F(OsSingleInstance, FilesLiveInTheRuntimeFolder) {
    EXPECT_EQ(os::SingleInstanceLock::LockFilePath(name), runtime + "/" + name + ".lock");
    EXPECT_EQ(os::SingleInstanceLock::SocketPath(name), runtime + "/" + name + ".sock");
    // A separator in the title cannot move the files elsewhere.
    EXPECT_EQ(os::SingleInstanceLock::LockFilePath("Zelvar_a/../b_Singleton"),
              runtime + "/Zelvar_a_.._b_Singleton.lock");
}

TEST_F(OsSingleInstance, WithoutRuntimeFolderTmpWithUserId) {
    env.Set("XDG_RUNTIME_DIR", nullptr);
    const std::string uid = std::to_string(getuid());
    EXPECT_EQ(os::SingleInstanceLock::LockFilePath(name), "/tmp/" + name + "-" + uid + ".lock");
    env.Set("XDG_RUNTIME_DIR", "relative/run");
    EXPECT_EQ(os::SingleInstanceLock::LockFilePath(name), "/tmp/" + name + "-" + uid + ".lock");
}

TEST_F(OsSingleInstance, SecondLockInOneProcessIsRefusedAndRaisesTheFirst) {
    os::SingleInstanceLock first;
    ASSERT_TRUE(first.Acquire(name));
    EXPECT_TRUE(first.IsHeld());
    EXPECT_FALSE(first.HeldElsewhere());
    EXPECT_FALSE(first.PollRaiseRequest());

    {
        os::SingleInstanceLock second;
        EXPECT_FALSE(second.Acquire(name));
        EXPECT_FALSE(second.IsHeld());
        EXPECT_TRUE(second.HeldElsewhere());
        EXPECT_TRUE(second.SignalFirstInstance());
        EXPECT_TRUE(second.SignalFirstInstance());
    }
    // Both requests are taken at once; the next poll finds nothing.
    EXPECT_TRUE(first.PollRaiseRequest());
    EXPECT_FALSE(first.PollRaiseRequest());
    // The refused object's destruction did not disturb the holder.
    EXPECT_TRUE(first.IsHeld());

    // Another name is another lock.
    os::SingleInstanceLock other;
    EXPECT_TRUE(other.Acquire("Zelvar_Other_Singleton"));
}

TEST_F(OsSingleInstance, ReleaseLetsTheNextStartHoldIt) {
    auto first = std::make_unique<os::SingleInstanceLock>();
    ASSERT_TRUE(first->Acquire(name));
    first.reset();
    EXPECT_FALSE(std::filesystem::exists(os::SingleInstanceLock::SocketPath(name)));

    os::SingleInstanceLock next;
    ASSERT_TRUE(next.Acquire(name));
    next.Release();
    EXPECT_FALSE(next.IsHeld());
    ASSERT_TRUE(next.Acquire(name));
}

TEST_F(OsSingleInstance, HolderThatDiedLeavesNothingInTheWay) {
    // The child takes the lock and ends without releasing it: its socket file stays behind.
    const int crashed = RunChild([&] {
        static os::SingleInstanceLock lock;  // never destroyed: _exit follows
        return lock.Acquire(name) ? 0 : 1;
    });
    ASSERT_EQ(crashed, 0);
    EXPECT_TRUE(std::filesystem::exists(os::SingleInstanceLock::SocketPath(name)));

    os::SingleInstanceLock next;
    ASSERT_TRUE(next.Acquire(name));
    EXPECT_FALSE(next.PollRaiseRequest());
    const int second = RunChild([&] {
        os::SingleInstanceLock child;
        return (!child.Acquire(name) && child.HeldElsewhere() && child.SignalFirstInstance()) ? 0 : 1;
    });
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(next.PollRaiseRequest());
}

TEST_F(OsSingleInstance, ForkedSecondStartAsksTheFirstToRaise) {
    os::SingleInstanceLock first;
    ASSERT_TRUE(first.Acquire(name));

    const int second = RunChild([&] {
        os::SingleInstanceLock lock;
        if (lock.Acquire(name)) {
            return 1;
        }
        if (!lock.HeldElsewhere()) {
            return 2;
        }
        return lock.SignalFirstInstance() ? 0 : 3;
    });
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(first.PollRaiseRequest());

    // Once the first is gone, a new start is first again (and has no request waiting).
    first.Release();
    const int third = RunChild([&] {
        os::SingleInstanceLock lock;
        if (!lock.Acquire(name)) {
            return 1;
        }
        return lock.PollRaiseRequest() ? 2 : 0;
    });
    EXPECT_EQ(third, 0);
}

TEST_F(OsSingleInstance, LongTitleStillGetsASocket) {
    const std::string longName = "Zelvar_" + std::string(150, 'x') + "_Singleton";
    const std::string sock = os::SingleInstanceLock::SocketPath(longName);
    EXPECT_LT(sock.size(), 108u);
    EXPECT_EQ(sock.rfind(runtime + "/Zelvar_", 0), 0u);
    os::SingleInstanceLock first, second;
    ASSERT_TRUE(first.Acquire(longName));
    EXPECT_FALSE(second.Acquire(longName));
    EXPECT_TRUE(second.SignalFirstInstance());
    EXPECT_TRUE(first.PollRaiseRequest());
}

TEST_F(OsSingleInstance, SignalWithoutHolderFails) {
    os::SingleInstanceLock nobody;
    EXPECT_FALSE(nobody.SignalFirstInstance());  // no name yet
    ASSERT_TRUE(nobody.Acquire(name));
    nobody.Release();
    EXPECT_FALSE(nobody.SignalFirstInstance());
    EXPECT_FALSE(nobody.PollRaiseRequest());
}

TEST_F(OsSingleInstance, LockFileThatIsALinkIsRefused) {
    const std::string target = runtime + "/elsewhere";
    ASSERT_EQ(symlink(target.c_str(), os::SingleInstanceLock::LockFilePath(name).c_str()), 0);
    os::SingleInstanceLock lock;
    EXPECT_FALSE(lock.Acquire(name));
    EXPECT_FALSE(lock.HeldElsewhere());
    EXPECT_FALSE(std::filesystem::exists(target));
}
