#pragma once
// The assistant's debug log: "debug.txt" in the working folder, emptied for
// every line, so it always holds only the most recent one.

#include <string>

namespace korvanth::assistant {

void WriteLogLine(const std::string& line);

} // namespace korvanth::assistant
