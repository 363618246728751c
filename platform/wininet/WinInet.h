#pragma once
// The internet transfer calls the transfer assistant was written against,
// over libcurl: a session, an FTP connection to one account with put, get and
// delete in binary passive mode, and HTTP downloads read piece by piece.
//
// Every call sets the thread's last error on failure (a libcurl result code,
// an errno value, or the HTTP status for HttpQueryStatusCode users). Account
// passwords are handed to libcurl as options, never put into a URL, never
// logged; verbose output is never switched on.
//
// Local paths are in the system's internal form (platform/paths/Paths.h).

#include <cstddef>
#include <memory>
#include <string>

namespace platform::wininet {

// The last error of a failed call on this thread (0 when none).
unsigned long GetLastError();
void SetLastError(unsigned long code);

// Time limits of every transfer: the connect time-out and the time a
// transfer may stay below one byte per second before it fails.
struct Timeouts {
    long connectSeconds = 30;
    long stallSeconds = 60;
};
void SetTimeouts(const Timeouts& timeouts);
Timeouts GetTimeouts();

// A session: the agent text sent with every request. Proxies come from the
// environment (http_proxy, ftp_proxy, no_proxy), as preconfigured access.
class Internet {
public:
    explicit Internet(std::string agent) : m_agent(std::move(agent)) {}
    const std::string& Agent() const { return m_agent; }

private:
    std::string m_agent;
};

// Opens a session; null when libcurl cannot be initialised.
std::unique_ptr<Internet> InternetOpen(const std::string& agent);

// A logged-in FTP connection. `host` may carry ":port", which overrides
// `defaultPort`.
class FtpConnection;
struct FtpConnectionDeleter {
    void operator()(FtpConnection* connection) const;
};
using FtpConnectionPtr = std::unique_ptr<FtpConnection, FtpConnectionDeleter>;
FtpConnectionPtr InternetConnect(Internet& internet, const std::string& host, int defaultPort,
                                 const std::string& user, const std::string& password);

// Remote names must be plain names (no '/', '\\', CR or LF): they go into a
// URL and into FTP commands.
// Uploads the local file under the remote name: a regular file only
// (platform::paths::OpenRegularFileForReading); anything else at the path
// fails at once.
bool FtpPutFile(FtpConnection& connection, const std::string& localPath,
                const std::string& remoteName);
// Downloads the remote file to the local path, replacing an existing file.
// The bytes go to a temporary file beside the target that is renamed only
// when the transfer is complete, so a failure leaves any existing file as
// it was and no partial file behind. Its name is no longer than the start
// of the target's and a suffix, so every name a folder takes can be the
// target.
bool FtpGetFile(FtpConnection& connection, const std::string& remoteName,
                const std::string& localPath);
bool FtpDeleteFile(FtpConnection& connection, const std::string& remoteName);

// An open HTTP download.
class UrlHandle;
struct UrlHandleDeleter {
    void operator()(UrlHandle* handle) const;
};
using UrlHandlePtr = std::unique_ptr<UrlHandle, UrlHandleDeleter>;

// Sends the request and waits (within the time limits) until the answer's
// first body bytes have arrived or the answer is complete; null when the
// request fails before that (host unreachable, connection refused, ...).
UrlHandlePtr InternetOpenUrl(Internet& internet, const std::string& url);
// The HTTP status of the answer (0 when none was received).
long HttpQueryStatusCode(const UrlHandle& handle);
// Waits until bytes are ready or the answer has ended; `available` is 0 only
// at the end. False when the transfer broke off (error set).
bool InternetQueryDataAvailable(UrlHandle& handle, std::size_t* available);
// Takes up to `size` ready bytes; `read` is 0 at the end of the answer.
bool InternetReadFile(UrlHandle& handle, void* buffer, std::size_t size, std::size_t* read);

// Percent-encodes every byte of a name that is not unreserved in a URL.
std::string EscapeUrlPart(const std::string& text);

} // namespace platform::wininet
