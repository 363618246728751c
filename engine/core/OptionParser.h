#pragma once
// Command-line options of the form "-name [value]". Element 0 of the argument
// array stands for the program name and is never examined; every query scans
// elements 1 onward and marks what it consumed, so asking twice for the same
// name finds a second occurrence.
//
// Queries return the index of the option element they consumed, or 0 when
// they fail; GetLastError then names the reason: "option not found", "option
// requires an argument", "argument out of range" or "filename not found".
//
// A numeric argument may start with '-' only when a digit follows ("-5"). It
// must be a number as a whole ("5x" is refused like a missing argument, and
// nothing is consumed). The bounds set by the Set... calls apply to the next
// numeric query: success or "option not found" clears them, the other two
// failures leave them raised.

#include <string>
#include <vector>

namespace Tnx {

class OptionParser {
public:
    // Uses the caller's array as it is (not copied); it must outlive the parser.
    OptionParser(int count, const char* const* arguments);
    // Splits a copy of the command line at runs of blanks and tabs; the tokens
    // become elements 1 onward. A null or empty line gives no elements.
    explicit OptionParser(const char* commandLine);
    OptionParser(const OptionParser&) = delete;
    OptionParser& operator=(const OptionParser&) = delete;

    int GetBoolean(const char* name, bool& value);
    int GetBoolean(const char* name);
    int GetInteger(const char* name, int& value);
    int GetFloat(const char* name, float& value);
    int GetDouble(const char* name, double& value);
    // Any argument starting with '-' counts as missing. Bounds do not apply.
    int GetString(const char* name, std::string& value);
    // The first element not yet consumed that does not start with '-'.
    int GetFilename(std::string& value);

    // Index of the first element from 1 on not yet consumed; 0 when none.
    int FirstUnusedArgument() const;

    void SetMinInclusive(double bound);
    void SetMaxInclusive(double bound);
    void SetMinExclusive(double bound);
    void SetMaxExclusive(double bound);

    // Message of the last failed query, or null.
    const char* GetLastError() const { return m_lastError; }

private:
    template <class T>
    int GetNumber(const char* name, T& value);
    // Index of the first unused "-name" element, or 0.
    int FindOption(const char* name) const;
    // Whether element i exists, is unused and is not an option (numbers like
    // "-5" allowed when numberAllowed).
    bool IsArgument(int i, bool numberAllowed) const;
    bool InBounds(double value) const;
    void ClearBounds();
    int Fail(const char* message);

    int m_count = 0;
    const char* const* m_arguments = nullptr;
    // String form: the split copy and the element pointers into it.
    std::vector<char> m_copy;
    std::vector<const char*> m_ownArguments;
    std::vector<unsigned char> m_used;
    double m_lower = 0.0;
    double m_upper = 0.0;
    bool m_lowerInclusive = false;
    bool m_upperInclusive = false;
    bool m_lowerExclusive = false;
    bool m_upperExclusive = false;
    const char* m_lastError = nullptr;
};

} // namespace Tnx
