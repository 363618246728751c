#pragma once
// File uploads and downloads on the operator's FTP account. Each runs to its
// end in the caller and opens and closes its own session and connection.

#include "assistant/TransferSettings.h"

#include <optional>
#include <string>

namespace korvanth::assistant {

// Uploads the local file under a unique remote name. On success returns the
// notification for the client, its file-name part replaced by that remote
// name (the name the buddy will fetch); nothing when the request is refused
// or the transfer fails (a debug line says why). A transfer that succeeds
// writes no debug line: the log keeps the ad jobs' latest line.
std::optional<std::string> FtpUpload(const TransferSettings& settings, const std::string& localPath,
                                     const std::string& notification);

// Downloads the remote file to the local path (which must end in that very
// name) and then deletes it on the server. False when refused or failed (a
// debug line says why).
bool FtpDownload(const TransferSettings& settings, const std::string& remoteName,
                 const std::string& localPath);

} // namespace korvanth::assistant
