#pragma once
// Ad pictures fetched over HTTP into the shared cache folder, one piece per
// step, through a queue that answers its jobs in the order they came.

#include "platform/wininet/WinInet.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace korvanth::assistant {

enum StepResult {
    STEP_DONE = 1,
    STEP_BUSY = 2,
    STEP_FAILED = 3,
};

// A cached picture counts only above this size; a smaller file is fetched
// again.
constexpr unsigned long CachedPictureMinimum = 1024;

class AdDownload {
public:
    AdDownload(platform::wininet::Internet* internet, std::string webHost, std::string fileName, std::string folderName,
               std::string nodeName, std::string campaign);
    virtual ~AdDownload();

    // One step: the cache test or opening the URL first, then one piece of
    // the answer per call; at the end the picture is written to the cache.
    int Step();
    // Writes the pieces read so far to the file as a whole (temporary file
    // and rename); false when the file could not be written completely.
    bool WriteToFile(const std::string& path);

    // The answer for the client: file, node and campaign.
    std::string Answer() const;
    const std::string& FileName() const { return m_fileName; }

private:
    std::vector<std::string> m_chunks;
    platform::wininet::Internet* m_internet;
    platform::wininet::UrlHandlePtr m_url;
    std::string m_webHost;
    std::string m_fileName;
    std::string m_folderName;
    std::string m_nodeName;
    std::string m_campaign;
    bool m_started = false;
};

class AdDownloadQueue {
public:
    AdDownloadQueue(std::string folderName, std::string webHost);
    virtual ~AdDownloadQueue();

    void Add(const std::string& file, const std::string& node, const std::string& campaign);
    // Steps the first job. True with `answer` set when it finished, true with
    // `answer` untouched while it is busy or the queue is empty; false when
    // it failed, after which the queue is empty.
    bool Process(std::string& answer);
    void OpenSession();
    void ClearAll();

    size_t Size() const { return m_jobs.size(); }

private:
    std::unique_ptr<platform::wininet::Internet> m_internet;
    std::string m_folderName;
    std::string m_webHost;
    std::deque<std::unique_ptr<AdDownload>> m_jobs;
};

// The agent text every transfer sends.
extern const char* const TransferAgent;

} // namespace korvanth::assistant
