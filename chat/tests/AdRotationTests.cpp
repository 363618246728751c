// Ad slots, the rotation clock and putting pictures on the scene.
#include "chat/AdServerLink.h"

#include "platform/paths/tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/init.h>

#include <filesystem>
#include <fstream>

namespace korvanth::chat::test {

namespace fs = std::filesystem;

namespace {

// Records each request as one space-joined string, so an empty field shows as a double space: an
// empty campaign gives "ad 256x128 board  12345 2 US CA f".
struct RecordingAdSender : AdLinkSender {
    std::vector<std::string> sent;
    void SendAdRequest(const std::string& size, const std::string& node, const std::string& campaign,
                       const std::string& zip, const std::string& ageGroup, const std::string& country,
                       const std::string& state, const std::string& gender) override
    {
        sent.push_back("ad " + size + " " + node + " " + campaign + " " + zip + " " + ageGroup + " " + country +
                       " " + state + " " + gender);
    }
    void SendPreferencesRequest() override { sent.push_back("prefs"); }
    void SendFileAvailable(const char* to, const std::string& file, const std::string& message) override
    {
        // A null recipient is recorded as "(none)", so the recorded line never dereferences it.
        sent.push_back(std::string("file_avail ") + (to ? to : "(none)") + " " + file + " " + message);
    }
};

// Only "board" exists by default, so pictures aimed at any other name must not reach the applied
// list.
struct FakeScene : AdScenePort {
    std::vector<std::string> spatials = {"board"};
    std::vector<std::pair<std::string, AdPicture>> applied;
    bool HasSpatial(const std::string& name) override
    {
        return std::find(spatials.begin(), spatials.end(), name) != spatials.end();
    }
    void ApplyPicture(const std::string& name, AdPicture picture) override
    {
        applied.emplace_back(name, std::move(picture));
    }
};

class AdRotationTest : public ::testing::Test {
protected:
    // Each test gets a fresh link wired to this test's sender and scene before anything is ticked
    // or loaded.
    void SetUp() override
    {
        m_link.SetSender(&m_sender);
        m_link.SetScene(&m_scene);
    }
    void SetAllDemographics()
    {
        m_link.SetZip("12345");
        m_link.SetAgeGroup("2");
        m_link.SetCountry("US");
        m_link.SetState("CA");
        m_link.SetGender("f");
    }
    // Every call overwrites the same file, and binary mode keeps CR bytes so the CRLF case reaches
    // the reader unchanged.
    std::string WriteSlots(const std::string& text)
    {
        const fs::path path = m_folder / "ad_textures.txt";
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    platform::paths::test::TempFolder m_temp{"korvanth-ads"};
    // Members initialise in declaration order, so the temporary folder exists before its path is
    // taken here.
    fs::path m_folder = m_temp.Native();
    AdServerLink m_link;
    RecordingAdSender m_sender;
    FakeScene m_scene;
};

} // namespace

TEST_F(AdRotationTest, SlotFilesFollowTheLineRules)
{
    // One name character, 247 more and ",128x1" make 254; the name is the first 248 characters.
    const std::string line254 = "n" + std::string(247, 'x') + ",128x1";  // 254 characters
    ASSERT_EQ(line254.size(), 254u);
    // One byte more, 255, stops the reading: lines after it are lost, but "board,2" before it is
    // kept.
    const std::string line255 = line254 + "2";
    struct Case {
        const char* label;
        std::string text;
        std::vector<AdSlot> slots;
    };
    const Case cases[] = {
        {"two of three lines", "board,256x128\nlonely\nsign , 64x64 , extra\n",
         {{"board", "256x128"}, {"sign", "64x64"}}},
        {"last line without line end", "board,256x128\nsign,64x64", {{"board", "256x128"}}},
        {"CRLF", "board,256x128\r\n\r\nsign,64x64\r\n", {{"board", "256x128"}, {"sign", "64x64"}}},
        {"254 characters", line254 + "\nsign,1\n", {{line254.substr(0, 248), "128x1"}, {"sign", "1"}}},
        {"255 characters end the reading", "board,2\n" + line255 + "\nsign,1\n", {{"board", "2"}}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Only a missing file gives no result; an empty file gives an empty list of slots.
        auto slots = ReadAdSlotFile(WriteSlots(c.text));
        ASSERT_TRUE(slots);
        EXPECT_EQ(*slots, c.slots);
    }
    EXPECT_FALSE(ReadAdSlotFile((m_folder / "missing.txt").string()));
}

TEST_F(AdRotationTest, RequestsRotateOverTheSlotsEveryThirtySeconds)
{
    SetAllDemographics();
    m_link.LoadAdSlots(WriteSlots("board,256x128\nlonely\nsign,64x64\n"));
    ASSERT_EQ(m_link.GetAdSlots().size(), 2u);
    // Requests go out at 30, 60, 90 and 120, alternating between the two slots; no campaign is
    // set, so that field is empty.
    for (std::uint32_t t = 0; t <= 120; ++t)
        m_link.Tick(t, false);
    const std::vector<std::string> expected = {
        "ad 256x128 board  12345 2 US CA f", "ad 64x64 sign  12345 2 US CA f",
        "ad 256x128 board  12345 2 US CA f", "ad 64x64 sign  12345 2 US CA f"};
    EXPECT_EQ(m_sender.sent, expected);

    // A scene without a slot file keeps the slots; the rotation restarts.
    m_link.Tick(150, false);
    // The fifth request at 150 went to slot 0, so the next slot is 1; loading a missing file
    // resets it to 0 and keeps the slots.
    EXPECT_EQ(m_link.GetRotationIndex(), 1u);
    m_link.LoadAdSlots((m_folder / "missing.txt").string());
    EXPECT_EQ(m_link.GetRotationIndex(), 0u);
    EXPECT_EQ(m_link.GetAdSlots().size(), 2u);
}

TEST_F(AdRotationTest, AnIncompleteProfileAsksForTheStoredProfileInstead)
{
    m_link.LoadAdSlots(WriteSlots("board,256x128\n"));
    SetAllDemographics();
    m_link.SetState("");
    for (std::uint32_t t = 0; t <= 95; ++t)
        m_link.Tick(t, false);
    // With the state empty, each 30-second turn (30, 60, 90) asks for the stored profile instead
    // of an ad.
    EXPECT_EQ(m_sender.sent, (std::vector<std::string>{"prefs", "prefs", "prefs"}));

    // Complete, but no slots: nothing is sent and the clock still restarts.
    AdServerLink empty;
    RecordingAdSender sender;
    empty.SetSender(&sender);
    // The comma operator chains the five setters in one statement.
    empty.SetZip("1"), empty.SetAgeGroup("1"), empty.SetCountry("1"), empty.SetState("1"), empty.SetGender("1");
    // No slots means nothing is sent, yet the clock restarts here, so the next request is due at
    // 60, not 59.
    empty.Tick(30, false);
    EXPECT_TRUE(sender.sent.empty());
    empty.LoadAdSlots(WriteSlots("board,1\n"));
    empty.Tick(59, false);
    EXPECT_TRUE(sender.sent.empty());
    empty.Tick(60, false);
    EXPECT_EQ(sender.sent.size(), 1u);
}

TEST_F(AdRotationTest, TheCountdownStandsStillWhileMinimised)
{
    SetAllDemographics();
    m_link.LoadAdSlots(WriteSlots("board,1\n"));
    std::vector<std::uint32_t> requestTimes;
    for (std::uint32_t t = 0; t <= 130; ++t) {
        const size_t before = m_sender.sent.size();
        // Ticks 40 to 99 are minimised, so those 60 seconds do not count toward the next request.
        m_link.Tick(t, t >= 40 && t < 100);
        if (m_sender.sent.size() != before)
            requestTimes.push_back(t);
    }
    // 10 s had passed since the request at 30 when minimised at 40; the
    // remaining 20 s run after restoring at 100.
    EXPECT_EQ(requestTimes, (std::vector<std::uint32_t>{30, 120}));
}

TEST_F(AdRotationTest, PicturesAreMirroredAndGoOnlyToKnownObjects)
{
    // The toolkit must be initialised before wxImage is used; the PNG handler is added only if
    // absent.
    wxInitializer toolkit;
    ASSERT_TRUE(toolkit.IsOk());
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    // 4 x 2 with distinct rows: top row red, bottom row blue.
    wxImage image(4, 2);
    for (int x = 0; x < 4; ++x) {
        // The green channel holds x, so every pixel in a row is distinct and a column swap would
        // show.
        image.SetRGB(x, 0, 255, static_cast<unsigned char>(x), 0);
        image.SetRGB(x, 1, 0, static_cast<unsigned char>(x), 255);
    }
    const std::string path = (m_folder / "pic.png").string();
    ASSERT_TRUE(image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG));
    std::ofstream(m_folder / "junk.png") << "not a picture";

    // An unknown object, a file that is not a picture and a missing file must all leave the scene
    // untouched.
    m_link.ApplyAdTexture(path, "nowhere");
    m_link.ApplyAdTexture((m_folder / "junk.png").string(), "board");
    m_link.ApplyAdTexture((m_folder / "missing.png").string(), "board");
    EXPECT_TRUE(m_scene.applied.empty());

    m_link.ApplyAdTexture(path, "board");
    ASSERT_EQ(m_scene.applied.size(), 1u);
    const AdPicture& picture = m_scene.applied[0].second;
    EXPECT_EQ(m_scene.applied[0].first, "board");
    EXPECT_EQ(picture.name, path);
    EXPECT_EQ(picture.width, 4);
    EXPECT_EQ(picture.height, 2);
    // Three bytes a pixel; the blue bottom row comes first and x still runs 0 to 3 within each
    // row, so rows are flipped but columns are not.
    const std::vector<unsigned char> expected = {0, 0, 255, 0, 1, 255, 0, 2, 255, 0, 3, 255,
                                                 255, 0, 0, 255, 1, 0, 255, 2, 0, 255, 3, 0};
    EXPECT_EQ(picture.rgb, expected);
}

} // namespace korvanth::chat::test
