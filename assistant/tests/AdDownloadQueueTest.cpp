#include "assistant/AdDownloadQueue.h"

#include "platform/paths/tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace korvanth::assistant::test {

namespace fs = std::filesystem;

// Pictures already in the cache need no network: each timer step finishes at
// most one job, and the answers come in the order the requests came.
TEST(AdDownloadQueueTest, OneAnswerPerStepInRequestOrder)
{
    platform::paths::test::TempFolder temp("korvanth-ad-queue");
    const fs::path folder = temp.Native();
    const fs::path old = fs::current_path();
    fs::current_path(folder);  // the one-line log goes here
    fs::create_directory(folder / "cache");
    for (const char* name : {"first.png", "second.png"})
        std::ofstream(folder / "cache" / name, std::ios::binary) << std::string(1025, 'p');

    {
        AdDownloadQueue queue("cache", "127.0.0.1:1");
        std::string answer;
        EXPECT_TRUE(queue.Process(answer)) << "an empty queue is no failure";
        EXPECT_EQ(answer, "");

        queue.Add("first.png", "board", "spring");
        queue.Add("second.png", "sign", "summer");
        ASSERT_EQ(queue.Size(), 2u);

        ASSERT_TRUE(queue.Process(answer));
        EXPECT_EQ(answer, "first.png,board,spring");
        EXPECT_EQ(queue.Size(), 1u) << "the second job waits for the next step";

        answer.clear();
        ASSERT_TRUE(queue.Process(answer));
        EXPECT_EQ(answer, "second.png,sign,summer");
        EXPECT_EQ(queue.Size(), 0u);

        answer.clear();
        EXPECT_TRUE(queue.Process(answer));
        EXPECT_EQ(answer, "");
    }
    std::ifstream log(folder / "debug.txt");
    std::string line;
    std::getline(log, line);
    EXPECT_EQ(line, "file second.png complete..");
    fs::current_path(old);
}

} // namespace korvanth::assistant::test
