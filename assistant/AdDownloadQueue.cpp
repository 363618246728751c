/*
 * Downloads ad pictures into the cache folder through a queue of jobs, each moved on by one step
 * per call. The queue owns one internet session, made lazily by OpenSession, and hands its jobs a
 * raw pointer to it. Process steps only the front job: a finished job gives its answer and leaves
 * the queue, a busy one is stepped again next call, and a failure empties the queue and closes the
 * session. A job first checks the cache or opens its URL, then reads one piece per step into
 * memory, and writes the whole file once the answer ends.
 */
#include "assistant/AdDownloadQueue.h"

#include "assistant/AssistantLog.h"
#include "platform/paths/Paths.h"

#include <cerrno>

namespace korvanth::assistant {

namespace inet = platform::wininet;

const char* const TransferAgent = "Microsoft Internet Explorer";

AdDownload::AdDownload(inet::Internet* internet, std::string webHost, std::string fileName, std::string folderName,
                       std::string nodeName, std::string campaign)
    : m_internet(internet), m_webHost(std::move(webHost)), m_fileName(std::move(fileName)),
      m_folderName(std::move(folderName)), m_nodeName(std::move(nodeName)), m_campaign(std::move(campaign))
{
}

AdDownload::~AdDownload() = default;

std::string AdDownload::Answer() const
{
    // The fields are joined by commas, e.g. "pic.jpg,node7,spring".
    return m_fileName + "," + m_nodeName + "," + m_campaign;
}

int AdDownload::Step()
{
    // Stays failed unless the cache hit or the final write turns it into done; every path that
    // does not return busy falls through to the common end below.
    int result = STEP_FAILED;
    if (!m_started) {
        auto size = platform::paths::FileSize(m_folderName + "/" + m_fileName);
        // A file above 1024 bytes ends the job without a request: a 1024-byte file is fetched
        // again, a 1025-byte one is not.
        if (size && *size > CachedPictureMinimum) {
            result = STEP_DONE;
        } else if (m_internet) {
            // The file name is escaped, since it becomes part of the URL path.
            const std::string url = "http://" + m_webHost + "/dav/ads/" + inet::EscapeUrlPart(m_fileName);
            m_url = inet::InternetOpenUrl(*m_internet, url);
            WriteLogLine("Openning connection to " + url);
            if (m_url) {
                // An error page is never taken for the picture.
                const long status = inet::HttpQueryStatusCode(*m_url);
                if (status >= 200 && status < 300) {
                    // From here on each call reads; m_url stays open between calls.
                    m_started = true;
                    return STEP_BUSY;
                }
                // The status becomes the last error, so the error line below shows e.g. 404 for a
                // missing picture.
                inet::SetLastError(static_cast<unsigned long>(status));
            }
        }
    } else {
        size_t available = 0;
        if (inet::InternetQueryDataAvailable(*m_url, &available)) {
            // The buffer is sized to what the session reports as ready; a failed query ends the
            // job as failed.
            std::string chunk(available, '\0');
            WriteLogLine("Reading from " + m_fileName);
            size_t read = 0;
            const bool ok = inet::InternetReadFile(*m_url, chunk.data(), available, &read);
            WriteLogLine("Read complete ");
            if (ok) {
                WriteLogLine("Read [" + std::to_string(available) + "," + std::to_string(read) + "] of file " +
                             m_fileName);
                // A successful read of zero bytes marks the end of the answer.
                if (read > 0) {
                    chunk.resize(read);
                    m_chunks.push_back(std::move(chunk));
                    return STEP_BUSY;
                }
                // The end of the answer: a picture counts as cached only
                // once it is completely on disk.
                if (WriteToFile(m_folderName + "//" + m_fileName))
                    result = STEP_DONE;
            }
        }
    }
    // Reached on every done or failed exit, so the URL handle is closed either way; on a cache hit
    // it was never opened.
    m_url.reset();
    if (result == STEP_DONE)
        WriteLogLine("file " + m_fileName + " complete..");
    else
        WriteLogLine("Error " + std::to_string(inet::GetLastError()) + " file " + m_fileName);
    return result;
}

bool AdDownload::WriteToFile(const std::string& path)
{
    // The pieces are joined in the order they were read.
    std::string bytes;
    for (const auto& chunk : m_chunks)
        bytes += chunk;
    if (platform::paths::WriteFileAtomic(path, bytes))
        return true;
    // Falls back to EIO when errno is zero, so the logged error code is never zero.
    inet::SetLastError(errno ? static_cast<unsigned long>(errno) : EIO);
    return false;
}

AdDownloadQueue::AdDownloadQueue(std::string folderName, std::string webHost)
    : m_folderName(std::move(folderName)), m_webHost(std::move(webHost))
{
}

AdDownloadQueue::~AdDownloadQueue()
{
    ClearAll();
}

void AdDownloadQueue::OpenSession()
{
    if (!m_internet)
        m_internet = inet::InternetOpen(TransferAgent);
}

void AdDownloadQueue::Add(const std::string& file, const std::string& node, const std::string& campaign)
{
    // The session is opened first, so the new job gets the current session pointer.
    OpenSession();
    m_jobs.push_back(std::make_unique<AdDownload>(m_internet.get(), m_webHost, file, m_folderName, node, campaign));
}

bool AdDownloadQueue::Process(std::string& answer)
{
    // Reopens the session if a failure's ClearAll closed it, so the queue works again for later
    // jobs.
    OpenSession();
    if (m_jobs.empty())
        return true;
    switch (m_jobs.front()->Step()) {
    case STEP_DONE:
        answer = m_jobs.front()->Answer();
        m_jobs.pop_front();
        return true;
    case STEP_BUSY: return true;
    // Any result other than done or busy counts as failure.
    default: ClearAll(); return false;
    }
}

void AdDownloadQueue::ClearAll()
{
    // Jobs go first: they hold a raw pointer to the session and may hold a URL handle opened on
    // it.
    m_jobs.clear();
    m_internet.reset();
}

} // namespace korvanth::assistant
