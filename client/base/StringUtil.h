#pragma once
// Text helpers shared by settings, catalogues, GUI command payloads and both
// ends of the companion protocol.

#include <string>
#include <vector>

// Splits at `delimiter` into trimmed, non-empty fields. The delimiter 127
// splits at white space (and at 127 itself). Null or empty text: no fields.
std::vector<std::string> SplitString(const char* text, char delimiter);

// Lower-cased copy (bytes of 0x80 and above are left as they are).
std::string ToLowerCase(const std::string& text);
