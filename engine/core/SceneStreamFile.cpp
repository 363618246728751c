#include "engine/core/SceneStream.h"

#include "platform/paths/Paths.h"

#include <algorithm>
#include <memory>

namespace Tnx {

bool SceneStream::LoadFile(const std::string& fileName)
{
    RemoveAllTopLevel();
    const std::optional<std::uint64_t> size = platform::paths::FileSize(fileName);
    if (!size) {
        m_error = "the file cannot be found";
        return false;
    }
    if (*size < static_cast<std::uint64_t>(StreamVersion::HEADER_SIZE)) {
        m_error = "the file is shorter than the 21-byte header";
        return false;
    }
    std::FILE* file = platform::paths::OpenFile(fileName, "rb");
    if (!file) {
        m_error = "the file cannot be opened";
        return false;
    }
    // The records are read from the file piece by piece, through one
    // window: no file-sized buffer is made, and large arrays go straight to
    // their place.
    std::uint8_t header[StreamVersion::HEADER_SIZE];
    if (std::fread(header, 1, sizeof header, file) != sizeof header) {
        std::fclose(file);
        m_error = "the file cannot be read";
        return false;
    }
    if (!TakeHeader(header)) {
        std::fclose(file);
        return false;
    }
    const auto bytes = static_cast<std::size_t>(*size);
    const auto window = std::make_unique_for_overwrite<std::uint8_t[]>(std::min(FILE_PIECE, bytes));
    m_error.clear();
    m_readBuffer = window.get();
    m_readFile = file;
    m_size = bytes;
    m_position = StreamVersion::HEADER_SIZE;
    m_windowStart = m_windowEnd = m_position;
    m_failed = false;
    const bool loaded = LoadRecords();
    std::fclose(file);
    return loaded;
}

bool SceneStream::SaveFile(const std::string& fileName)
{
    // The records go through one window of at most a piece into a temporary
    // file beside the target, which replaces the target only once the whole
    // file is written and flushed: a save that fails at any point leaves the
    // old file as it was (unless the folder takes no new file and the file
    // is written in place, see AtomicFile).
    platform::paths::AtomicFile file(fileName);
    if (!file.IsGood()) {
        m_error = "the file cannot be opened for writing";
        return false;
    }
    if (!file.Write(StreamVersion::CURRENT_HEADER, StreamVersion::HEADER_SIZE)) {
        m_error = "the file cannot be written";
        return false;
    }
    m_writeSink = [&file](const std::uint8_t* bytes, std::size_t size) { return file.Write(bytes, size); };
    const bool saved = SaveRecords([this](std::size_t) {
        // Kept for the stream's later saves.
        if (!m_saveWindow) m_saveWindow = std::make_unique_for_overwrite<std::uint8_t[]>(FILE_PIECE);
        return m_saveWindow.get();
    });
    m_writeSink = nullptr;
    if (!saved) return false;
    if (!file.Commit()) {
        m_error = "the file cannot be written";
        return false;
    }
    return true;
}

bool SceneStream::SaveText(const std::string& fileName, int tabSize)
{
    if (!BuildPrintTree(fileName)->SaveFile(fileName, tabSize)) {
        m_error = "the text file cannot be written";
        return false;
    }
    return true;
}

} // namespace Tnx
