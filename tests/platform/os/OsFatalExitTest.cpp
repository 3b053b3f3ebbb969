#include "platform/os/FatalHandlers.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace os = platform::os;

// Not in the unnamed namespace, so the optimiser cannot treat the hierarchy as closed.
namespace zelv_os_proc_test {
struct PureBase;
void CallHookOf(PureBase* object);

struct PureBase {
    // During PureBase's constructor the object is a PureBase, whose Hook is pure.
    PureBase() { CallHookOf(this); }
    virtual ~PureBase() = default;
    virtual void Hook() = 0;
};

// Outside any unnamed namespace and called without inlining: with a class hierarchy that it can
// see whole, or with the constructor's call in view, the optimiser drops the pure call.
__attribute__((noinline, noipa)) void CallHookOf(PureBase* object) { object->Hook(); }

struct PureDerived : PureBase {
    void Hook() override {}
};

// Faults at its first store, so the faulting instruction lies within its first bytes.
__attribute__((noinline, noipa)) void StoreInto(volatile int* page) { *page = 1; }

}  // namespace zelv_os_proc_test

using zelv_os_proc_test::PureDerived;

namespace {

// Death-test children that die by a signal must not leave core files behind.
void NoCoreDump() {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

void MakePureCall() { PureDerived d; }

void WriteSignalNumber(int sig) {
    char text[] = "fatal signal handler: 00\n";
    text[22] = static_cast<char>('0' + sig / 10);
    text[23] = static_cast<char>('0' + sig % 10);
    [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, text, sizeof(text) - 1);
}

}  // namespace

TEST(OsFatalExitDeathTest, ExitCodesAsTheParentSeesThem) {
    EXPECT_EQ(os::kExitOutOfMemory & 0xFF, 0x4D);
    EXPECT_EQ(os::kExitPureCall & 0xFF, 0x45);
    EXPECT_EQ(os::kExitAbort & 0xFF, 0x54);
}

TEST(OsFatalExitDeathTest, OutOfMemoryEndsWithItsCodeAndNoMessage) {
    // Sanitizer builds answer a failed operator new themselves, so the installed handler is
    // called directly, as operator new would.
    EXPECT_EXIT(
        {
            os::InstallOutOfMemoryHandler();
            std::new_handler handler = std::get_new_handler();
            if (handler == nullptr) {
                std::exit(1);
            }
            handler();
            std::exit(2);
        },
        ::testing::ExitedWithCode(0x4D), "^$");
}

TEST(OsFatalExitDeathTest, PureVirtualCallEndsWithItsCode) {
    EXPECT_EXIT(
        {
            os::InstallPureCallHandler();
            MakePureCall();
            std::exit(2);
        },
        ::testing::ExitedWithCode(0x45), "^$");
}

TEST(OsFatalExitDeathTest, PureVirtualCallWithoutHandlerTerminates) {
    EXPECT_EQ(os::GetPureCallHandler(), nullptr);
    EXPECT_DEATH(
        {
            NoCoreDump();
            MakePureCall();
        },
        "pure virtual method called");
}

TEST(OsFatalExitDeathTest, AbortEndsWithItsCode) {
    EXPECT_EXIT(
        {
            os::InstallAbortHandler();
            std::abort();
        },
        ::testing::ExitedWithCode(0x54), "^$");
}

TEST(OsFatalExitDeathTest, FatalSignalsRunTheHandlerThenTheDefaultAction) {
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) {
        char expected[64];
        std::snprintf(expected, sizeof(expected), "fatal signal handler: %02d", sig);
        EXPECT_EXIT(
            {
                NoCoreDump();
                if (!os::InstallFatalSignalHandler(&WriteSignalNumber)) {
                    std::exit(1);
                }
                raise(sig);
                std::exit(2);
            },
            ::testing::KilledBySignal(sig), expected)
            << strsignal(sig);
    }
}

TEST(OsFatalExitDeathTest, RealFaultReachesTheHandlerOnce) {
    EXPECT_EXIT(
        {
            NoCoreDump();
            os::InstallFatalSignalHandler(&WriteSignalNumber);
            void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (page == MAP_FAILED) {
                std::exit(1);
            }
            // The fault comes back on return from the handler and then takes the default action,
            // with the handler already removed.
            *static_cast<volatile int*>(page) = 1;
            std::exit(2);
        },
        ::testing::KilledBySignal(SIGSEGV), "\\]\nfatal signal handler: 11\n$");
}

// A fault on a thread other than the installing one: standard error gets the signal and the
// faulting address, then that thread's stack with the faulting instruction among its frames, and
// only then what the handler writes.
TEST(OsFatalExit, AFaultLeavesTheFaultingThreadsStackOnStandardError) {
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        NoCoreDump();
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        os::InstallFatalSignalHandler(&WriteSignalNumber);
        std::thread([page] { zelv_os_proc_test::StoreInto(static_cast<volatile int*>(page)); }).join();
        _exit(2);
    }
    close(fds[1]);
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{fds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, int(left.count())) <= 0) break;
        char buffer[4096];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, size_t(got));
    }
    close(fds[0]);
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 500 && !ended; ++i) {
        ended = waitpid(child, &status, WNOHANG) == child;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    ASSERT_TRUE(ended) << "the crashing child was still up 35 s on; its standard error:\n" << text;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << "status " << status;

    char fault[64];
    std::snprintf(fault, sizeof fault, "SIGSEGV at %p; ", page);
    const size_t head = text.find(fault);
    ASSERT_NE(head, std::string::npos) << text;
    const size_t handler = text.find("fatal signal handler: 11\n");
    ASSERT_NE(handler, std::string::npos) << text;
    const auto at = reinterpret_cast<uintptr_t>(&zelv_os_proc_test::StoreInto);
    bool faultingFrame = false;
    size_t frames = 0;
    // Each frame line ends in " [0x<address>]".
    for (size_t open = text.find("[0x", head); open < handler; open = text.find("[0x", open + 1)) {
        const uintptr_t address = std::stoull(text.substr(open + 3, 16), nullptr, 16);
        faultingFrame = faultingFrame || (address >= at && address < at + 256);
        ++frames;
    }
    EXPECT_TRUE(faultingFrame) << "no frame in the faulting function (at " << (void*)at << "):\n" << text;
    EXPECT_GE(frames, 3u) << text;
}
