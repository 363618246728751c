#pragma once
// Where the assistant's transfers go: section "Transfer" of the shared
// settings file in the working folder (the client's program folder). Hosts
// may carry ":port". The FTP account's password is supplied by the
// installation; it is never written to any log.

#include <string>

namespace korvanth::assistant {

struct TransferSettings {
    std::string ftpHost;      // key "ftp_host", default the client's file server
    std::string ftpUser;      // key "ftp_user", default "webdav"
    std::string ftpPassword;  // key "ftp_password", no default
    std::string webHost;      // key "web_host", default the client's file server

    static TransferSettings Load();
};

} // namespace korvanth::assistant
