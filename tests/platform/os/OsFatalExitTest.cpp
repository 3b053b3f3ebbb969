#include "platform/os/FatalHandlers.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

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
        ::testing::KilledBySignal(SIGSEGV), "^fatal signal handler: 11\n$");
}
