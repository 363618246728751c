#pragma once
// A credential store for tests that answers like a working desktop secret
// store: every value is kept "beyond this run" (Store reports true), in
// memory.

#include <map>
#include <optional>
#include <string>

#include "platform/win32/CredentialStore.h"

namespace platform::win32::test {

class LastingCredentialStore : public CredentialStore {
public:
    bool Store(const std::string& name, const std::string& value) override
    {
        m_values[name] = value;
        return true;
    }
    std::optional<std::string> Lookup(const std::string& name) override
    {
        const auto it = m_values.find(name);
        return it == m_values.end() ? std::nullopt : std::optional<std::string>(it->second);
    }

private:
    std::map<std::string, std::string> m_values;
};

} // namespace platform::win32::test
