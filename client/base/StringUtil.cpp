/*
 * Splits text and converts numbers without using the process locale. Integers go through
 * std::from_chars with atoi-like leading rules and clamping. Floating values use strtod_l with a C
 * locale made once. Output uses std::to_chars. SplitString trims fields with the same white-space
 * test the integer parser uses.
 */
#include "client/base/StringUtil.h"

#include "platform/paths/TextRules.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <locale.h>

namespace korvanth::client {

namespace {

locale_t CLocale()
{
    // Made on first use and never freed; a null base makes newlocale build a fresh locale object.
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

std::vector<std::string> SplitString(const char* text, char delimiter)
{
    std::vector<std::string> fields;
    if (!text)
        return fields;
    const unsigned char delim = static_cast<unsigned char>(delimiter);
    // Delimiter 127 also ends fields at any white space, so "a b" splits into "a" and "b".
    const bool splitAtSpace = delim == 127;

    const char* fieldStart = nullptr;  // first content character of the field
    const char* fieldEnd = nullptr;    // one past its last content character
    for (const char* p = text;; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        const bool endsField = c == '\0' || c == delim || (splitAtSpace && platform::paths::IsAsciiSpace(*p));
        if (endsField) {
            // A field of only white space never sets fieldStart and is dropped: "a, ,b" split at
            // ',' gives "a" and "b".
            if (fieldStart)
                fields.emplace_back(fieldStart, fieldEnd);
            fieldStart = fieldEnd = nullptr;
            if (c == '\0')
                break;
        } else if (!platform::paths::IsAsciiSpace(*p)) {
            if (!fieldStart)
                fieldStart = p;
            fieldEnd = p + 1;
        }
    }
    return fields;
}

int TextToInt(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && platform::paths::IsAsciiSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // A sign must be followed by a digit, so "", "-x" and "+-5" all give 0.
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return 0;
    long long value = 0;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    // The sign is already consumed, so from_chars reads the digits and stops at the first
    // non-digit: "12ab" gives 12.
    const std::from_chars_result result = std::from_chars(first, last, value);
    if (result.ec == std::errc::result_out_of_range)
        return negative ? INT_MIN : INT_MAX;
    if (result.ec != std::errc())
        return 0;
    if (negative)
        value = -value;
    // "3000000000" clamps to INT_MAX. "-2147483648" equals INT_MIN and passes unchanged.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

double TextToDouble(const std::string& text)
{
    return ::strtod_l(text.c_str(), nullptr, CLocale());
}

std::string FormatFixed(double value, int decimals)
{
    char buffer[512];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // to_chars fails only when the buffer is too small; the result is then an empty string.
    if (result.ec != std::errc())
        return std::string();
    return std::string(buffer, result.ptr);
}

std::string FormatInt(int value)
{
    char buffer[16];
    // 16 characters hold the longest 32-bit int, "-2147483648", which needs 11.
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace korvanth::client
