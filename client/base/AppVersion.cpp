/*
 * Reads the running program's version once from its file-version text and parses versions
 * announced by others. Versions are compared field by field: major, then minor, then build.
 */
#include "client/base/AppVersion.h"

#include "client/base/StringUtil.h"
#include "platform/win32/FileVersion.h"

#include <tuple>

namespace korvanth::client {

AppVersion& AppVersion::Instance()
{
    // Built on the first call only. Missing text becomes "", which has fewer than four fields and
    // so gives 0.0.0.
    static AppVersion version = FromFileVersionText(platform::win32::GetFileVersionText().value_or(std::string()));
    return version;
}

void AppVersion::Parse(const std::string& major, const std::string& minor, const std::string& build)
{
    // TextToInt takes the leading digits: "" gives 0 and "4x" gives 4.
    m_major = TextToInt(major);
    m_minor = TextToInt(minor);
    m_build = TextToInt(build);
}

bool AppVersion::IsOlderThan(const AppVersion& other) const
{
    // The tuples compare lexicographically. 1.0.3 is older than 1.1.0 because minor decides before
    // build is looked at.
    return std::tie(m_major, m_minor, m_build) < std::tie(other.m_major, other.m_minor, other.m_build);
}

AppVersion AppVersion::FromFileVersionText(const std::string& text)
{
    AppVersion version;
    // SplitString drops empty fields, so "0,,1,0,3" still yields four fields and reads as 1.0.3.
    const std::vector<std::string> fields = SplitString(text.c_str(), ',');
    // The first field is not part of the version: "0, 1, 0, 3" is 1.0.3.
    if (fields.size() >= 4)
        version.Parse(fields[1], fields[2], fields[3]);
    return version;
}

std::string GetVersionText()
{
    const AppVersion& version = AppVersion::Instance();
    return FormatInt(version.GetMajor()) + "." + FormatInt(version.GetMinor()) + "." + FormatInt(version.GetBuild());
}

} // namespace korvanth::client
