/*
 * Tests the roster model: how a Buddy files an address under a transport by its domain, which keys
 * JidMatches treats as one address, and how the BuddyList singleton adds, finds and removes
 * entries. The fixture tests reach BuddyList::Instance() through ChatFixture, whose content fake
 * exposes the avatar lookups made. FirstMatchInOrder is a plain walk of the list, and the indexed
 * Find must agree with it after every add and every removal, including duplicate and empty
 * addresses.
 */
#include "chat/BuddyList.h"
#include "chat/JidMatch.h"
#include "chat/tests/support/ChatFakes.h"

#include <string>
#include <vector>

namespace korvanth::chat::test {

TEST(Buddy, SetJidClassifiesTheGatewayByDomain)
{
    // Each row gives the address passed to SetJid, the address GetJid must return afterwards, the
    // transport tag expected and whether the buddy counts as native.
    struct Case {
        const char* jid;
        const char* storedJid;
        const char* transport;
        bool native;
    };
    const Case cases[] = {
        {"bob@aim.example", "bob@aim.example", "AIM", false},
        {"Bob@AIM.Example", "bob@aim.example", "AIM", false},  // gateway addresses are kept in lower case
        {"X@icq.example", "X@icq.example", "ICQ", false},       // others keep their case
        {"x@ICQ.example", "x@ICQ.example", "ICQ", false},
        {"x@msn.example", "x@msn.example", "MSN", false},
        {"x@localhost", "x@localhost", "KOR", true},
        {"x", "x", "KOR", true},
        {"x@", "x@", "KOR", true},
        // A native server whose name merely starts with a, i or m stays native.
        {"x@mail.example", "x@mail.example", "KOR", true},
        {"x@aimless.example", "x@aimless.example", "KOR", true},
        {"x@im.example", "x@im.example", "KOR", true},
        {"x@aim", "x@aim", "KOR", true},
    };
    for (const Case& c : cases) {
        Buddy buddy;
        EXPECT_EQ(buddy.GetStatus(), 3);
        EXPECT_FALSE(buddy.IsOnline());
        buddy.SetJid(c.jid);
        EXPECT_EQ(buddy.GetJid(), c.storedJid) << c.jid;
        EXPECT_EQ(buddy.GetTransport(), c.transport) << c.jid;
        EXPECT_EQ(buddy.IsNative(), c.native) << c.jid;
    }
}

TEST(Buddy, OnlineMeansOnlineOrAway)
{
    Buddy buddy;
    // The values 0 and 4 lie on both sides of the range, so IsOnline must hold for exactly 1 and
    // 2; a test such as status < 3 would fail on 0.
    for (int status : {1, 2, 3, 0, 4}) {
        buddy.SetStatus(status);
        EXPECT_EQ(buddy.IsOnline(), status == 1 || status == 2) << status;
    }
}

TEST(JidMatch, MatchesTheAddressOrItWithAResourceOnly)
{
    struct Case {
        const char* stored;
        const char* key;
        bool matches;
    };
    // Case is ignored on both sides, and a key matches when it is the stored text alone or
    // followed by "/" and any resource, even an empty one. A key that extends the stored text
    // ("localhost.evil…", "bobby") or shortens it fails, and an empty string on either side never
    // matches. Text that is no address, such as "Buddies", follows the same rule.
    const Case cases[] = {
        {"bob@localhost", "bob@localhost", true},
        {"bob@localhost", "bob@localhost/korvanth", true},
        {"bob@localhost", "bob@localhost/", true},
        {"bob@localhost", "BOB@LocalHost/Home", true},
        {"Bob@LOCALHOST", "bob@localhost", true},
        {"bob@localhost", "bob@localhost.evil.example", false},
        {"bob@localhost", "bob@localhost.evil/x", false},
        {"bob@localhost", "bob@localhos", false},
        {"bob@localhost", "bobby@localhost", false},
        {"bob@localhost", "", false},
        {"", "bob@localhost", false},
        {"", "", false},
        {"Buddies", "Buddies", true},
        {"Buddies", "buddies", true},
        {"Buddies", "Buddies2", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JidMatches(c.stored, c.key), c.matches) << c.stored << " vs " << c.key;
    // BareJid cuts at the first slash, so a resource holding its own slash is dropped whole; an
    // address without one comes back unchanged.
    EXPECT_EQ(BareJid("bob@localhost/korvanth/x"), "bob@localhost");
    EXPECT_EQ(BareJid("bob@localhost"), "bob@localhost");
}

using BuddyListTest = ChatFixture;

TEST_F(BuddyListTest, RosterOperations)
{
    BuddyList& roster = BuddyList::Instance();
    Buddy* bob = roster.AddBuddy("bob@localhost", "Bob");
    ASSERT_NE(bob, nullptr);
    // Both files are filled on the first add, the avatar through one lookup in the content fake;
    // the count below shows the two repeated adds made none.
    EXPECT_EQ(bob->GetAvatarFile(), "avatar-of-bob@localhost");
    EXPECT_EQ(bob->GetSceneFile(), "\\opt\\k\\scenes/\\CITY\\CITY.TNX");
    EXPECT_EQ(bob->GetNickname(), "Bob");

    // A second add of the same address (any case, any resource) is the same entry.
    EXPECT_EQ(roster.AddBuddy("bob@localhost", "Robert"), bob);
    EXPECT_EQ(roster.AddBuddy("BOB@localhost/korvanth", "Bobby"), bob);
    // A repeated add returns the existing entry without renaming it, so "Robert" and "Bobby" are
    // dropped.
    EXPECT_EQ(bob->GetNickname(), "Bob");
    EXPECT_EQ(content.avatarLookups.size(), 1u);

    // A longer domain is somebody else.
    Buddy* evil = roster.AddBuddy("bob@localhost.evil.example", "Mallory");
    EXPECT_NE(evil, bob);
    Buddy* carol = roster.AddBuddy("carol@localhost", "Carol");
    Buddy* dave = roster.AddBuddy("dave@aim.example", "Dave");
    ASSERT_EQ(roster.GetCount(), 4u);

    // The resource on the key is ignored, so "/home" reaches Bob, and the look-alike key with "/x"
    // reaches only its own entry.
    EXPECT_EQ(roster.Find("bob@localhost/home"), bob);
    EXPECT_EQ(roster.Find("bob@localhost.evil.example/x"), evil);
    EXPECT_EQ(roster.Find("erin@localhost"), nullptr);
    EXPECT_EQ(roster.Find(""), nullptr);

    // Removing a middle entry keeps the order of the rest.
    EXPECT_TRUE(roster.Remove("bob@localhost.evil.example"));
    ASSERT_EQ(roster.GetCount(), 3u);
    // Removing the second of four shifts the later two down by one; index 3, now past the end,
    // yields nullptr rather than failing.
    EXPECT_EQ(roster.GetBuddy(0), bob);
    EXPECT_EQ(roster.GetBuddy(1), carol);
    EXPECT_EQ(roster.GetBuddy(2), dave);
    EXPECT_EQ(roster.GetBuddy(3), nullptr);
    EXPECT_FALSE(roster.Remove("erin@localhost"));
    EXPECT_EQ(roster.GetCount(), 3u);

    bob->SetStatus(1);
    carol->SetStatus(2);
    // SetAllStatus overrides each entry's own status: Bob at 1 and Carol at 2 both end at 3, which
    // is not online.
    roster.SetAllStatus(3);
    for (unsigned i = 0; i < roster.GetCount(); ++i)
        EXPECT_FALSE(roster.GetBuddy(i)->IsOnline());

    roster.RemoveAll();
    EXPECT_EQ(roster.GetCount(), 0u);
    EXPECT_EQ(roster.GetBuddy(0), nullptr);
}

// The first buddy in list order that JidMatches the key: the rule every
// lookup of the roster keeps, however it is indexed.
Buddy* FirstMatchInOrder(const BuddyList& roster, const std::string& key)
{
    // No index, only list order, so this serves as the reference answer; it relies on GetBuddy
    // being non-null for every index below GetCount.
    for (unsigned i = 0; i < roster.GetCount(); ++i) {
        if (JidMatches(roster.GetBuddy(i)->GetJid(), key))
            return roster.GetBuddy(i);
    }
    return nullptr;
}

TEST_F(BuddyListTest, LookupsFindTheFirstMatchInListOrderThroughAddsAndRemovals)
{
    BuddyList& roster = BuddyList::Instance();
    // Keys cover case variants, resources with extra slashes, a trailing slash, a prefix of a
    // stored address, a longer domain, and degenerate strings such as "", "/" and "@".
    const std::vector<std::string> keys = {"bob@localhost",
                                           "BOB@LOCALHOST",
                                           "Bob@LocalHost/Home",
                                           "bob@localhost/",
                                           "bob@localhost/home/x",
                                           "bob@localhost.evil",
                                           "bob@localhos",
                                           "carol@localhost/korvanth",
                                           "CAROL@localhost",
                                           "dave@aim.example",
                                           "DAVE@AIM.EXAMPLE/gaim",
                                           "erin@localhost/work",
                                           "erin@localhost",
                                           "erin@localhost/work/desk",
                                           "ERIN@LOCALHOST/WORK",
                                           "erin@localhost/home",
                                           "frank",
                                           "FRANK/x",
                                           "",
                                           "/",
                                           "@",
                                           "x@y/z/w"};
    // Each step adds (+) or removes (-) an address; after each, every key
    // finds what the walk over the list finds.
    const std::vector<std::string> steps = {"+bob@localhost",
                                            "+Bob@LOCALHOST/Phone",
                                            "+carol@localhost",
                                            "+erin@localhost/work",
                                            "+dave@AIM.example",
                                            "+erin@localhost",
                                            "+",
                                            "+frank",
                                            "+",
                                            "-carol@localhost/any",
                                            "+CAROL@localhost",
                                            "-bob@localhost",
                                            "-erin@localhost/work/x",
                                            "+bob@localhost/home",
                                            "+bob@localhost",
                                            "-FRANK",
                                            "+x@y/z",
                                            "-",
                                            "-erin@localhost",
                                            "-erin@localhost"};
    unsigned expectedCount = 0;
    for (const std::string& step : steps) {
        // For "+" and "-" alone the address is empty: no stored address matches an empty key, so
        // each "+" appends another empty entry and the "-" removes nothing.
        const std::string jid = step.substr(1);
        if (step[0] == '+') {
            // The expected result is taken before the add: if an entry already matches, AddBuddy
            // must return it, otherwise a new entry must appear last. For example
            // "+erin@localhost" after "+erin@localhost/work" appends a second Erin, since a stored
            // resource does not match the bare key.
            Buddy* before = FirstMatchInOrder(roster, jid);
            Buddy* added = roster.AddBuddy(jid, "n");
            if (before != nullptr) {
                EXPECT_EQ(added, before) << step;
            } else {
                ++expectedCount;
                EXPECT_EQ(roster.GetBuddy(roster.GetCount() - 1), added) << step;
            }
        } else {
            // Removal must take out exactly the first match in order and keep the rest in order;
            // "-erin@localhost/work/x" removes the stored "erin@localhost/work", which that key
            // extends by "/x".
            Buddy* match = FirstMatchInOrder(roster, jid);
            std::vector<Buddy*> rest;
            for (unsigned i = 0; i < roster.GetCount(); ++i) {
                if (roster.GetBuddy(i) != match)
                    rest.push_back(roster.GetBuddy(i));
            }
            EXPECT_EQ(roster.Remove(jid), match != nullptr) << step;
            if (match != nullptr)
                --expectedCount;
            ASSERT_EQ(roster.GetCount(), rest.size()) << step;
            for (unsigned i = 0; i < rest.size(); ++i)
                EXPECT_EQ(roster.GetBuddy(i), rest[i]) << step << ": the others keep their order";
        }
        ASSERT_EQ(roster.GetCount(), expectedCount) << step;
        // Every key and every stored address is looked up after every step, so any index behind
        // Find must track adds, removals, duplicates and empty entries alike.
        for (const std::string& key : keys)
            EXPECT_EQ(roster.Find(key), FirstMatchInOrder(roster, key)) << "after " << step << ", key " << key;
        for (unsigned i = 0; i < roster.GetCount(); ++i) {
            const std::string& stored = roster.GetBuddy(i)->GetJid();
            EXPECT_EQ(roster.Find(stored), FirstMatchInOrder(roster, stored)) << "after " << step;
        }
    }
    // Both "erin@localhost/work" and "erin@localhost" were listed at one time:
    // a key matching both found the earlier one.
    roster.RemoveAll();
    Buddy* work = roster.AddBuddy("erin@localhost/work", "Work");
    Buddy* erin = roster.AddBuddy("Erin@Localhost", "Erin");
    // With the resource entry listed first, a key extending its resource goes to it; once that
    // entry is removed, the same key falls to the bare entry, which it also matches despite the
    // different case.
    EXPECT_EQ(roster.Find("erin@localhost/work/desk"), work);
    EXPECT_EQ(roster.Find("erin@localhost/home"), erin);
    EXPECT_TRUE(roster.Remove("erin@localhost/work"));
    EXPECT_EQ(roster.Find("erin@localhost/work/desk"), erin);
    roster.RemoveAll();
    EXPECT_EQ(roster.Find("erin@localhost"), nullptr);
    EXPECT_EQ(roster.AddBuddy("erin@localhost", "Again")->GetNickname(), "Again");
}

} // namespace korvanth::chat::test
