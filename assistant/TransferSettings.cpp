#include "assistant/TransferSettings.h"

#include "client/base/Settings.h"
#include "platform/win32/PrivateProfile.h"

namespace mabrel {

TransferSettings TransferSettings::Load()
{
    const std::string path = Settings::Instance().GetPath();
    auto read = [&](const char* key, const std::string& fallback) {
        return platform::win32::GetPrivateProfileString("Transfer", key, fallback, path);
    };
    TransferSettings settings;
    settings.ftpHost = read("ftp_host", Settings::DefaultDavServer());
    settings.ftpUser = read("ftp_user", "webdav");
    settings.ftpPassword = read("ftp_password", "");
    settings.webHost = read("web_host", Settings::DefaultDavServer());
    return settings;
}

} // namespace mabrel
