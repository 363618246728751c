/*
 * Carries out single FTP transfers for client requests. Each call checks its request before any
 * network work, then opens its own session and connection, which are released when it returns. An
 * upload sends the file under a randomly prefixed name and returns the notification rewritten with
 * that name; a download fetches the file and then deletes it on the server. Failures write a debug
 * line with the last error code.
 */
#include "assistant/FtpTransfers.h"

#include "assistant/AdDownloadQueue.h"
#include "assistant/AssistantLog.h"
#include "assistant/TransferNames.h"
#include "platform/paths/Paths.h"
#include "platform/paths/TextRules.h"
#include "platform/wininet/WinInet.h"

namespace korvanth::assistant {

namespace inet = platform::wininet;

namespace {

constexpr int FtpPort = 21;

inet::FtpConnectionPtr ConnectFtp(const TransferSettings& settings, inet::Internet& internet)
{
    // No connection is tried without a password.
    if (settings.ftpPassword.empty()) {
        WriteLogLine("FTP password not set (Transfer, ftp_password)");
        return nullptr;
    }
    return inet::InternetConnect(internet, settings.ftpHost, FtpPort, settings.ftpUser,
                                 settings.ftpPassword);
}

void LogError(const std::string& name)
{
    WriteLogLine("Error " + std::to_string(inet::GetLastError()) + " file " + name);
}

} // namespace

std::optional<std::string> FtpUpload(const TransferSettings& settings, const std::string& localPath,
                                     const std::string& notification)
{
    // A notification without two '~' separators or with an empty part is refused here, before any
    // connection.
    auto parts = ParseNotification(notification);
    if (!IsSafeLocalPath(localPath) || !parts) {
        WriteLogLine("Upload request refused: bad path or notification");
        return std::nullopt;
    }
    // Only the last part of the local path is sent as the name.
    const std::string fileName = platform::paths::GetFileNamePart(localPath);
    // A name that would be longer than a name can be with the unique prefix
    // in front: the server would refuse it, and no buddy could save it.
    if (fileName.size() > platform::paths::MaxSentFileNameBytes) {
        WriteLogLine("Upload request refused: file name too long");
        return std::nullopt;
    }
    auto internet = inet::InternetOpen(TransferAgent);
    if (!internet)
        return std::nullopt;
    auto ftp = ConnectFtp(settings, *internet);
    if (!ftp) {
        LogError(fileName);
        return std::nullopt;
    }
    // Each upload gets eight random hex digits and an underscore in front, e.g.
    // "3fa0c21b_photo.jpg", so equal names from different uploads are kept apart on the server.
    const std::string remoteName = MakeUniqueRemoteName(fileName);
    if (!inet::FtpPutFile(*ftp, localPath, remoteName)) {
        LogError(fileName);
        return std::nullopt;
    }
    // Only the file-name part changes; recipient and description stay as the client sent them.
    parts->fileName = remoteName;
    return parts->Text();
}

bool FtpDownload(const TransferSettings& settings, const std::string& remoteName,
                 const std::string& localPath)
{
    // The remote name must be plain and equal to the local path's last part, so a download writes
    // only a file of the name it fetched.
    if (!IsPlainFileName(remoteName) || !IsSafeLocalPath(localPath) ||
        platform::paths::GetFileNamePart(localPath) != remoteName) {
        WriteLogLine("Download request refused: bad name or path");
        return false;
    }
    auto internet = inet::InternetOpen(TransferAgent);
    if (!internet)
        return false;
    auto ftp = ConnectFtp(settings, *internet);
    if (!ftp || !inet::FtpGetFile(*ftp, remoteName, localPath)) {
        LogError(remoteName);
        return false;
    }
    // An offer can be fetched only once.
    if (!inet::FtpDeleteFile(*ftp, remoteName))
        LogError(remoteName);
    return true;
}

} // namespace korvanth::assistant
