// The transfer calls against the FTP and HTTP servers that
// with-transfer-servers.sh starts on 127.0.0.1.
#include "platform/wininet/WinInet.h"

#include "platform/paths/Paths.h"
#include "platform/paths/tests/support/FileBytes.h"
#include "platform/paths/tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace platform::wininet;
using platform::paths::test::PatternBytes;
using platform::paths::test::ReadAll;
using platform::paths::test::WriteAll;

namespace {

// Gives the empty string for an unset variable, so callers can test for absence with empty().
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

class WinInetServerTest : public ::testing::Test {
protected:
    // Every test is skipped unless the FTP host variable is set. The FTP root and the web folder
    // are the server-side folders, so tests can place files there and check what arrived without
    // going through the transfer calls.
    void SetUp() override
    {
        if (Env("KORVANTH_TEST_FTP_HOST").empty())
            GTEST_SKIP() << "needs with-transfer-servers.sh";
        m_ftpRoot = Env("KORVANTH_TEST_FTP_ROOT");
        m_webRoot = fs::path(Env("KORVANTH_TEST_WEB_ROOT")) / "dav" / "ads";
        m_internet = InternetOpen("Microsoft Internet Explorer");
        ASSERT_TRUE(m_internet);
    }
    // Always passes 21 as the default port; a ":port" carried in the host variable still overrides
    // it. The password is a parameter so the wrong-password test shares this path.
    FtpConnectionPtr Connect(const std::string& password)
    {
        return InternetConnect(*m_internet, Env("KORVANTH_TEST_FTP_HOST"), 21,
                               Env("KORVANTH_TEST_FTP_USER"), password);
    }

    // Reads a whole answer the way the ad downloads do: one piece per call.
    bool ReadBody(UrlHandle& handle, std::string& body)
    {
        // The guard caps the loop at 100000 rounds, so a handle that never reports the end makes
        // the read fail instead of hanging the test.
        for (int guard = 0; guard < 100000; ++guard) {
            size_t available = 0;
            if (!InternetQueryDataAvailable(handle, &available))
                return false;
            // The buffer is sized to what was reported ready; the read may take fewer bytes, so
            // only the first `read` of them are appended.
            std::string chunk(available, '\0');
            size_t read = 0;
            if (!InternetReadFile(handle, chunk.data(), available, &read))
                return false;
            // A zero read after a successful query marks the end of the answer, and it is the only
            // way this loop returns true.
            if (read == 0)
                return true;
            body.append(chunk, 0, read);
        }
        return false;
    }

    // Only the name is escaped, so "x y.png" becomes "x%20y.png" while the fixed path keeps its
    // slashes.
    std::string Url(const std::string& name)
    {
        return "http://" + Env("KORVANTH_TEST_WEB_HOST") + "/dav/ads/" + EscapeUrlPart(name);
    }

    // Members are initialised in declaration order: m_temp must come before m_local, which takes
    // its native path.
    platform::paths::test::TempFolder m_temp{"korvanth-wininet"};
    fs::path m_local = m_temp.Native();
    fs::path m_ftpRoot;
    fs::path m_webRoot;
    std::unique_ptr<Internet> m_internet;
};

} // namespace

TEST_F(WinInetServerTest, UploadDownloadAndDeleteKeepEveryByte)
{
    auto ftp = Connect(Env("KORVANTH_TEST_FTP_PASSWORD"));
    ASSERT_TRUE(ftp) << GetLastError();
    // A 3-byte payload and a 100 KiB patterned one; each is checked on the server after the
    // upload, locally after a download over other contents, and by its absence after the delete.
    for (const std::string& bytes : {std::string("abc"), PatternBytes(100 * 1024, 12345)}) {
        SCOPED_TRACE(bytes.size());
        WriteAll(m_local / "up.bin", bytes);
        ASSERT_TRUE(FtpPutFile(*ftp, platform::paths::ToInternal((m_local / "up.bin").string()), "up.bin"));
        EXPECT_EQ(ReadAll(m_ftpRoot / "up.bin"), bytes);

        // The download replaces an existing local file.
        WriteAll(m_local / "down.bin", "old contents");
        ASSERT_TRUE(FtpGetFile(*ftp, "up.bin", platform::paths::ToInternal((m_local / "down.bin").string())));
        EXPECT_EQ(ReadAll(m_local / "down.bin"), bytes);

        ASSERT_TRUE(FtpDeleteFile(*ftp, "up.bin"));
        EXPECT_FALSE(fs::exists(m_ftpRoot / "up.bin"));
    }
}

// Only a regular file is uploaded: a folder, a device or a named pipe
// without a writer (which an open to read would wait for) is refused, and
// nothing reaches the server.
TEST_F(WinInetServerTest, UploadsOnlyARegularFile)
{
    auto ftp = Connect(Env("KORVANTH_TEST_FTP_PASSWORD"));
    ASSERT_TRUE(ftp);
    fs::create_directory(m_local / "folder");
    ASSERT_EQ(::mkfifo((m_local / "pipe").c_str(), 0644), 0);
    for (const fs::path& local : {m_local / "folder", fs::path("/dev/null"), m_local / "missing", m_local / "pipe"}) {
        SCOPED_TRACE(local.string());
        // Cleared before each call so the check below sees an error set by this call, not one left
        // from an earlier case.
        SetLastError(0);
        EXPECT_FALSE(FtpPutFile(*ftp, platform::paths::ToInternal(local.string()), "up.bin"));
        EXPECT_NE(GetLastError(), 0u);
        // The server root stays empty after every refused upload.
        EXPECT_TRUE(fs::is_empty(m_ftpRoot));
    }
}

TEST_F(WinInetServerTest, AFailedDownloadLeavesTheLocalFileAsItWasAndNoPartBehind)
{
    auto ftp = Connect(Env("KORVANTH_TEST_FTP_PASSWORD"));
    ASSERT_TRUE(ftp);
    WriteAll(m_local / "keep.bin", "precious");
    EXPECT_FALSE(FtpGetFile(*ftp, "missing.bin", platform::paths::ToInternal((m_local / "keep.bin").string())));
    EXPECT_NE(GetLastError(), 0u);
    EXPECT_EQ(ReadAll(m_local / "keep.bin"), "precious");
    // keep.bin is the only entry, so no temporary file was left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_local), fs::directory_iterator()), 1);
    // Deleting a file the server does not have fails as well.
    EXPECT_FALSE(FtpDeleteFile(*ftp, "missing.bin"));
}

// Any name a folder takes can be the target, up to the longest (255 bytes)
// and whatever characters it is made of: the temporary file written beside
// it has a name of bounded length.
TEST_F(WinInetServerTest, DownloadsIntoNamesAsLongAsTheFileSystemTakes)
{
    auto ftp = Connect(Env("KORVANTH_TEST_FTP_PASSWORD"));
    ASSERT_TRUE(ftp);
    std::string kana; // three bytes each
    // 85 three-byte characters make exactly 255 bytes.
    while (kana.size() < 255)
        kana += "\u3042";
    std::string mixed = "\u00e9"; // two bytes, then three-byte characters
    // 2 bytes plus 83 three-byte characters reach 251, and ".jpg" brings it to 255, so byte length
    // and character count differ.
    while (mixed.size() < 250)
        mixed += "\u3042";
    mixed += ".jpg";
    const struct {
        std::size_t bytes;
        std::string name;
    } cases[] = {
        {243, std::string(239, 'a') + ".bin"},
        {244, std::string(240, 'b') + ".bin"},
        {255, std::string(251, 'c') + ".bin"},
        {255, kana},
        {255, mixed},
    };
    unsigned seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each name's byte length is confirmed before use: 239+4 = 243, 240+4 = 244, 251+4 = 255.
        ASSERT_EQ(c.name.size(), c.bytes);
        // The seed changes both size and pattern per case, so bytes left from an earlier case
        // would not match.
        const std::string bytes = PatternBytes(64 * 1024 + seed, seed);
        ++seed;
        // The offered name is the name saved under.
        WriteAll(m_ftpRoot / c.name, bytes);
        const fs::path target = m_local / c.name;
        ASSERT_TRUE(FtpGetFile(*ftp, c.name, platform::paths::ToInternal(target.string()))) << GetLastError();
        EXPECT_EQ(ReadAll(target), bytes);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(m_local))
            left.push_back(entry.path().filename().string());
        // Only the target itself remains, so no temporary file was left behind.
        EXPECT_EQ(left, std::vector<std::string>{c.name}) << "only the file itself is in the folder";
        // Removing both copies keeps the next case's folder check at one entry.
        fs::remove(target);
        fs::remove(m_ftpRoot / c.name);
    }
}

TEST_F(WinInetServerTest, RefusesAWrongPasswordAndUnsafeRemoteNames)
{
    EXPECT_FALSE(Connect("wrong-password"));
    auto ftp = Connect(Env("KORVANTH_TEST_FTP_PASSWORD"));
    ASSERT_TRUE(ftp);
    WriteAll(m_local / "x.bin", "x");
    const std::string local = platform::paths::ToInternal((m_local / "x.bin").string());
    // Parent-folder, slash, bare "..", empty and CR LF with a following command: each must be
    // refused by all three calls.
    for (const char* name : {"../x.bin", "a/x.bin", "..", "", "x\r\nDELE y"}) {
        EXPECT_FALSE(FtpPutFile(*ftp, local, name)) << name;
        EXPECT_FALSE(FtpGetFile(*ftp, name, local)) << name;
        EXPECT_FALSE(FtpDeleteFile(*ftp, name)) << name;
    }
    // The refused downloads did not overwrite the local file, and the refused uploads left the
    // server root empty.
    EXPECT_EQ(ReadAll(m_local / "x.bin"), "x");
    EXPECT_TRUE(fs::is_empty(m_ftpRoot));
}

TEST_F(WinInetServerTest, HttpAnswersAreReadPieceByPieceWithTheirStatus)
{
    const std::string picture = PatternBytes(200 * 1024, 12345);
    WriteAll(m_webRoot / "pic.png", picture);
    WriteAll(m_webRoot / "x y.png", "spaced");

    auto handle = InternetOpenUrl(*m_internet, Url("pic.png"));
    ASSERT_TRUE(handle);
    EXPECT_EQ(HttpQueryStatusCode(*handle), 200);
    std::string body;
    ASSERT_TRUE(ReadBody(*handle, body));
    EXPECT_EQ(body, picture);

    // Assigning a new handle releases the previous one through its deleter.
    handle = InternetOpenUrl(*m_internet, Url("x y.png"));
    ASSERT_TRUE(handle);
    body.clear();
    ASSERT_TRUE(ReadBody(*handle, body));
    EXPECT_EQ(body, "spaced");

    // A 404 answer still gives a handle; only the status tells it apart.
    handle = InternetOpenUrl(*m_internet, Url("missing.png"));
    ASSERT_TRUE(handle);
    EXPECT_EQ(HttpQueryStatusCode(*handle), 404);
}

TEST_F(WinInetServerTest, ABrokenOffAnswerAndARefusedConnectionFail)
{
    // Opening succeeds because the answer starts; the read fails once the transfer breaks off,
    // with the error set.
    auto handle = InternetOpenUrl(*m_internet, Url("broken.png"));
    ASSERT_TRUE(handle);
    std::string body;
    EXPECT_FALSE(ReadBody(*handle, body));
    EXPECT_NE(GetLastError(), 0u);

    SetLastError(0);
    // Port 1 on loopback refuses the connection, so no handle is returned.
    EXPECT_FALSE(InternetOpenUrl(*m_internet, "http://127.0.0.1:1/dav/ads/x.png"));
    EXPECT_NE(GetLastError(), 0u);
}
