#include "platform/win32/PrivateProfile.h"

#include "platform/paths/Paths.h"
#include "platform/paths/TextRules.h"

#include <vector>

namespace platform::win32 {
namespace {

// One line of the file as it stands, without its '\n' (a '\r' before it
// stays part of the text, so untouched lines are written back byte for byte).
struct Line {
    std::string raw;
    bool terminated;  // followed by '\n' in the file
};

std::vector<Line> SplitLines(const std::string& contents)
{
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < contents.size()) {
        const std::size_t end = contents.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back({contents.substr(start), false});
            break;
        }
        lines.push_back({contents.substr(start, end - start), true});
        start = end + 1;
    }
    return lines;
}

// What a line means to the profile reader.
struct Parsed {
    enum Kind { Other, Section, Key } kind = Other;
    std::string name;   // section or key name
    std::string value;  // key value (trimmed, quotes not yet stripped)
};

Parsed ParseLine(const std::string& raw)
{
    Parsed parsed;
    const std::string text = paths::Trimmed(raw);
    if (text.empty() || text[0] == ';')
        return parsed;
    if (text[0] == '[') {
        const std::size_t close = text.find(']');
        parsed.kind = Parsed::Section;
        parsed.name = paths::Trimmed(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return parsed;
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos)
        return parsed;
    parsed.name = paths::Trimmed(text.substr(0, equals));
    if (parsed.name.empty())
        return parsed;
    parsed.kind = Parsed::Key;
    parsed.value = paths::Trimmed(text.substr(equals + 1));
    return parsed;
}

std::string StripQuotes(const std::string& value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

bool HasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

bool IsWritableKey(const std::string& key)
{
    const std::string name = paths::Trimmed(key);
    if (name.empty() || HasLineBreak(key) || key.find('=') != std::string::npos)
        return false;
    return name[0] != '[' && name[0] != ';';
}

bool IsWritableSection(const std::string& section)
{
    const std::string name = paths::Trimmed(section);
    return !name.empty() && !HasLineBreak(section) && section.find(']') == std::string::npos;
}

} // namespace

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& path)
{
    const std::optional<std::string> contents = paths::ReadFile(path);
    if (!contents)
        return defaultValue;
    const std::string wantedSection = paths::Trimmed(section);
    const std::string wantedKey = paths::Trimmed(key);

    bool inSection = false;
    bool sectionSeen = false;
    for (const Line& line : SplitLines(*contents)) {
        const Parsed parsed = ParseLine(line.raw);
        if (parsed.kind == Parsed::Section) {
            if (sectionSeen && inSection)
                break;  // only the first section of that name counts
            inSection = paths::SameNameIgnoringCase(parsed.name, wantedSection);
            sectionSeen = sectionSeen || inSection;
        } else if (inSection && parsed.kind == Parsed::Key && paths::SameNameIgnoringCase(parsed.name, wantedKey)) {
            return StripQuotes(parsed.value);
        }
    }
    return defaultValue;
}

namespace {

// The text of the file with `key` written (or removed); nothing when there
// is nothing to remove.
std::optional<std::string> WithKeyWritten(const std::optional<std::string>& contents, const std::string& section,
                                          const std::string& key, const std::optional<std::string>& value)
{
    std::vector<Line> lines = SplitLines(contents.value_or(std::string()));

    const std::string wantedSection = paths::Trimmed(section);
    const std::string wantedKey = paths::Trimmed(key);
    // New lines follow the file's own line ends.
    const bool crlf = !lines.empty() && !lines[0].raw.empty() && lines[0].raw.back() == '\r';
    const std::string cr = crlf ? "\r" : "";

    std::size_t sectionLine = lines.size();  // header of the first matching section
    std::size_t insertAt = lines.size();     // after its last key line
    std::size_t keyLine = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Parsed parsed = ParseLine(lines[i].raw);
        if (parsed.kind == Parsed::Section) {
            if (sectionLine != lines.size())
                break;
            if (paths::SameNameIgnoringCase(parsed.name, wantedSection)) {
                sectionLine = i;
                insertAt = i + 1;
            }
        } else if (sectionLine != lines.size() && parsed.kind == Parsed::Key) {
            insertAt = i + 1;
            if (paths::SameNameIgnoringCase(parsed.name, wantedKey)) {
                keyLine = i;
                break;
            }
        }
    }

    if (keyLine != lines.size()) {
        if (value) {
            const bool hadCr = !lines[keyLine].raw.empty() && lines[keyLine].raw.back() == '\r';
            lines[keyLine].raw = wantedKey + "=" + *value + (hadCr ? "\r" : "");
        } else {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(keyLine));
        }
    } else if (!value) {
        return std::nullopt; // nothing to remove
    } else if (sectionLine != lines.size()) {
        if (insertAt > 0)
            lines[insertAt - 1].terminated = true;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt),
                     Line{wantedKey + "=" + *value + cr, true});
    } else {
        if (!lines.empty())
            lines.back().terminated = true;
        lines.push_back({"[" + wantedSection + "]" + cr, true});
        lines.push_back({wantedKey + "=" + *value + cr, true});
    }

    std::string output;
    for (const Line& line : lines) {
        output += line.raw;
        if (line.terminated)
            output += '\n';
    }
    return output;
}

} // namespace

bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::optional<std::string>& value, const std::string& path)
{
    if (!IsWritableSection(section) || !IsWritableKey(key) || (value && HasLineBreak(*value)))
        return false;
    // Read, changed and saved under the file's lock, so that a write of
    // another process or thread in between is never lost.
    return paths::UpdateFileAtomic(path, [&](const std::optional<std::string>& contents) {
        return WithKeyWritten(contents, section, key, value);
    });
}

} // namespace platform::win32
