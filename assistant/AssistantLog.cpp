/*
 * Writes one line to "debug.txt" opened with "w", so each call replaces the file's contents; an
 * unopenable file drops the line.
 */
#include "assistant/AssistantLog.h"

#include "platform/paths/Paths.h"

#include <cstdio>

namespace korvanth::assistant {

void WriteLogLine(const std::string& line)
{
    std::FILE* file = platform::paths::OpenFile("debug.txt", "w");
    if (!file)
        return;
    std::fputs(line.c_str(), file);
    std::fputc('\n', file);
    std::fflush(file);
    std::fclose(file);
}

} // namespace korvanth::assistant
