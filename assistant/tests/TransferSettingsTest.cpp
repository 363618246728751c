#include "assistant/TransferSettings.h"

#include "platform/paths/tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace korvanth::assistant::test {

namespace fs = std::filesystem;

// The settings file is the client's, in the working folder; its path is
// fixed at first use, so this test moves to a fresh folder first.
TEST(TransferSettingsTest, ReadsSectionTransferWithDefaultsAndNoBuiltInPassword)
{
    platform::paths::test::TempFolder temp("korvanth-transfer-settings");
    const fs::path folder = temp.Native();
    const fs::path old = fs::current_path();
    fs::current_path(folder);

    auto settings = TransferSettings::Load();
    EXPECT_EQ(settings.ftpUser, "webdav");
    EXPECT_EQ(settings.ftpPassword, "");
    EXPECT_FALSE(settings.ftpHost.empty());
    EXPECT_FALSE(settings.webHost.empty());

    std::ofstream(folder / "korvanth.ini") << "[Chat]\nftp_password=wrong\n"
                                           << "[Transfer]\nftp_host=files.example:2121\n"
                                           << "ftp_user=uploader\nftp_password=secretpw\n"
                                           << "web_host=127.0.0.1:8080\n";
    settings = TransferSettings::Load();
    EXPECT_EQ(settings.ftpHost, "files.example:2121");
    EXPECT_EQ(settings.ftpUser, "uploader");
    EXPECT_EQ(settings.ftpPassword, "secretpw");
    EXPECT_EQ(settings.webHost, "127.0.0.1:8080");

    fs::current_path(old);
}

} // namespace korvanth::assistant::test
