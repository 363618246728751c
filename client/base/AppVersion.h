#pragma once
// The running program's version (from its "FileVersion" text, whose first
// field is dropped: "0, 1, 0, 3" is 1.0.3) and versions the server announces.

#include <string>

namespace korvanth::client {

class AppVersion {
public:
    AppVersion() = default;
    static AppVersion& Instance();

    void Parse(const std::string& major, const std::string& minor, const std::string& build);
    bool IsOlderThan(const AppVersion& other) const;

    int GetMajor() const { return m_major; }
    int GetMinor() const { return m_minor; }
    int GetBuild() const { return m_build; }

    // Builds a version from a file-version text; 0.0.0 with fewer than four fields.
    static AppVersion FromFileVersionText(const std::string& text);

private:
    int m_major = 0;
    int m_minor = 0;
    int m_build = 0;
};

// "major.minor.build" of the running program.
std::string GetVersionText();

} // namespace korvanth::client
