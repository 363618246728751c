/*
 * FTP and HTTP client functions built on libcurl. Each failure stores a code in a per-thread slot
 * read by GetLastError; depending on the call it holds a libcurl code or an errno value.
 * InternetOpen initialises libcurl once per process and returns the session whose agent string
 * every request sends. InternetConnect logs in to an FTP server, and every put, get and delete on
 * the connection reuses its one reset easy handle. InternetOpenUrl starts an HTTP(S) transfer on a
 * multi handle, which InternetQueryDataAvailable and InternetReadFile drive while handing out the
 * bytes it buffers.
 */
#include "platform/wininet/WinInet.h"

#include "platform/paths/Paths.h"
#include "platform/paths/TextRules.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::wininet {

namespace {

// Per thread, so one thread's failure never overwrites the code another thread is about to read.
thread_local unsigned long t_lastError = 0;
// Read each time a request is set up, so SetTimeouts affects only requests prepared after it.
Timeouts g_timeouts;

// The result of the single curl_global_init is kept, so a failed init is reported by every later
// call and never retried.
bool InitCurl()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}

// Returns false so bool functions can write return Fail(code); functions returning handles call it
// and return nullptr themselves.
bool Fail(unsigned long code)
{
    t_lastError = code;
    return false;
}

// Refuses empty, . and .., any slash or backslash, control bytes below 0x20 (CR and LF among them)
// and DEL; bytes from 0x80 up pass, so UTF-8 names are allowed.
bool IsSafeRemoteName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (unsigned char c : name) {
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

// Options every request of a session carries.
void SetCommonOptions(CURL* curl, const std::string& agent)
{
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
    // Without signals, timeouts work from any thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, g_timeouts.connectSeconds);
    // A transfer averaging under 1 byte per second for stallSeconds is aborted; with the connect
    // timeout, this bounds every wait.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, g_timeouts.stallSeconds);
}

} // namespace

unsigned long GetLastError() { return t_lastError; }
void SetLastError(unsigned long code) { t_lastError = code; }
void SetTimeouts(const Timeouts& timeouts) { g_timeouts = timeouts; }
Timeouts GetTimeouts() { return g_timeouts; }

std::unique_ptr<Internet> InternetOpen(const std::string& agent)
{
    if (!InitCurl()) {
        Fail(CURLE_FAILED_INIT);
        return nullptr;
    }
    return std::make_unique<Internet>(agent);
}

// Percent-encodes every byte except ASCII letters, digits and -._~, using upper-case hex: a space
// becomes %20, and the two UTF-8 bytes of é become %C3%A9. A / is encoded too, so the result stays
// one path segment.
std::string EscapeUrlPart(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// ---------------------------------------------------------------- FTP

class FtpConnection {
public:
    // curl_easy_init may fail, which Valid reports; callers check it before Prepare.
    FtpConnection(std::string agent, std::string hostPort, std::string user, std::string password)
        : m_agent(std::move(agent)), m_hostPort(std::move(hostPort)), m_user(std::move(user)),
          m_password(std::move(password)), m_curl(curl_easy_init())
    {
    }
    ~FtpConnection()
    {
        if (m_curl)
            curl_easy_cleanup(m_curl);
        // The password leaves memory with the connection.
        std::fill(m_password.begin(), m_password.end(), '\0');
    }
    FtpConnection(const FtpConnection&) = delete;
    FtpConnection& operator=(const FtpConnection&) = delete;

    // A fresh set of options for the next request on the same connection.
    CURL* Prepare(const std::string& remoteName)
    {
        // Reset drops the last request's options (upload, NOBODY, quote list, write callback), but
        // libcurl keeps its open connections, so the login is reused.
        curl_easy_reset(m_curl);
        SetCommonOptions(m_curl, m_agent);
        // One escaped segment after the host, so the name is taken relative to the login folder;
        // an empty name gives a URL ending in /.
        m_url = "ftp://" + m_hostPort + "/" + EscapeUrlPart(remoteName);
        curl_easy_setopt(m_curl, CURLOPT_URL, m_url.c_str());
        // libcurl refuses any other scheme for this handle.
        curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(m_curl, CURLOPT_USERNAME, m_user.c_str());
        curl_easy_setopt(m_curl, CURLOPT_PASSWORD, m_password.c_str());
        curl_easy_setopt(m_curl, CURLOPT_TRANSFERTEXT, 0L);  // binary
        curl_easy_setopt(m_curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, g_timeouts.stallSeconds);
        return m_curl;
    }

    // A libcurl failure is stored as the last error and gives false.
    bool Perform()
    {
        CURLcode rc = curl_easy_perform(m_curl);
        if (rc != CURLE_OK)
            return Fail(rc);
        return true;
    }

    bool Valid() const { return m_curl != nullptr; }

private:
    std::string m_agent;
    std::string m_hostPort;
    std::string m_user;
    std::string m_password;
    std::string m_url;
    CURL* m_curl;
};

void FtpConnectionDeleter::operator()(FtpConnection* connection) const { delete connection; }

FtpConnectionPtr InternetConnect(Internet& internet, const std::string& host, int defaultPort,
                                 const std::string& user, const std::string& password)
{
    // A host containing URL delimiters, a space or a line break would change the URL, so it is
    // refused before anything is sent.
    if (host.empty() || host.find_first_of("/@?#\\ \r\n") != std::string::npos) {
        Fail(CURLE_URL_MALFORMAT);
        return nullptr;
    }
    std::string hostPort = host;
    // A host that already has a colon is taken as carrying its port: with a default of 21, host
    // becomes host:21, while host:2121 stays as it is.
    if (host.find(':') == std::string::npos)
        hostPort.append(":").append(std::to_string(defaultPort));
    FtpConnectionPtr connection(new FtpConnection(internet.Agent(), hostPort, user, password));
    if (!connection->Valid()) {
        Fail(CURLE_FAILED_INIT);
        return nullptr;
    }
    // Log in now, as the connect call of the original interface does; the
    // transfers that follow reuse this control connection.
    CURL* curl = connection->Prepare("");
    // NOBODY makes the request log in without listing or fetching anything.
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    if (!connection->Perform())
        return nullptr;
    return connection;
}

namespace {

// Loops because write may take fewer bytes than asked, and retries when a signal interrupts it.
size_t WriteToFd(char* data, size_t size, size_t count, void* user)
{
    int fd = *static_cast<int*>(user);
    size_t total = size * count;
    size_t done = 0;
    while (done < total) {
        ssize_t n = ::write(fd, data + done, total - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return 0;  // makes libcurl stop with a write error
        }
        done += static_cast<size_t>(n);
    }
    return total;
}

// The temporary file a download is written to: beside the target, so that
// the rename that finishes it stays on one file system, and named after the
// start of the target's name (at most TemporaryStemBytes of it, cut between
// whole UTF-8 characters) with ".part-XXXXXX" for mkstemp. The bound keeps
// it short enough wherever the target's own name fits, up to the longest
// name a file system takes.
constexpr std::size_t TemporaryStemBytes = 64;

// /data/report.txt becomes /data/report.txt.part-XXXXXX; a 100-byte ASCII name keeps its first 64
// bytes, and a 2-byte character that would fill bytes 64 and 65 is left out, keeping 63.
std::string TemporaryPathBeside(const std::string& target)
{
    const std::size_t slash = target.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string_view name = std::string_view(target).substr(nameStart);
    std::size_t stem = 0;
    while (stem < name.size()) {
        char32_t c = 0;
        // A byte that starts no character (a name in another encoding)
        // counts alone.
        const std::size_t length = std::max<std::size_t>(platform::paths::DecodeUtf8(name, stem, c), 1);
        if (stem + length > TemporaryStemBytes)
            break;
        stem += length;
    }
    return target.substr(0, nameStart + stem) + ".part-XXXXXX";
}

} // namespace

bool FtpPutFile(FtpConnection& connection, const std::string& localPath, const std::string& remoteName)
{
    if (!IsSafeRemoteName(remoteName))
        return Fail(CURLE_URL_MALFORMAT);
    // A regular file only: a folder or a device would go as an empty file,
    // and a named pipe without a writer would hold the transfer for ever.
    platform::paths::FileReadProblem problem;
    const int fd = platform::paths::OpenRegularFileForReading(localPath, problem);
    if (fd < 0) {
        const bool folder = problem.kind == platform::paths::FileReadProblem::Kind::Folder;
        // The problem's own errno is preferred; without one, a folder gives EISDIR and any other
        // refusal EINVAL.
        return Fail(problem.error != 0 ? problem.error : folder ? EISDIR : EINVAL);
    }
    struct stat st;
    // If fstat fails, the upload size is simply not announced.
    const bool sized = ::fstat(fd, &st) == 0;
    // On success the FILE owns fd and fclose below closes it; on failure fd must still be closed
    // here.
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        const int error = errno;
        ::close(fd);
        return Fail(error);
    }
    CURL* curl = connection.Prepare(remoteName);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READDATA, file);
    if (sized)
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(st.st_size));
    bool ok = connection.Perform();
    std::fclose(file);
    return ok;
}

bool FtpGetFile(FtpConnection& connection, const std::string& remoteName, const std::string& localPath)
{
    if (!IsSafeRemoteName(remoteName))
        return Fail(CURLE_URL_MALFORMAT);
    const std::string target = platform::paths::ToNative(localPath);
    // Created anew (exclusively, mode 0600): whatever already has one of
    // these names, a link or another account's file, is left alone and
    // another name is drawn.
    std::string temp = TemporaryPathBeside(target);
    // mkstemp fills in the XXXXXX inside temp, so temp then holds the real name used by rename and
    // unlink.
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return Fail(errno);
    CURL* curl = connection.Prepare(remoteName);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFd);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &fd);
    bool ok = connection.Perform();
    // Data reaches the disk before the rename, so the target never names content that is not yet
    // stored.
    if (ok && ::fsync(fd) != 0)
        ok = Fail(errno);
    if (ok) {
        // The finished file gets the permissions of a normally created one.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    // A close error counts only if nothing failed earlier, so the first error is the one kept.
    if (::close(fd) != 0 && ok)
        ok = Fail(errno);
    // rename replaces any existing target in one step, so the target is never seen half written.
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0)
        ok = Fail(errno);
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

bool FtpDeleteFile(FtpConnection& connection, const std::string& remoteName)
{
    if (!IsSafeRemoteName(remoteName))
        return Fail(CURLE_URL_MALFORMAT);
    CURL* curl = connection.Prepare("");
    // The name goes into a raw FTP command; IsSafeRemoteName has already ruled out the CR and LF
    // that would end the command early.
    const std::string command = "DELE " + remoteName;
    curl_slist* quote = curl_slist_append(nullptr, command.c_str());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_QUOTE, quote);
    bool ok = connection.Perform();
    // Freed only after the perform, which is when libcurl uses the list.
    curl_slist_free_all(quote);
    return ok;
}

// ---------------------------------------------------------------- HTTP

class UrlHandle {
public:
    // easy carries the transfer and multi drives it without blocking; both belong to this handle.
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    std::string url;
    std::string buffer;     // bytes received and not yet read
    bool finished = false;  // the transfer has ended
    CURLcode result = CURLE_OK;

    ~UrlHandle()
    {
        // The easy handle leaves multi before either one is cleaned up.
        if (multi && easy)
            curl_multi_remove_handle(multi, easy);
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
    }

    // Drives the transfer until bytes are buffered or it has ended. The
    // transfer's own time limits bound the wait.
    void Drive()
    {
        // Each idle round waits at most 100 ms on the sockets.
        while (buffer.empty() && !finished) {
            int running = 0;
            // A multi-level failure gives no per-transfer result, so CURLE_RECV_ERROR stands in
            // for it.
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                finished = true;
                result = CURLE_RECV_ERROR;
                break;
            }
            int queued = 0;
            // Drains all queued messages; with one easy handle, at most one is DONE, and its
            // result is kept.
            while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
                if (msg->msg == CURLMSG_DONE) {
                    finished = true;
                    result = msg->data.result;
                }
            }
            if (!buffer.empty() || finished)
                break;
            curl_multi_poll(multi, nullptr, 0, 100, nullptr);
        }
    }

    // Takes every byte libcurl delivers without pausing, so buffer grows while the reader falls
    // behind.
    static size_t Write(char* data, size_t size, size_t count, void* user)
    {
        static_cast<UrlHandle*>(user)->buffer.append(data, size * count);
        return size * count;
    }
};

void UrlHandleDeleter::operator()(UrlHandle* handle) const { delete handle; }

// Drives once before returning, so an error that comes before any byte arrives is reported here as
// nullptr with its libcurl code.
UrlHandlePtr InternetOpenUrl(Internet& internet, const std::string& url)
{
    if (!InitCurl()) {
        Fail(CURLE_FAILED_INIT);
        return nullptr;
    }
    UrlHandlePtr handle(new UrlHandle);
    handle->url = url;
    handle->easy = curl_easy_init();
    handle->multi = curl_multi_init();
    if (!handle->easy || !handle->multi) {
        Fail(CURLE_FAILED_INIT);
        return nullptr;
    }
    CURL* curl = handle->easy;
    SetCommonOptions(curl, internet.Agent());
    curl_easy_setopt(curl, CURLOPT_URL, handle->url.c_str());
    // HTTP and HTTPS only, also for redirects, of which at most 5 are followed.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &UrlHandle::Write);
    // The handle lives on the heap, so this pointer stays valid until the deleter runs.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, handle.get());
    if (curl_multi_add_handle(handle->multi, curl) != CURLM_OK) {
        Fail(CURLE_FAILED_INIT);
        return nullptr;
    }
    handle->Drive();
    // Buffered bytes win over an error, so a transfer that fails midway still returns what came
    // before.
    if (handle->buffer.empty() && handle->finished && handle->result != CURLE_OK) {
        Fail(handle->result);
        return nullptr;
    }
    return handle;
}

// Stays 0 until a response has arrived.
long HttpQueryStatusCode(const UrlHandle& handle)
{
    long code = 0;
    curl_easy_getinfo(handle.easy, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

// An error shows only once the buffer is empty; a clean end gives true with 0 available.
bool InternetQueryDataAvailable(UrlHandle& handle, std::size_t* available)
{
    handle.Drive();
    if (handle.buffer.empty() && handle.finished && handle.result != CURLE_OK)
        return Fail(handle.result);
    if (available)
        *available = handle.buffer.size();
    return true;
}

// With 10 bytes buffered and size 4, 4 are copied and 6 stay for the next call; true with 0 read
// means a clean end.
bool InternetReadFile(UrlHandle& handle, void* buffer, std::size_t size, std::size_t* read)
{
    if (!InternetQueryDataAvailable(handle, nullptr))
        return false;
    std::size_t n = std::min(size, handle.buffer.size());
    if (n > 0)
        std::memcpy(buffer, handle.buffer.data(), n);
    handle.buffer.erase(0, n);
    if (read)
        *read = n;
    return true;
}

} // namespace platform::wininet
