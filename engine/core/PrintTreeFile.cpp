#include "engine/core/PrintTree.h"

#include "platform/paths/Paths.h"

namespace Tnx {

bool PrintTree::SaveFile(const std::string& fileName, int tabSize) const
{
    // The old file stays until the whole text is written.
    std::string text;
    AppendText(text, 0, tabSize);
    return platform::paths::WriteFileAtomic(fileName, text);
}

} // namespace Tnx
