// Runs against a real Secret Service (started by secret-service-test.sh in a
// private session bus with a private, unlocked keyring).
#include "platform/win32/CredentialStore.h"
#include "platform/win32/DebugOutput.h"

#include <gtest/gtest.h>

namespace win32 = platform::win32;

TEST(SecretService, PasswordRoundTripsThroughTheKeyring)
{
    std::string log;
    win32::SetDebugSink([&log](const std::string& text) { log += text; });
    const std::string password = "Pw" + std::string(296, 'k') + "End!";

    {
        std::unique_ptr<win32::CredentialStore> store = win32::MakeSystemCredentialStore();
        EXPECT_EQ(store->Lookup("zizuzad"), std::nullopt);
        EXPECT_TRUE(store->Store("zizuzad", password)) << log;
    }
    {
        // A new store has no session copy: the value comes from the keyring.
        std::unique_ptr<win32::CredentialStore> store = win32::MakeSystemCredentialStore();
        EXPECT_EQ(store->Lookup("zizuzad"), password);
        EXPECT_TRUE(store->Store("zizuzad", "changed"));
        EXPECT_EQ(store->Lookup("other"), std::nullopt);
    }
    EXPECT_EQ(win32::MakeSystemCredentialStore()->Lookup("zizuzad"), "changed");
    EXPECT_EQ(log.find("Pw"), std::string::npos) << log;
    win32::SetDebugSink({});
}
