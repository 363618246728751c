#include "gui/platform/UrlOpener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/base/DebugLog.h"
#include "platform/win32/DebugOutput.h"

namespace korvanth::gui::test {

namespace {

// Records what reaches the opener and the debug output while it lives.
class WebPageOpening : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousSink = platform::win32::SetDebugSink([this](const std::string& text) { log += text; });
        m_previousOpener = SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return openerAnswer;
        });
    }
    void TearDown() override
    {
        SetUrlOpener(m_previousOpener);
        platform::win32::SetDebugSink(m_previousSink);
    }

    std::vector<std::string> opened;
    std::string log;
    bool openerAnswer = true;

private:
    platform::win32::DebugSink m_previousSink;
    UrlOpenerFunction m_previousOpener;
};

} // namespace

TEST_F(WebPageOpening, OnlyWebAddressesWithAHostReachTheBrowser)
{
    struct Case {
        std::string url;
        bool opens;
    } cases[] = {
        {"https://www.example.org/help/index.html", true},
        {"http://example.org", true},
        {"HTTP://Example.org/Download?v=1.0.4#top", true},
        {"http://user@example.org:8080/", true},
        {"http://[::1]:8080/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},
        {"http://", false},
        {"https:///path", false},
        {"http://:80/", false},
        {"http://user@/", false},
        {"", false},
        {"http://example.org/a b", false},
        {"http://example.org/\n--evil", false},
        {"http://example.org/\t", false},
        {"ftp://example.org/file", false},
        {" http://example.org", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        opened.clear();
        log.clear();
        EXPECT_EQ(IsOpenableWebAddress(c.url), c.opens);
        EXPECT_EQ(OpenWebPage(c.url), c.opens);
        if (c.opens) {
            EXPECT_EQ(opened, std::vector<std::string>{c.url});
            EXPECT_EQ(log, "");
        } else {
            EXPECT_TRUE(opened.empty());
            EXPECT_EQ(log.rfind("OpenWebPage: refused address \"", 0), 0u) << log;
            EXPECT_EQ(log.find('\n'), log.size() - 1) << "one line, the address's own line breaks shown as '?'";
        }
    }
}

TEST_F(WebPageOpening, AFailingBrowserIsLogged)
{
    openerAnswer = false;
    EXPECT_FALSE(OpenWebPage("https://example.org/"));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(log, "OpenWebPage: cannot open \"https://example.org/\"\n");
}

} // namespace korvanth::gui::test
