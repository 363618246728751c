#include "engine/core/StreamVersion.h"

#include <cstdio>
#include <cstring>

namespace Tnx {

const char StreamVersion::CURRENT_HEADER[HEADER_SIZE] = "Tarnuxe Version 1.04";

StreamVersion StreamVersion::Parse(const char* header)
{
    if (!header) return {};
    for (int i = 0; i < HEADER_SIZE - 1; ++i) {
        if (header[i] == '\0') return {};
    }
    if (header[HEADER_SIZE - 1] != '\0') return {};
    if (std::memcmp(header, CURRENT_HEADER, 16) != 0) return {};
    int major = -1;
    int minor = -1;
    // Only the 21 bytes checked above are read: the text ends at byte 20.
    if (std::sscanf(header + 16, "%1d.%2d", &major, &minor) != 2) return {};
    return {major, minor};
}

} // namespace Tnx
