#include "engine/core/SceneStream.h"

#include "platform/paths/Paths.h"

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
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(*size));
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
    std::fclose(file);
    if (got != buffer.size()) {
        m_error = "the file cannot be read";
        return false;
    }
    return LoadFromMemory(buffer.data(), buffer.size());
}

bool SceneStream::SaveFile(const std::string& fileName)
{
    std::vector<std::uint8_t> buffer;
    if (!SaveBuffer(buffer)) return false;
    std::FILE* file = platform::paths::OpenFile(fileName, "wb");
    if (!file) {
        m_error = "the file cannot be opened for writing";
        return false;
    }
    bool written = std::fwrite(StreamVersion::CURRENT_HEADER, 1, StreamVersion::HEADER_SIZE, file) ==
                   static_cast<std::size_t>(StreamVersion::HEADER_SIZE);
    if (written && !buffer.empty()) written = std::fwrite(buffer.data(), 1, buffer.size(), file) == buffer.size();
    written = std::fflush(file) == 0 && written && !std::ferror(file);
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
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
