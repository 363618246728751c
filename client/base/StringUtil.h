#pragma once
// Text helpers shared by settings, catalogues, GUI command payloads and both
// ends of the companion protocol.

#include <string>
#include <vector>

namespace korvanth::client {

// The case folds and the trimming rule are in platform/paths/TextRules.h.

// Splits at `delimiter` into trimmed, non-empty fields. The delimiter 127
// splits at white space (and at 127 itself). Null or empty text: no fields.
std::vector<std::string> SplitString(const char* text, char delimiter);

// Number texts independent of the process locale (a desktop locale with a
// decimal comma must never change what is written to or read from files and
// the wire).
//
// Leading decimal integer as atoi reads it: white space, sign, digits;
// 0 when there are none ("abc" -> 0, "12ab" -> 12); clamped to the int range.
int TextToInt(const std::string& text);
// Leading number as atof reads it in the C locale ("2.5xyz" -> 2.5, "abc" -> 0).
double TextToDouble(const std::string& text);
// As printf("%.*f") in the C locale: FormatFixed(2.5) is "2.500000".
std::string FormatFixed(double value, int decimals = 6);
// As printf("%d").
std::string FormatInt(int value);

} // namespace korvanth::client
