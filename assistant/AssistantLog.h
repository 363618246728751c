#pragma once
// The assistant's debug log: "debug.txt" in the working folder, emptied for
// every line, so it always holds only the most recent one.

#include <string>

namespace mabrel {

void WriteLogLine(const std::string& line);

} // namespace mabrel
