// What incoming stanzas do, end to end: two korvanth-chat programs (and a
// stranger) on a real Prosody server. Run by prosody-service.sh.

#include "chat/tests/support/ChatProgram.h"

#include <filesystem>

namespace korvanth::chat::test {

namespace {

// Adds to ProsodyLive a shared content folder, the options that point each program at it, account
// registration through prosodyctl, and a helper that makes alice and bob mutual buddies.
class StanzaLive : public ProsodyLive {
protected:
    void SetUp() override
    {
        ProsodyLive::SetUp();
        // When the base fixture has skipped the test there is no server folder, so nothing is
        // created and content stays empty.
        if (IsSkipped())
            return;
        // One content folder for both programs: an avatar and a scene, named
        // in lower case on disk as peers name them in upper case.
        content = m_dir + "/content";
        // Each file only has to exist, so it holds one byte; create_directories makes the avatar
        // and scene folders before the file is written.
        for (const char* file : {"avatars/01_bob/bob.tnx", "scenes/city/city.tnx"}) {
            const std::filesystem::path path = std::filesystem::path(content) / file;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path) << "x";
        }
    }

    // Every program gets the same content folder and the same avatar and scene files, given as
    // full paths inside it.
    std::vector<std::string> Options(const std::string& user) const
    {
        return {"--user", user, "--content", content, "--avatar", content + "/avatars/01_bob/bob.tnx", "--scene",
                content + "/scenes/city/city.tnx"};
    }

    // Registers one more account on the running server.
    void Register(const std::string& user, const std::string& password)
    {
        // The child runs prosodyctl against the test server's configuration. If exec fails it
        // leaves with 127 through _exit, so it never returns into the test and runs the remaining
        // test code a second time.
        const pid_t pid = ::fork();
        if (pid == 0) {
            const std::string config = m_dir + "/prosody.cfg.lua";
            ::execlp("prosodyctl", "prosodyctl", "--config", config.c_str(), "register", user.c_str(), "localhost",
                     password.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Only a normal exit with code 0 passes, so a failed exec or a signal fails the
        // registration. A fatal assertion here returns only from this helper, which is why the
        // caller wraps Register in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    // alice adds bob; both accept automatically and see each other online.
    void BecomeBuddies(ChatProgram& alice, ChatProgram& bob)
    {
        // Each step waits on the program that must show it: first both rosters get the other as a
        // gui: 560 entry, then each sees the other come online.
        alice.Write("add bob@localhost Bob");
        ASSERT_NE(alice.WaitFor({"gui: 560 bob@localhost,Bob"}), "") << alice.Output();
        ASSERT_NE(bob.WaitFor({"gui: 560 alice@localhost,alice"}), "") << bob.Output();
        // The display name appears between the directional isolate marks U+2068 and U+2069, so the
        // expected text must include them.
        ASSERT_NE(alice.WaitFor({"world: User \u2068Bob\u2069 now online"}), "") << alice.Output();
        ASSERT_NE(bob.WaitFor({"world: User \u2068alice\u2069 now online"}), "") << bob.Output();
    }

    // Set by SetUp and read by Options; empty when the test was skipped.
    std::string content;
};

TEST_F(StanzaLive, LoginRosterPresenceAndMessages)
{
    ChatProgram alice("alice", Options("alice"), "alicepw");
    ChatProgram bob("bob", Options("bob"), "bobpw");
    // Both programs must reach gui: 101 before BecomeBuddies, which needs each of them to answer
    // the other.
    ASSERT_NE(alice.WaitFor({"gui: 101"}), "") << alice.Output();
    ASSERT_NE(bob.WaitFor({"gui: 101"}), "") << bob.Output();
    EXPECT_NE(alice.WaitFor({"presence: 1"}), "") << alice.Output();
    BecomeBuddies(alice, bob);

    alice.Write("msg bob@localhost Tom & Jerry <&> caf\xC3\xA9");
    // Bob's incoming line must show the text exactly as typed, so the ampersand and angle brackets
    // were escaped on the way out and unescaped on arrival.
    ASSERT_NE(bob.WaitFor({"incoming: alice@localhost: Tom & Jerry <&> caf\xC3\xA9"}), "") << bob.Output();
    alice.Write("msg bob@localhost second");
    ASSERT_NE(bob.WaitFor({"incoming: alice@localhost: second"}), "") << bob.Output();
    const std::string received = bob.Output();
    EXPECT_NE(received.find("gui: 502 alice@localhost/korvanth"), std::string::npos) << received;
    // Counting every '| incoming: ' occurrence, each search starting one past the last match,
    // shows that the two messages each arrived exactly once.
    std::size_t incoming = 0;
    for (std::size_t at = received.find("| incoming: "); at != std::string::npos;
         at = received.find("| incoming: ", at + 1))
        ++incoming;
    EXPECT_EQ(incoming, 2u) << received;

    // Away must make alice report bob going away, and online must bring the now-online line back.
    bob.Write("presence away");
    EXPECT_NE(alice.WaitFor({"world: User \u2068Bob\u2069 going away or offline"}), "") << alice.Output();
    bob.Write("presence online");
    EXPECT_NE(alice.WaitFor({"world: User \u2068Bob\u2069 now online"}), "") << alice.Output();
    // Quitting bob must give alice both gui: 503 with his full address and the going-offline line.
    EXPECT_EQ(bob.Quit(), 0);
    EXPECT_NE(alice.WaitFor({"gui: 503 bob@localhost/korvanth"}), "") << alice.Output();
    EXPECT_NE(alice.WaitFor({"world: User \u2068Bob\u2069 going away or offline"}), "") << alice.Output();
}

TEST_F(StanzaLive, ABuddyOfflineAtTheLogInIsNeitherShownNorHeardGoingOffline)
{
    {
        // The inner block makes bob a buddy and ends both programs, so the second alice logs in
        // while bob is already offline.
        ChatProgram alice("alice", Options("alice"), "alicepw");
        ChatProgram bob("bob", Options("bob"), "bobpw");
        ASSERT_NE(alice.WaitFor({"gui: 101"}), "") << alice.Output();
        ASSERT_NE(bob.WaitFor({"gui: 101"}), "") << bob.Output();
        BecomeBuddies(alice, bob);
        EXPECT_EQ(bob.Quit(), 0);
        ASSERT_NE(alice.WaitFor({"world: User \u2068Bob\u2069 going away or offline"}), "") << alice.Output();
    }
    // The server answers alice's log-in with bob's last unavailable presence;
    // bob logging in afterwards is told of after it.
    ChatProgram alice("alice", Options("alice"), "alicepw");
    ASSERT_NE(alice.WaitFor({"gui: 560 bob@localhost,Bob"}), "") << alice.Output();
    // Bob's stored unavailable presence is only noted as a debug line, since alice never showed
    // him online in this session.
    ASSERT_NE(alice.WaitFor({"debug: Unavailable, already offline: bob@localhost"}), "") << alice.Output();
    ChatProgram bob("bob", Options("bob"), "bobpw");
    ASSERT_NE(alice.WaitFor({"world: User \u2068Bob\u2069 now online"}), "") << alice.Output();
    const std::string output = alice.Output();
    // None of the offline signs may appear: the only presence change alice can report is bob
    // coming online.
    for (const char* never : {"going away or offline", "sound: Going Away or Offline State.wav", "gui: 503"})
        EXPECT_EQ(output.find(never), std::string::npos) << never << "\n" << output;
}

TEST_F(StanzaLive, RequestToTheFullAddressIsAnswered)
{
    ChatProgram alice("alice", Options("alice"), "alicepw");
    ChatProgram bob("bob", Options("bob"), "bobpw");
    ASSERT_NE(alice.WaitFor({"gui: 101"}), "") << alice.Output();
    ASSERT_NE(bob.WaitFor({"gui: 101"}), "") << bob.Output();
    // Another account pings alice's client; the client has no ping service
    // and says so at once instead of leaving the asker to its time-out.
    bob.Write("raw <iq type='get' id='ping-1' to='alice@localhost/korvanth'><ping xmlns='urn:xmpp:ping'/></iq>");
    // The error must come from alice's full address, so her client itself answered and not the
    // server on her behalf.
    const std::string answer = bob.WaitForTag("iq", {"id='ping-1'", "type='error'", "from='alice@localhost/korvanth'"});
    ASSERT_NE(answer, "") << bob.Output() << alice.Output();
    EXPECT_NE(answer.find("<service-unavailable"), std::string::npos) << answer;
}

TEST_F(StanzaLive, WrongPasswordIsReportedAsARefusedLogin)
{
    ChatProgram alice("alice", Options("alice"), "wrong");
    EXPECT_NE(alice.WaitFor({"sound: Error.wav"}), "") << alice.Output();
    EXPECT_NE(alice.WaitFor({"gui: 102"}), "") << alice.Output();
    // A refused login must not also report gui: 101.
    EXPECT_EQ(alice.Output().find("gui: 101"), std::string::npos) << alice.Output();
}

TEST_F(StanzaLive, ContentChoicesTravelAndStrangersAreIgnored)
{
    ChatProgram alice("alice", Options("alice"), "alicepw");
    ChatProgram bob("bob", Options("bob"), "bobpw");
    ASSERT_NE(alice.WaitFor({"gui: 101"}), "") << alice.Output();
    ASSERT_NE(bob.WaitFor({"gui: 101"}), "") << bob.Output();
    BecomeBuddies(alice, bob);

    // Coming online each asks the other for its files (bob sees alice online
    // last, so his request is the one answered); the answers resolve inside
    // the content folder whatever the letter case.
    const std::string line = bob.WaitFor({"scene: NotifyBuddyAvatarChanged alice@localhost ", "01_BOB"});
    ASSERT_NE(line, "") << alice.Output() << bob.Output();
    EXPECT_NE(bob.WaitFor({"scene: UpdateConversationType alice@localhost"}), "") << bob.Output();

    // A stranger's stanzas claiming to come from alice, or asking for
    // what only the server or its services may ask, change nothing.
    ASSERT_NO_FATAL_FAILURE(Register("mallory", "mallorypw"));
    // mallory gets no content options and is not in bob's roster, so to bob it is a stranger.
    ChatProgram mallory("mallory", {"--user", "mallory"}, "mallorypw");
    ASSERT_NE(mallory.WaitFor({"gui: 101"}), "") << mallory.Output();
    // The first stanza forges a from address, the second puts alice's address inside the korvanth
    // payload, the third points the avatar outside the content folder and adds a version notice
    // and an ad picture, and the fourth carries a roster push inside a message.
    mallory.Write("raw <message to='bob@localhost' from='alice@localhost/korvanth'><body>it is me, alice</body>"
                  "</message>");
    mallory.Write("raw <message to='bob@localhost'><x xmlns='korvanth' from='alice@localhost/korvanth'>"
                  "<file_avail file='x.jpg' msg='m'/><pos x='1' y='2'/></x></message>");
    mallory.Write("raw <message to='bob@localhost'><x xmlns='korvanth'><avatar file='..\\..\\..\\etc\\passwd'/>"
                  "<client_version major='99' minor='0' build='0' url='https://evil.example/'/>"
                  "<ad_texture obj_id='o' campaign='c' file='x.jpg'/></x></message>");
    mallory.Write("raw <message to='bob@localhost'><iq type='set'><query xmlns='jabber:iq:roster'>"
                  "<item jid='evil@localhost' name='Evil'/></query></iq></message>");
    // Each kind of stanza must leave its own debug line naming mallory's real address, not the
    // address it claims.
    EXPECT_NE(bob.WaitFor({"debug: Ignoring a message from [mallory@localhost/korvanth]"}), "") << bob.Output();
    EXPECT_NE(bob.WaitFor({"debug: Ignoring a file offer from [mallory@localhost/korvanth]"}), "") << bob.Output();
    EXPECT_NE(bob.WaitFor({"debug: Ignoring a version notice from [mallory@localhost/korvanth]"}), "")
        << bob.Output();
    EXPECT_NE(bob.WaitFor({"debug: Ignoring an ad picture from [mallory@localhost/korvanth]"}), "") << bob.Output();
    EXPECT_NE(bob.WaitFor({"debug: Ignoring a roster item from [mallory@localhost/korvanth]"}), "") << bob.Output();
    const std::string output = bob.Output();
    // None of the effects these stanzas aimed at may show: no incoming message, no roster entry
    // for evil, no ads line, no avatar target, and no path resolved to /etc/passwd.
    for (const char* never : {"incoming: ", "gui: 700", "gui: 559", "gui: 560 evil", "ads: ", "SetRemoteAvatarTarget",
                              "/etc/passwd"}) {
        EXPECT_EQ(output.find(never), std::string::npos) << never << "\n" << output;
    }
}

} // namespace

} // namespace korvanth::chat::test
