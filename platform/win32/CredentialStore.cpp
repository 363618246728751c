#include "platform/win32/CredentialStore.h"

#include "platform/win32/DebugOutput.h"

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace platform::win32 {
namespace {

// How long one call to the secret store may take before the value is kept in
// memory instead (an unlock prompt on a real desktop needs a few seconds).
constexpr auto SecretStoreTimeout = std::chrono::seconds(10);

class MemoryCredentialStore final : public CredentialStore {
public:
    bool Store(const std::string& name, const std::string& value) override
    {
        m_values[name] = value;
        return false;  // kept for this session only
    }

    std::optional<std::string> Lookup(const std::string& name) override
    {
        const auto it = m_values.find(name);
        if (it == m_values.end())
            return std::nullopt;
        return it->second;
    }

    void Forget(const std::string& name) { m_values.erase(name); }

private:
    std::map<std::string, std::string> m_values;
};

const SecretSchema* Schema()
{
    static const SecretSchema schema = {
        "net.korvanth.Credential",
        SECRET_SCHEMA_NONE,
        {
            {"name", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

// A session bus is reachable without starting one: an address in the
// environment or the per-user bus socket. Without either, the D-Bus library
// would try to launch a bus of its own, which must never happen here.
bool SessionBusConfigured()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return false;
    struct stat st;
    const std::string socket = std::string(runtime) + "/bus";
    return ::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Runs `call` with a cancellable that fires after the time-out, so a secret
// store that never answers cannot hold up the program.
template <typename Call>
auto WithTimeout(Call call)
{
    GCancellable* cancellable = g_cancellable_new();
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!done.wait_for(lock, SecretStoreTimeout, [&] { return finished; }))
            g_cancellable_cancel(cancellable);
    });
    auto result = call(cancellable);
    {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
    }
    done.notify_one();
    watchdog.join();
    g_object_unref(cancellable);
    return result;
}

class SystemCredentialStore final : public CredentialStore {
public:
    bool Store(const std::string& name, const std::string& value) override
    {
        if (StoreInSecretService(name, value)) {
            m_session.Forget(name);
            return true;
        }
        m_session.Store(name, value);
        OutputDebugString("Credential store: no secret store took the value \"" + name +
                          "\"; it is kept for this session only\n");
        return false;
    }

    std::optional<std::string> Lookup(const std::string& name) override
    {
        if (std::optional<std::string> value = m_session.Lookup(name))
            return value;
        return LookupInSecretService(name);
    }

private:
    bool Available() const { return !m_unavailable && SessionBusConfigured(); }

    void Failed(GError* error)
    {
        // The value itself never appears here; the error text is the store's own.
        OutputDebugString(std::string("Credential store: the secret store did not answer: ") +
                          (error && error->message ? error->message : "unknown error") + "\n");
        if (error)
            g_error_free(error);
        m_unavailable = true;
    }

    bool StoreInSecretService(const std::string& name, const std::string& value)
    {
        if (!Available())
            return false;
        GError* error = nullptr;
        const gboolean stored = WithTimeout([&](GCancellable* cancellable) {
            return secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, ("Korvanth: " + name).c_str(),
                                              value.c_str(), cancellable, &error, "name", name.c_str(), nullptr);
        });
        if (!stored) {
            Failed(error);
            return false;
        }
        return true;
    }

    std::optional<std::string> LookupInSecretService(const std::string& name)
    {
        if (!Available())
            return std::nullopt;
        GError* error = nullptr;
        gchar* password = WithTimeout([&](GCancellable* cancellable) {
            return secret_password_lookup_sync(Schema(), cancellable, &error, "name", name.c_str(), nullptr);
        });
        if (error) {
            if (password)
                secret_password_free(password);
            Failed(error);
            return std::nullopt;
        }
        if (!password)
            return std::nullopt;
        std::string value(password);
        secret_password_free(password);
        return value;
    }

    MemoryCredentialStore m_session;
    bool m_unavailable = false;
};

std::unique_ptr<CredentialStore>& CurrentStore()
{
    static std::unique_ptr<CredentialStore> store;
    return store;
}

} // namespace

std::unique_ptr<CredentialStore> MakeMemoryCredentialStore()
{
    return std::make_unique<MemoryCredentialStore>();
}

std::unique_ptr<CredentialStore> MakeSystemCredentialStore()
{
    return std::make_unique<SystemCredentialStore>();
}

CredentialStore& GetCredentialStore()
{
    std::unique_ptr<CredentialStore>& store = CurrentStore();
    if (!store)
        store = MakeSystemCredentialStore();
    return *store;
}

void SetCredentialStore(std::unique_ptr<CredentialStore> store)
{
    CurrentStore() = std::move(store);
}

} // namespace platform::win32
