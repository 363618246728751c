#include "engine/core/PrintTree.h"

#include "platform/paths/Paths.h"

namespace Tnx {

bool PrintTree::SaveFile(const std::string& fileName, int tabSize) const
{
    std::FILE* file = platform::paths::OpenFile(fileName, "w");
    if (!file) return false;
    const bool written = Write(file, 0, tabSize);
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

} // namespace Tnx
