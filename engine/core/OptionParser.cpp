/*
 * Implements the option queries over an array of C strings, either borrowed from the caller or
 * carved from a private copy of one command line. A per-element used flag records what earlier
 * queries consumed. FindOption and IsArgument consult that flag, and each successful query sets it
 * for the option and its argument, so later queries skip them. Numbers are parsed with the C
 * library conversions, checked through Finish, then checked against the pending bounds as doubles.
 * Every failure goes through Fail, which records the message and returns 0, an index no option can
 * have.
 */
#include "engine/core/OptionParser.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Tnx {

namespace {

const char* const OPTION_NOT_FOUND = "option not found";
const char* const ARGUMENT_REQUIRED = "option requires an argument";
const char* const ARGUMENT_OUT_OF_RANGE = "argument out of range";
const char* const FILENAME_NOT_FOUND = "filename not found";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

enum class Parse { Ok, NotANumber, OutOfRange };

// The whole text must be a number; a value too large for the type is out of
// range (the C scanners would leave it undefined or infinite).
template <class T>
Parse Finish(const char* text, const char* end, bool overflow, T parsed, T& value)
{
    // A failed conversion leaves end at text; stopping before the terminator means characters
    // follow the number.
    if (end == text || *end != '\0') return Parse::NotANumber;
    if (overflow) return Parse::OutOfRange;
    value = parsed;
    return Parse::Ok;
}

Parse ParseNumber(const char* text, int& value)
{
    char* end = nullptr;
    errno = 0;
    // errno is cleared first because strtol only sets it on failure; where long is wider than int,
    // "3000000000" converts without ERANGE and is caught by the INT_MAX test instead.
    const long parsed = std::strtol(text, &end, 10);
    const bool overflow = errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX;
    return Finish(text, end, overflow, static_cast<int>(parsed), value);
}

Parse ParseNumber(const char* text, float& value)
{
    char* end = nullptr;
    errno = 0;
    const float parsed = std::strtof(text, &end);
    // Only an overflow to infinity is out of range. ERANGE with a finite result is an underflow,
    // and that tiny value is accepted, so "1e-60" parses as a float.
    return Finish(text, end, errno == ERANGE && std::isinf(parsed), parsed, value);
}

Parse ParseNumber(const char* text, double& value)
{
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text, &end);
    return Finish(text, end, errno == ERANGE && std::isinf(parsed), parsed, value);
}

} // namespace

// A nonpositive count or a null array gives no elements, so every query fails; m_used gets one
// flag per element.
OptionParser::OptionParser(int count, const char* const* arguments)
    : m_count(count > 0 && arguments ? count : 0), m_arguments(arguments),
      m_used(static_cast<std::size_t>(m_count), 0)
{
}

OptionParser::OptionParser(const char* commandLine)
{
    if (!commandLine || !*commandLine) return;
    // The copy includes the terminating NUL, so the last token is terminated as well.
    m_copy.assign(commandLine, commandLine + std::strlen(commandLine) + 1);
    // Element 0 is the start of the copy; it only stands for a program name.
    m_ownArguments.push_back(m_copy.data());
    char* p = m_copy.data();
    for (;;) {
        while (*p == ' ' || *p == '\t') *p++ = '\0';
        // Blanks are overwritten with NUL as they are skipped, which ends the previous token in
        // place. For "-n 5", element 0 reads "-n" because it shares its start with element 1,
        // element 1 is "-n" and element 2 is "5".
        if (!*p) break;
        m_ownArguments.push_back(p);
        while (*p && *p != ' ' && *p != '\t') ++p;
    }
    // Set only after the last push, since growing m_ownArguments would move the array that
    // m_arguments points at.
    m_arguments = m_ownArguments.data();
    m_count = static_cast<int>(m_ownArguments.size());
    m_used.assign(static_cast<std::size_t>(m_count), 0);
}

int OptionParser::FindOption(const char* name) const
{
    if (!name) return 0;
    // Starting at 1 skips the program-name element, so a result of 0 always means not found.
    for (int i = 1; i < m_count; ++i) {
        const char* element = m_arguments[i];
        if (!m_used[i] && element && element[0] == '-' && std::strcmp(element + 1, name) == 0) return i;
    }
    return 0;
}

bool OptionParser::IsArgument(int i, bool numberAllowed) const
{
    // i may be one past the last element when the option is the final token.
    if (i >= m_count || m_used[i] || !m_arguments[i]) return false;
    const char* element = m_arguments[i];
    if (element[0] != '-') return true;
    // Only a digit right after '-' makes a number: "-5" qualifies, while "-.5" and "-x" do not.
    return numberAllowed && IsDigit(element[1]);
}

bool OptionParser::InBounds(double value) const
{
    // Each flag is tested on its own. The inclusive and exclusive forms of one side share the last
    // bound set, and both apply when both were set.
    if (m_lowerInclusive && value < m_lower) return false;
    if (m_upperInclusive && value > m_upper) return false;
    if (m_lowerExclusive && value <= m_lower) return false;
    if (m_upperExclusive && value >= m_upper) return false;
    return true;
}

void OptionParser::ClearBounds()
{
    m_lowerInclusive = m_upperInclusive = m_lowerExclusive = m_upperExclusive = false;
}

int OptionParser::Fail(const char* message)
{
    m_lastError = message;
    return 0;
}

int OptionParser::GetBoolean(const char* name, bool& value)
{
    // Cleared first, so a failed lookup leaves it false.
    value = false;
    const int i = FindOption(name);
    if (!i) return Fail(OPTION_NOT_FOUND);
    m_used[i] = 1;
    value = true;
    return i;
}

int OptionParser::GetBoolean(const char* name)
{
    bool value;
    return GetBoolean(name, value);
}

template <class T>
int OptionParser::GetNumber(const char* name, T& value)
{
    const int i = FindOption(name);
    if (!i) {
        ClearBounds();
        return Fail(OPTION_NOT_FOUND);
    }
    // Nothing is marked used on either failure, so a later query can still find this option.
    if (!IsArgument(i + 1, true)) return Fail(ARGUMENT_REQUIRED);
    switch (ParseNumber(m_arguments[i + 1], value)) {
    case Parse::NotANumber: return Fail(ARGUMENT_REQUIRED);
    case Parse::OutOfRange: return Fail(ARGUMENT_OUT_OF_RANGE);
    case Parse::Ok: break;
    }
    // Bounds are compared as doubles, which hold every int and float exactly; when the bounds
    // refuse the number, value already holds it.
    if (!InBounds(static_cast<double>(value))) return Fail(ARGUMENT_OUT_OF_RANGE);
    m_used[i] = 1;
    m_used[i + 1] = 1;
    ClearBounds();
    return i;
}

int OptionParser::GetInteger(const char* name, int& value) { return GetNumber(name, value); }
int OptionParser::GetFloat(const char* name, float& value) { return GetNumber(name, value); }
int OptionParser::GetDouble(const char* name, double& value) { return GetNumber(name, value); }

int OptionParser::GetString(const char* name, std::string& value)
{
    const int i = FindOption(name);
    if (!i) return Fail(OPTION_NOT_FOUND);
    // Unlike numeric queries, this one treats "-5" as a missing argument.
    if (!IsArgument(i + 1, false)) return Fail(ARGUMENT_REQUIRED);
    value = m_arguments[i + 1];
    m_used[i] = 1;
    m_used[i + 1] = 1;
    return i;
}

int OptionParser::GetFilename(std::string& value)
{
    for (int i = 1; i < m_count; ++i) {
        // Skipping used elements returns the first filename left after the option queries; a
        // second call returns the next one.
        if (IsArgument(i, false)) {
            value = m_arguments[i];
            m_used[i] = 1;
            return i;
        }
    }
    return Fail(FILENAME_NOT_FOUND);
}

int OptionParser::FirstUnusedArgument() const
{
    for (int i = 1; i < m_count; ++i) {
        if (!m_used[i]) return i;
    }
    return 0;
}

void OptionParser::SetMinInclusive(double bound)
{
    // Each setter only raises its flag, and only ClearBounds lowers it, so bounds accumulate until
    // a numeric query clears them.
    m_lower = bound;
    m_lowerInclusive = true;
}

void OptionParser::SetMaxInclusive(double bound)
{
    m_upper = bound;
    m_upperInclusive = true;
}

void OptionParser::SetMinExclusive(double bound)
{
    m_lower = bound;
    m_lowerExclusive = true;
}

void OptionParser::SetMaxExclusive(double bound)
{
    m_upper = bound;
    m_upperExclusive = true;
}

} // namespace Tnx
