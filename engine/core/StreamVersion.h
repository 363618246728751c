#pragma once
// The version of a scene file, from its 21-byte header "Tarnuxe Version 1.04"
// plus NUL. Comparisons use major * 100 + minor; unset is (-1, -1).

namespace Tnx {

class StreamVersion {
public:
    static constexpr int CURRENT_MAJOR = 1;
    static constexpr int CURRENT_MINOR = 4;
    // "Tarnuxe Version 1.04" and its NUL.
    static constexpr int HEADER_SIZE = 21;
    static const char CURRENT_HEADER[HEADER_SIZE];

    constexpr StreamVersion(int major = -1, int minor = -1) : m_major(major), m_minor(minor) {}

    // Reads the first 21 bytes of header; (-1, -1) unless they hold 20
    // non-NUL characters starting "Tarnuxe Version ", a NUL, and the numbers
    // convert.
    static StreamVersion Parse(const char* header);
    static constexpr StreamVersion Current() { return {CURRENT_MAJOR, CURRENT_MINOR}; }

    bool IsValid() const { return m_major > 0 && m_major < 10 && m_minor >= 0 && m_minor < 100; }
    int GetMajor() const { return m_major; }
    int GetMinor() const { return m_minor; }
    int GetCombined() const { return 100 * m_major + m_minor; }

    bool operator==(const StreamVersion& v) const { return GetCombined() == v.GetCombined(); }
    bool operator!=(const StreamVersion& v) const { return GetCombined() != v.GetCombined(); }
    bool operator<(const StreamVersion& v) const { return GetCombined() < v.GetCombined(); }
    bool operator<=(const StreamVersion& v) const { return GetCombined() <= v.GetCombined(); }
    bool operator>(const StreamVersion& v) const { return GetCombined() > v.GetCombined(); }
    bool operator>=(const StreamVersion& v) const { return GetCombined() >= v.GetCombined(); }

private:
    int m_major;
    int m_minor;
};

} // namespace Tnx
