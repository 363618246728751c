#pragma once
// A private temporary folder for a test, removed with everything in it when
// the object goes.

#include "platform/paths/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace platform::paths::test {

class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "korvanth")
    {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        m_native = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_native, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Native() const { return m_native; } // "/tmp/korvanth-..."
    std::string Internal() const { return ToInternal(m_native); } // "\tmp\korvanth-..."

private:
    std::string m_native;
};

} // namespace platform::paths::test
