// The chat stack against a real Prosody server, driven through the
// korvanth-chat program. Run by prosody-service.sh (see chat/CMakeLists.txt),
// which provides the server in a private network namespace and names its
// folder in KORVANTH_PROSODY_DIR.

#include "chat/tests/support/ChatProgram.h"

namespace korvanth::chat::test {

TEST_F(ProsodyLive, LogsInGetsTheRosterAndSendsPresence)
{
    ChatProgram alice("alice", {"--user", "alice", "--server", "localhost"}, "alicepw");
    ASSERT_NE(alice.WaitFor({"world: Connected..."}), "") << alice.Output();
    ASSERT_NE(WaitForLogin(alice), "") << alice.Output();
    // Everything up to here may have come in one chunk: look from the start.
    alice.Rewind();
    EXPECT_NE(alice.WaitForTag("iq", {"id='roster_0'", "type='result'"}), "") << alice.Output();
    alice.Rewind();
    // The server reflects the Online presence back to its sender.
    EXPECT_NE(alice.WaitForTag("presence", {"from='alice@localhost/korvanth'"}), "") << alice.Output();
    alice.Write("presence away");
    EXPECT_NE(alice.WaitFor({"presence: 2"}), "") << alice.Output();
    EXPECT_NE(alice.WaitFor({"<show>away</show><status>Away</status>"}), "") << alice.Output();
    EXPECT_EQ(alice.Quit(), 0);
    const std::string output = alice.Output();
    EXPECT_NE(output.find("state: logged-off"), std::string::npos) << output;
    EXPECT_EQ(output.find("alicepw"), std::string::npos) << output;
    EXPECT_NE(ServerLog().find("Authenticated as alice@localhost"), std::string::npos);
}

TEST_F(ProsodyLive, MessageReachesTheOtherClient)
{
    const std::string passwordFile = m_dir + "/bob.password";
    std::ofstream(passwordFile) << "bobpw\n";
    ChatProgram bob("bob", {"--user", "bob", "--password-file", passwordFile}, "");
    ASSERT_NE(WaitForLogin(bob), "") << bob.Output();
    ChatProgram alice("alice", {"--user", "alice", "--server", "localhost"}, "alicepw");
    ASSERT_NE(WaitForLogin(alice), "") << alice.Output();

    alice.Write("msg bob@localhost Tom & Jerry <3 'hi' caf\xC3\xA9 \x01!");
    const std::string line = bob.WaitFor({"recv: ", "<body>Tom &amp; Jerry &lt;3 &apos;hi&apos; caf\xC3\xA9 !</body>"});
    ASSERT_NE(line, "") << bob.Output() << alice.Output();
    EXPECT_NE(line.find("from='alice@localhost/korvanth'"), std::string::npos) << line;
    // The stream survived the control character: the next message arrives too.
    alice.Write("msg bob@localhost second");
    EXPECT_NE(bob.WaitFor({"<body>second</body>"}), "") << bob.Output();
    EXPECT_EQ(bob.Output().find("bobpw"), std::string::npos);
}

TEST_F(ProsodyLive, WrongPasswordLeavesTheClientOffline)
{
    ChatProgram alice("alice", {"--user", "alice"}, "not-the-password");
    ASSERT_NE(alice.WaitForTag("iq", {"id='auth2'", "type='error'"}), "") << alice.Output();
    alice.Rewind();
    EXPECT_NE(alice.WaitFor({"recv: ", "<not-authorized"}), "") << alice.Output();
    // Nothing makes the client online; the server never authenticated it.
    alice.WaitFor({"presence: 1"}, std::chrono::milliseconds(1500));
    const std::string output = alice.Output();
    EXPECT_EQ(output.find("presence: 1"), std::string::npos) << output;
    EXPECT_EQ(output.find("not-the-password"), std::string::npos) << output;
    const std::string log = ServerLog();
    EXPECT_EQ(log.find("Authenticated as alice"), std::string::npos) << log;
    EXPECT_NE(log.find("test password for user 'alice'"), std::string::npos);
    EXPECT_EQ(log.find("not-the-password"), std::string::npos);
}

TEST_F(ProsodyLive, ReconnectsWhenTheServerIsBack)
{
    ChatProgram alice("alice", {"--user", "alice", "--reconnect", "2"}, "alicepw");
    ASSERT_NE(WaitForLogin(alice), "") << alice.Output();

    Service("stop");
    ASSERT_NE(alice.WaitFor({"state: disconnected"}), "") << alice.Output();
    EXPECT_NE(alice.Output().find("debug: Connection has now CLOSED"), std::string::npos) << alice.Output();
    // While the server is away the attempts fail and are tried again after
    // the interval (its length is checked against a fake clock in the unit
    // tests; wall-clock gaps are not reliable on a loaded machine).
    ASSERT_NE(alice.WaitFor({"world: Connection failed..will attempt reconnect in 2 seconds"}), "") << alice.Output();
    ASSERT_NE(alice.WaitFor({"world: Attempting reconnect.."}), "") << alice.Output();

    Service("start");
    ASSERT_NE(alice.WaitFor({"world: Connected..."}), "") << alice.Output();
    EXPECT_NE(alice.WaitFor({"state: connected"}), "") << alice.Output();
    EXPECT_NE(WaitForLogin(alice), "") << alice.Output();
}

} // namespace korvanth::chat::test
