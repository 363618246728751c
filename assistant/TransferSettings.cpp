/*
 * Builds TransferSettings by reading four keys from section "Transfer" of the file at the client
 * settings' path, using each key's fallback when it is absent.
 */
#include "assistant/TransferSettings.h"

#include "client/base/Settings.h"
#include "platform/win32/PrivateProfile.h"

namespace korvanth::assistant {

TransferSettings TransferSettings::Load()
{
    const std::string path = client::Settings::Instance().GetPath();
    auto read = [&](const char* key, const std::string& fallback) {
        return platform::win32::GetPrivateProfileString("Transfer", key, fallback, path);
    };
    TransferSettings settings;
    settings.ftpHost = read("ftp_host", client::Settings::DefaultDavServer());
    settings.ftpUser = read("ftp_user", "webdav");
    // An absent password stays empty because there is no built-in fallback value.
    settings.ftpPassword = read("ftp_password", "");
    settings.webHost = read("web_host", client::Settings::DefaultDavServer());
    return settings;
}

} // namespace korvanth::assistant
