/*
 * Tests DebugLog by swapping the platform's debug sink for one that records each text handed over,
 * then putting the previous sink back. The cases check that only a flush sends text, that a flush
 * sends at most 4,096 characters and drops the rest, and that separate DebugLog objects reach the
 * same sink.
 */
#include "client/base/DebugLog.h"
#include "platform/win32/DebugOutput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvanth::client::test {

namespace win32 = platform::win32;

namespace {

class DebugLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetDebugSink returns the sink it replaces; it is kept so TearDown can restore it.
        m_previous = win32::SetDebugSink([this](const std::string& text) { m_sent.push_back(text); });
    }
    void TearDown() override { win32::SetDebugSink(m_previous); }

    std::vector<std::string> m_sent;  // one entry per text handed to the debugger output
    win32::DebugSink m_previous;
};

} // namespace

TEST_F(DebugLogTest, EachFlushSendsThePendingTextOnce)
{
    DebugLog& log = DebugLog::Instance();
    // The '\n' alone sends nothing; std::flush sends the pending line, newline included, as a
    // single entry.
    log << "High performance counter frequency is : " << 1000000000LL << '\n' << std::flush;
    log << "Loading Avatar: " << "x.tnx" << std::endl;
    // With nothing pending, sync returns early, so no empty entry is recorded.
    log.flush();  // nothing pending: nothing sent

    const std::vector<std::string> expected = {"High performance counter frequency is : 1000000000\n",
                                               "Loading Avatar: x.tnx\n"};
    EXPECT_EQ(m_sent, expected);
}

TEST_F(DebugLogTest, FlushSendsAtMost4096CharactersAndEmptiesThePendingText)
{
    DebugLog& log = DebugLog::Instance();
    // With 5,000 characters pending, the flush sends the 4,096 'a's and clears the 904 'b's, so
    // "next" arrives alone.
    log << std::string(4096, 'a') << std::string(904, 'b') << std::flush;
    log << "next" << std::endl;

    ASSERT_EQ(m_sent.size(), 2u);
    EXPECT_EQ(m_sent[0], std::string(4096, 'a'));
    EXPECT_EQ(m_sent[1], "next\n");
}

TEST_F(DebugLogTest, LocalLogsWriteToTheSameSink)
{
    {
        DebugLog local;
        // std::endl flushes before the local log is destroyed, so its line is sent ahead of
        // "shared".
        local << "Error: " << 42 << std::endl;
    }
    DebugLog::Instance() << "shared" << std::endl;
    const std::vector<std::string> expected = {"Error: 42\n", "shared\n"};
    EXPECT_EQ(m_sent, expected);
}

} // namespace korvanth::client::test
