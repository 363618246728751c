#pragma once
// Stands in for the one per-user registry string the client keeps (the chat
// password). Values go to the desktop's secret store when one answers, and
// otherwise stay in memory for the session only.

#include <memory>
#include <optional>
#include <string>

namespace platform::win32 {

class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // Stores `value` under `name`; false when it could only be kept in memory
    // or not at all.
    virtual bool Store(const std::string& name, const std::string& value) = 0;
    // The value stored under `name`, or nothing.
    virtual std::optional<std::string> Lookup(const std::string& name) = 0;
};

// An in-memory store (tests; and the fallback when no secret store answers).
std::unique_ptr<CredentialStore> MakeMemoryCredentialStore();

// The desktop's secret store (Secret Service through libsecret), falling back
// to memory for values it cannot store. Never logs a value.
std::unique_ptr<CredentialStore> MakeSystemCredentialStore();

// The store the process uses. Tests install their own with
// SetCredentialStore; passing null restores the system store.
CredentialStore& GetCredentialStore();
void SetCredentialStore(std::unique_ptr<CredentialStore> store);

} // namespace platform::win32
