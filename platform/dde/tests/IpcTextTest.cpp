#include "platform/dde/DdeLink.h"

#include <gtest/gtest.h>

using platform::dde::CopyIpcText;

TEST(IpcTextTest, CopiesExactlyTheReceivedBytesUpToTheTerminator)
{
    struct Case { std::string bytes; std::string text; };
    const Case cases[] = {
        {std::string("f.png,board,camp\0", 17), "f.png,board,camp"},
        {"no terminator", "no terminator"},                       // sender left it out
        {std::string("a\0b", 3), "a"},                            // stops at the first zero
        {"\xe4\xf6\xfc,\xff", "\xe4\xf6\xfc,\xff"},               // 8-bit bytes stay intact
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CopyIpcText(c.bytes.data(), c.bytes.size()), c.text);
    EXPECT_EQ(CopyIpcText(nullptr, 5), "");
    // Only the given size is read, even when the buffer goes on.
    const char longer[] = "abcdef";
    EXPECT_EQ(CopyIpcText(longer, 3), "abc");
}
