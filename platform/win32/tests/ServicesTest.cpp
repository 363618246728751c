/*
 * Tests the debug output, the file version text, the clock and the credential stores.
 * CapturedDebugOutput swaps in a sink that collects texts and puts the previous sink back when it
 * ends. DebugOutputSetting sets or unsets the environment variable and has the default output
 * rechosen. StderrOf records what reaches stderr while a call runs, so the tests can check that
 * nothing else leaked there. Some tests leave the environment and the process credential store
 * changed after they finish.
 */
#include "platform/paths/Paths.h"
#include "platform/paths/tests/support/TempFolder.h"
#include "platform/win32/Clock.h"
#include "platform/win32/CredentialStore.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/FileVersion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

namespace paths = platform::paths;
namespace win32 = platform::win32;

namespace {

// Collects what reaches the debugger output while it lives.
class CapturedDebugOutput {
public:
    // SetDebugSink returns the sink it replaces; the destructor puts back exactly that one, so
    // captures can nest.
    CapturedDebugOutput()
        : m_previous(win32::SetDebugSink([this](const std::string& text) { m_text += text; }))
    {
    }
    ~CapturedDebugOutput() { win32::SetDebugSink(m_previous); }
    const std::string& Text() const { return m_text; }

private:
    // Every text the sink received, joined in call order with no separator added.
    std::string m_text;
    win32::DebugSink m_previous;
};

} // namespace

// Sets KORVANTH_DEBUG_OUTPUT (unset for null) while it lives and has the
// default output chosen from it; the setting and the default it found come
// back at the end.
class DebugOutputSetting {
public:
    // The old value is read before Apply changes it; an unset variable leaves m_old empty, so the
    // destructor unsets it again instead of setting it to an empty string.
    explicit DebugOutputSetting(const char* value)
    {
        const char* old = std::getenv("KORVANTH_DEBUG_OUTPUT");
        if (old != nullptr)
            m_old = old;
        Apply(value);
    }
    ~DebugOutputSetting() { Apply(m_old ? m_old->c_str() : nullptr); }

private:
    static void Apply(const char* value)
    {
        if (value == nullptr)
            ::unsetenv("KORVANTH_DEBUG_OUTPUT");
        else
            ::setenv("KORVANTH_DEBUG_OUTPUT", value, 1);
        // Passing an empty sink is what has the default rechosen, so this must come after the
        // variable is changed.
        win32::SetDebugSink({});
    }
    std::optional<std::string> m_old;
};

// Returns only what is written to stderr while action runs, including from destructors that run
// inside it.
std::string StderrOf(const std::function<void()>& action)
{
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
}

TEST(DebugOutput, CapturingSinkGetsTheTextsAndTheDefaultOutputReturns)
{
    DebugOutputSetting setting("stderr");
    {
        CapturedDebugOutput captured;
        EXPECT_TRUE(win32::IsDebugOutputListening());
        EXPECT_EQ(StderrOf([] {
                      win32::OutputDebugString("first line\n");
                      win32::OutputDebugString("second");
                  }),
                  "");
        // Texts are joined exactly as given: no newline is added after "second".
        EXPECT_EQ(captured.Text(), "first line\nsecond");
    }
    EXPECT_TRUE(win32::IsDebugOutputListening());
    EXPECT_EQ(StderrOf([] { win32::OutputDebugString("to stderr\n"); }), "to stderr\n");
}

// Tries each kind of value in turn: unset, empty, a file path, the same path again, and a path
// inside a missing folder.
TEST(DebugOutput, GoesNowhereUnlessTheSettingNamesStderrOrAFile)
{
    paths::test::TempFolder folder("korvanth-debug");
    const std::string file = folder.Native() + "/debug output.txt";
    const std::string unopenable = folder.Native() + "/missing/debug.txt";
    {
        DebugOutputSetting setting(nullptr);
        // Callers may skip building their texts.
        EXPECT_FALSE(win32::IsDebugOutputListening());
        EXPECT_EQ(StderrOf([] { win32::OutputDebugString("[fatal error  col:7 line:1 ]\n"); }), "");
    }
    {
        DebugOutputSetting setting("");
        EXPECT_FALSE(win32::IsDebugOutputListening());
        EXPECT_EQ(StderrOf([] { win32::OutputDebugString("quiet\n"); }), "");
    }
    {
        DebugOutputSetting setting(file.c_str());
        EXPECT_TRUE(win32::IsDebugOutputListening());
        EXPECT_EQ(StderrOf([] {
                      win32::OutputDebugString("one\n");
                      win32::OutputDebugString("two\n");
                  }),
                  "");
        // Written as it comes, not only when the file is closed.
        EXPECT_EQ(paths::ReadFile(paths::ToInternal(file)), "one\ntwo\n");
    }
    {
        // A later run appends.
        DebugOutputSetting setting(file.c_str());
        win32::OutputDebugString("three\n");
    }
    // The second setting's write follows the first's, so reopening the file does not truncate it.
    EXPECT_EQ(paths::ReadFile(paths::ToInternal(file)), "one\ntwo\nthree\n");

    // A file that cannot be opened is said once; the output is then off.
    std::string said;
    {
        // The setting lives inside the lambda, so what it writes while choosing or using the
        // default, and its restore, all land in the capture.
        said = StderrOf([&] {
            DebugOutputSetting setting(unopenable.c_str());
            EXPECT_FALSE(win32::IsDebugOutputListening());
            win32::OutputDebugString("lost\n");
            win32::OutputDebugString("lost\n");
        });
    }
    // Two writes give one message: the failure carries the ENOENT text, and the texts themselves
    // are dropped.
    EXPECT_EQ(said, "KORVANTH_DEBUG_OUTPUT: cannot append to \"" + unopenable +
                        "\": No such file or directory; debug output is off\n");
}

TEST(FileVersion, CompiledInTextAndTestReplacement)
{
    EXPECT_EQ(win32::GetFileVersionText(), "0, 1, 0, 3");
    win32::SetFileVersionTextForTest(std::nullopt);
    EXPECT_EQ(win32::GetFileVersionText(), std::nullopt);
    win32::SetFileVersionTextForTest("2, 3, 4, 5");
    EXPECT_EQ(win32::GetFileVersionText(), "2, 3, 4, 5");
    win32::ResetFileVersionText();
    EXPECT_EQ(win32::GetFileVersionText(), "0, 1, 0, 3");
}

// QueryPerformanceFrequency gives 1000000000 ticks per second, so 30 ms of sleep must show as at
// least 30 × 1000000 = 30000000 ticks.
TEST(Clock, CountsFromTheFirstCallOfTheProcess)
{
    const std::uint32_t start = win32::TimeGetTime();
    EXPECT_LT(start, 1000u);  // not the time since boot
    const std::int64_t ticks = win32::QueryPerformanceCounter();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_GE(win32::TimeGetTime() - start, 30u);
    EXPECT_GE(win32::QueryPerformanceCounter() - ticks, 30 * 1000000LL);
    EXPECT_EQ(win32::QueryPerformanceFrequency(), 1000000000LL);
}

TEST(CredentialStore, MemoryStoreKeepsWholeValuesForTheSession)
{
    std::unique_ptr<win32::CredentialStore> store = win32::MakeMemoryCredentialStore();
    EXPECT_EQ(store->Lookup("zizuzad"), std::nullopt);
    const std::string longValue(300, 'p');
    // False means the value is kept for this run only; 300 bytes checks that nothing is cut short.
    EXPECT_FALSE(store->Store("zizuzad", longValue));  // session only
    EXPECT_EQ(store->Lookup("zizuzad"), longValue);
    store->Store("zizuzad", "changed");
    EXPECT_EQ(store->Lookup("zizuzad"), "changed");
    EXPECT_EQ(store->Lookup("other"), std::nullopt);
}

TEST(CredentialStore, ProcessStoreCanBeReplaced)
{
    win32::SetCredentialStore(win32::MakeMemoryCredentialStore());
    win32::GetCredentialStore().Store("zizuzad", "secret");
    EXPECT_EQ(win32::GetCredentialStore().Lookup("zizuzad"), "secret");
    win32::SetCredentialStore(win32::MakeMemoryCredentialStore());
    EXPECT_EQ(win32::GetCredentialStore().Lookup("zizuzad"), std::nullopt);
}

TEST(CredentialStore, WithoutSessionBusSystemStoreFallsBackAtOnceAndNeverLogsTheValue)
{
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("XDG_RUNTIME_DIR");
    CapturedDebugOutput captured;
    std::unique_ptr<win32::CredentialStore> store = win32::MakeSystemCredentialStore();
    const std::string password = "pw-" + std::string(200, 'Q') + "-end";

    EXPECT_EQ(store->Lookup("zizuzad"), std::nullopt);
    EXPECT_FALSE(store->Store("zizuzad", password));
    EXPECT_EQ(store->Lookup("zizuzad"), password);

    EXPECT_NE(captured.Text().find("session only"), std::string::npos) << captured.Text();
    // Without a bus the secret store is never asked, so no D-Bus time-out can
    // be waited for (a failed call would have said so).
    EXPECT_EQ(captured.Text().find("did not answer"), std::string::npos) << captured.Text();
    // The value must never reach the debug text; its "pw-" prefix makes any leak findable.
    EXPECT_EQ(captured.Text().find("pw-"), std::string::npos);
}

// The bus address names a socket that cannot exist, so connecting fails and the store falls back
// to memory.
TEST(CredentialStore, UnreachableSessionBusFallsBackQuickly)
{
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/korvanth-bus", 1);
    CapturedDebugOutput captured;
    std::unique_ptr<win32::CredentialStore> store = win32::MakeSystemCredentialStore();

    EXPECT_FALSE(store->Store("zizuzad", "pw-secret"));
    EXPECT_EQ(store->Lookup("zizuzad"), "pw-secret");
    EXPECT_EQ(store->Lookup("other"), std::nullopt);

    EXPECT_NE(captured.Text().find("did not answer"), std::string::npos) << captured.Text();
    // The store gave up on the failed connection itself, not on our time-out,
    // and was asked only once: later calls go straight to memory.
    EXPECT_EQ(captured.Text().find("ancel"), std::string::npos) << captured.Text();
    // find equal to rfind means the message occurs just once, given the check above found it.
    EXPECT_EQ(captured.Text().find("did not answer"), captured.Text().rfind("did not answer")) << captured.Text();
    EXPECT_EQ(captured.Text().find("pw-"), std::string::npos) << captured.Text();
}
