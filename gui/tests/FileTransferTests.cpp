// The file-transfer windows: which offered names can be saved, the accept
// dialog's folder questions (run modally, its buttons pressed from inside
// its loop, the choosers and message boxes answered by the test), and the
// sending window's upload over a real chat connection with a recording
// companion link or the real one, a probe peer in the assistant's place.

#include "gui/AcceptFileDialog.h"
#include "gui/FileTransferWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>
#include <gtk/gtk.h>

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "chat/AdServerLink.h"
#include "chat/BuddyList.h"
#include "chat/PeerText.h"
#include "chat/tests/support/ChatFakes.h"
#include "gui/GuiCommandDispatcher.h"
#include "gui/TextFitting.h"
#include "gui/platform/WindowLookup.h"
#include "gui/resource/ResourceControls.h"
#include "gui/tests/support/DialogSupport.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/PeerTextChecks.h"
#include "gui/tests/support/ToolWindowFixtures.h"
#include "platform/dde/InstanceMarker.h"
#include "platform/dde/tests/support/ProbeProcess.h"
#include "platform/paths/tests/support/TempFolder.h"

namespace korvanth::gui::test {

namespace {

namespace fs = std::filesystem;

// Answers the message boxes shown while it lives from a script (wxID_OK
// once it is used up) and keeps their texts; other modal dialogs run.
class AnsweredBoxes : public wxModalDialogHook {
public:
    AnsweredBoxes() { Register(); }
    ~AnsweredBoxes() override { Unregister(); }

    std::deque<int> answers;
    std::vector<std::string> messages;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (box == nullptr)
            return wxID_NONE;
        messages.push_back(box->GetMessage().utf8_string());
        if (answers.empty())
            return wxID_OK;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void Exit(wxDialog*) override {}
};

constexpr const char* Accept = "m_btn_accept";
constexpr const char* Cancel = "m_btn_cancel";

struct Outcome {
    int result = 0;
    std::optional<std::string> localPath;
    std::string label;
};

// Shows the offer of `file` modally and presses the button named `button`
// from inside its loop.
Outcome RunOffer(const std::string& file, const char* button, const std::string& message = "back to you")
{
    AcceptFileDialog dialog(message, file, "bob@localhost");
    EXPECT_TRUE(dialog.IsBuilt());
    Outcome outcome;
    if (auto* text = dynamic_cast<wxStaticText*>(FindLiveWindowByName("m_txt_message", &dialog)))
        outcome.label = text->GetLabelText().utf8_string();
    WhenModal("AcceptFileDialog", [button](wxDialog& shown) { EXPECT_TRUE(PressButton(&shown, button)); });
    outcome.result = dialog.ShowModal();
    outcome.localPath = dialog.GetLocalPath();
    EXPECT_EQ(FindLiveWindowByName("m_txt_message"), nullptr) << "the ended dialog's text is not found again";
    return outcome;
}

class AcceptCase : public ::testing::Test {
protected:
    void SetUp() override
    {
        KORVANTH_GUI_REQUIRE_DISPLAY();
        EnsureDialogResources();
        folder = WorkFolder() / "incoming";
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(WorkFolder() / "incoming"); }

    fs::path folder;
    ScriptedChoosers choosers;
    AnsweredBoxes boxes;
};

} // namespace

TEST(OfferedNames, OnlyPlainNamesWithoutCommasAreSaved)
{
    struct Case {
        const char* name;
        bool receivable;
    } cases[] = {
        {"report.pdf", true},
        {"caf\xc3\xa9 notes.txt", true},
        {"..\\..\\evil.exe", false},
        {"../x", false},
        {"/etc/passwd", false},
        {".bashrc", false},
        {"..", false},
        {"", false},
        {"a,b.txt", false},
        {"x\ny", false},
        {"dir/name", false},
        {"\xe2\x80\xaegpj.exe", false}, // shown as "exe.jpg"
        {"a\xc2\x85z.txt", false},
        {"holiday.jpg\xe2\x80\xa8.exe", false}, // U+2028: shown as "holiday.jpg" where one line shows
        {"holiday.jpg\xe2\x80\xa9.exe", false}, // U+2029
        {"\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d.txt", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsReceivableFileName(c.name), c.receivable) << c.name;
}

TEST(UploadDescriptions, TheMessageBetweenDotsWithoutCommas)
{
    EXPECT_EQ(UploadDescription(""), "..");
    EXPECT_EQ(UploadDescription("holiday"), ".holiday.");
    EXPECT_EQ(UploadDescription("a,b"), ".a;b.");
    EXPECT_EQ(UploadDescription("x~y,,z"), ".x~y;;z.") << "a '~' cannot break the notification";
}

TEST_F(AcceptCase, AcceptWithAFolderGivesThePathInIt)
{
    choosers.folders = {folder.string()};
    const Outcome outcome = RunOffer("report.pdf", Accept, "a & b");
    EXPECT_EQ(outcome.result, AcceptFileDialog::AcceptId);
    EXPECT_EQ(outcome.localPath, (folder / "report.pdf").string());
    EXPECT_EQ(choosers.folderTitles, std::vector<std::string>{"Choose a directory to save: report.pdf"});
    EXPECT_EQ(outcome.label, "-----------------\nFrom: " + chat::IsolatedPeerText("bob@localhost") +
                                 "\nFile: " + IsolatedFileName("report.pdf") + "\n-----------------\n\n" +
                                 chat::IsolatedPeerText("a & b"));
    EXPECT_TRUE(boxes.messages.empty());
}

TEST_F(AcceptCase, CancelAndACancelledFolderChooserDecline)
{
    Outcome outcome = RunOffer("report.pdf", Cancel);
    EXPECT_EQ(outcome.result, AcceptFileDialog::CancelId);
    EXPECT_FALSE(outcome.localPath);
    EXPECT_TRUE(choosers.folderTitles.empty());

    choosers.folders = {std::nullopt};
    outcome = RunOffer("report.pdf", Accept);
    EXPECT_EQ(outcome.result, AcceptFileDialog::CancelId);
    EXPECT_FALSE(outcome.localPath);
    EXPECT_EQ(choosers.folderTitles.size(), 1u);
}

TEST_F(AcceptCase, AFolderThatCannotTakeTheFileIsAskedForAgain)
{
    const fs::path comma = WorkFolder() / "incoming" / "a,b";
    fs::create_directories(comma);
    choosers.folders = {comma.string(), (folder / "missing").string(), folder.string()};
    const Outcome outcome = RunOffer("report.pdf", Accept);
    EXPECT_EQ(outcome.result, AcceptFileDialog::AcceptId);
    EXPECT_EQ(outcome.localPath, (folder / "report.pdf").string());
    EXPECT_EQ(boxes.messages,
              (std::vector<std::string>{
                  "Files cannot be saved into that folder: its path contains ','. Please choose another.",
                  "Files cannot be saved into that folder: it is not a folder. Please choose another."}));
    EXPECT_EQ(choosers.folderTitles.size(), 3u);
}

TEST_F(AcceptCase, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo)
{
    std::ofstream(folder / "report.pdf") << "mine";
    // No: the folder is asked for again, and a cancel there declines.
    boxes.answers = {wxID_NO};
    choosers.folders = {folder.string(), std::nullopt};
    Outcome outcome = RunOffer("report.pdf", Accept);
    EXPECT_EQ(outcome.result, AcceptFileDialog::CancelId);
    EXPECT_FALSE(outcome.localPath);
    EXPECT_EQ(boxes.messages, std::vector<std::string>{"report.pdf already exists in that folder. Replace it?"});
    EXPECT_EQ(choosers.folderTitles.size(), 2u);

    boxes.messages.clear();
    boxes.answers = {wxID_YES};
    choosers.folders = {folder.string()};
    outcome = RunOffer("report.pdf", Accept);
    EXPECT_EQ(outcome.result, AcceptFileDialog::AcceptId);
    EXPECT_EQ(outcome.localPath, (folder / "report.pdf").string());
    EXPECT_EQ(boxes.messages.size(), 1u);
}

TEST_F(AcceptCase, AnOfferedNameThatIsNotPlainIsRefused)
{
    choosers.folders = {folder.string()};
    const Outcome outcome = RunOffer("../evil.sh", Accept);
    EXPECT_EQ(outcome.result, AcceptFileDialog::CancelId);
    EXPECT_FALSE(outcome.localPath);
    EXPECT_TRUE(choosers.folderTitles.empty()) << "no folder is asked for";
    EXPECT_EQ(boxes.messages,
              std::vector<std::string>{"This file cannot be received: its name is not a plain file name."});
}

namespace {

// The lines of the name in an offer's text, from "File: " to the dashes
// below it, without "File: " and the isolates around each line.
std::vector<std::string> NameLinesOf(const std::string& label)
{
    std::vector<std::string> lines;
    std::size_t start = label.find("\nFile: ");
    if (start == std::string::npos)
        return lines;
    start += 7;
    for (std::size_t end; (end = label.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = label.substr(start, end - start);
        if (line == "-----------------")
            break;
        for (const char* mark : {"\u2066", "\u2068", "\u2069"})
            for (std::size_t at; (at = line.find(mark)) != std::string::npos;)
                line.erase(at, 3);
        lines.push_back(line);
    }
    return lines;
}

// A line of a label as the label draws it (its own Pango layout): the
// line's box and the box of what it draws, in pixels from the top left of
// the layout.
struct DrawnLine {
    wxRect logical;
    wxRect ink;
};

std::vector<DrawnLine> DrawnLines(wxStaticText& label)
{
    std::vector<DrawnLine> lines;
    PangoLayoutIter* line = pango_layout_get_iter(gtk_label_get_layout(GTK_LABEL(label.GetHandle())));
    do {
        PangoRectangle ink;
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(line, &ink, &logical);
        pango_extents_to_pixels(&ink, nullptr);
        pango_extents_to_pixels(&logical, nullptr);
        lines.push_back(
            {wxRect(logical.x, logical.y, logical.width, logical.height), wxRect(ink.x, ink.y, ink.width, ink.height)});
    } while (pango_layout_iter_next_line(line));
    pango_layout_iter_free(line);
    return lines;
}

// The most marks (Unicode category M) on one character of `text`.
int MostMarksOnACharacter(const std::string& text)
{
    int most = 0;
    int marks = 0;
    for (const char* at = text.c_str(); *at != '\0'; at = g_utf8_next_char(at)) {
        marks = g_unichar_ismark(g_utf8_get_char(at)) ? marks + 1 : 0;
        most = std::max(most, marks);
    }
    return most;
}

// The offer's text as the user sees it on the dialog, shown: every line
// the label draws is a line of its text (none wrapped by the toolkit),
// within the label and no wider than the dialog's room; the label ends
// above the buttons; no line is drawn over another (marks piled on a
// character, say).
void ExpectDrawnWithinTheDialog(AcceptFileDialog& dialog, wxStaticText& text)
{
    dialog.Show();
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return text.IsShownOnScreen(); }), "the dialog to show"));
    for (int round = 0; round < 5; ++round)
        Pump();
    const std::string label = text.GetLabelText().utf8_string();
    const std::vector<DrawnLine> drawn = DrawnLines(text);
    EXPECT_EQ(drawn.size(), static_cast<std::size_t>(std::count(label.begin(), label.end(), '\n')) + 1)
        << "the toolkit breaks a line of the dialog's";
    const int room = dialog.GetClientSize().x - 2 * text.GetPosition().x;
    EXPECT_LE(text.GetRect().GetRight(), dialog.GetClientSize().x - text.GetPosition().x);
    int bottom = 0;
    for (std::size_t k = 0; k < drawn.size(); ++k) {
        SCOPED_TRACE("line " + std::to_string(k));
        EXPECT_LE(drawn[k].logical.GetRight(), room - 1) << "a line is wider than the dialog";
        EXPECT_LE(drawn[k].logical.GetRight(), text.GetSize().x - 1) << "a line is cut at the label's edge";
        bottom = std::max(bottom, drawn[k].logical.GetBottom() + 1);
        for (std::size_t above = 0; above < k; ++above) {
            if (!drawn[above].ink.IsEmpty() && !drawn[k].ink.IsEmpty()) {
                EXPECT_FALSE(drawn[k].ink.Intersects(drawn[above].ink)) << "drawn over line " << above;
            }
        }
    }
    EXPECT_LE(bottom, text.GetSize().y) << "lines are cut at the label's bottom";
    const wxWindow* accept = FindLiveWindowByName("m_btn_accept", &dialog);
    ASSERT_NE(accept, nullptr);
    EXPECT_LT(text.GetRect().GetBottom(), accept->GetRect().GetTop()) << "the text runs under the buttons";
    EXPECT_LE(accept->GetRect().GetBottom(), dialog.GetClientSize().y);
}

} // namespace

// A name longer than a line goes on over the next lines, each line holding
// whole characters with all that extends them; a name that ends lines of
// its own shows every line it has, above the buttons.
TEST_F(AcceptCase, ANameShowsWholeCharactersAndEveryLineItHas)
{
    for (const ExtendedCharacter& c : ExtendedCharacters()) {
        SCOPED_TRACE(c.what);
        std::string name;
        for (int i = 0; i < 80; ++i)
            name += c.text;
        const auto whole = [&](const std::string& line) {
            std::string repeated;
            while (repeated.size() < line.size())
                repeated += c.text;
            return line == repeated;
        };
        // The same characters as the message, cut with "..." at the end of
        // its line.
        const std::string label = RunOffer(name, Cancel, name).label;
        const std::vector<std::string> lines = NameLinesOf(label);
        EXPECT_GE(lines.size(), 2u) << "the name takes more than a line";
        std::string joined;
        for (const std::string& line : lines) {
            joined += line;
            EXPECT_TRUE(whole(line)) << "a line holds a part of a character: " << line;
        }
        EXPECT_EQ(joined, name);
        const std::string message = label.substr(label.rfind('\n') + 1);
        ASSERT_GE(message.size(), 6u);
        EXPECT_EQ(message.substr(0, 3), "\u2068");
        EXPECT_EQ(message.substr(message.size() - 3), "...");
        EXPECT_TRUE(whole(message.substr(3, message.size() - 6)))
            << "the message is cut inside a character: " << message;
    }

    const std::string separator = "\u2028";
    std::string thirty;
    for (int i = 0; i < 30; ++i)
        thirty += separator;
    const struct {
        const char* what;
        std::string name;
        std::vector<std::string> lines;
    } names[] = {
        {"thirty line separators", "holiday.jpg" + thirty + ".exe", {}},
        {"every kind of line end", "a\r\nb\u2029c\nd\re\u0085f\vg\fh", {"a", "b", "c", "d", "e", "f", "g", "h"}},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.what);
        std::vector<std::string> expected = n.lines;
        if (expected.empty()) {
            expected.assign(31, "");
            expected.front() = "holiday.jpg";
            expected.back() = ".exe";
        }
        AcceptFileDialog dialog("for you", n.name, "bob@localhost");
        ASSERT_TRUE(dialog.IsBuilt());
        auto* text = dynamic_cast<wxStaticText*>(FindLiveWindowByName("m_txt_message", &dialog));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(NameLinesOf(text->GetLabelText().utf8_string()), expected);
        ExpectDrawnWithinTheDialog(dialog, *text);
    }

    // Names wider than a line however they are made, the characters of some
    // joined one to the next all the way (a name the name rule takes, of 255
    // bytes): the lines hold the whole name, its extension whole on one of
    // them, and each fits the dialog as the label draws it. Marks over the
    // bound of one character's are not shown.
    std::string joinedSpaces = "holiday.jpg";
    for (int i = 0; i < 38; ++i)
        joinedSpaces += "\u200D\u3000";
    const std::string joinedDot = joinedSpaces + "\u200D.exe";
    joinedSpaces += "\u200D.\u200De\u200Dx\u200De";
    ASSERT_EQ(joinedSpaces.size(), 255u);
    ASSERT_TRUE(IsReceivableFileName(joinedSpaces));
    std::string joinedLetters = "photo";
    for (int i = 0; i < 100; ++i)
        joinedLetters += "\u200Dm";
    joinedLetters += ".exe";
    // Devanagari half forms, joined: a chain of 28 consonants.
    std::string devanagari;
    for (int i = 0; i < 27; ++i)
        devanagari += "\u0915\u094D\u200D";
    devanagari += "\u0937.exe";
    ASSERT_EQ(devanagari.size(), 250u);
    std::string families;
    for (int i = 0; i < 9; ++i)
        families += std::string(i > 0 ? "\u200D" : "") + "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
    families += ".png";
    std::string accents = "a";
    for (int i = 0; i < 125; ++i)
        accents += "\u0301";
    std::string shownAccents = "a";
    for (int i = 0; i < MarksPerCharacter; ++i)
        shownAccents += "\u0301";
    const struct {
        const char* what;
        std::string name;
        std::string shown; // when not the name
        bool widerThanALine;
    } wide[] = {
        {"a long plain name", "a_long_name_of_a_holiday_photo_" + std::string(150, 'x') + ".jpg", "", true},
        {"ideographic spaces joined to one another", joinedSpaces, "", true},
        {"ideographic spaces joined to one another and to the dot", joinedDot, "", true},
        {"letters joined to one another", joinedLetters, "", true},
        {"a chain of Devanagari half forms", devanagari, "", false},
        {"nine joined families", families, "", false},
        {"125 accents on one letter", accents + ".exe", shownAccents + ".exe", false},
    };
    for (const auto& w : wide) {
        SCOPED_TRACE(w.what);
        AcceptFileDialog dialog("for you", w.name, "bob@localhost");
        ASSERT_TRUE(dialog.IsBuilt());
        auto* text = dynamic_cast<wxStaticText*>(FindLiveWindowByName("m_txt_message", &dialog));
        ASSERT_NE(text, nullptr);
        const std::vector<std::string> lines = NameLinesOf(text->GetLabelText().utf8_string());
        if (w.widerThanALine) {
            EXPECT_GE(lines.size(), 2u) << "the name takes more than a line";
        }
        std::string joined;
        for (const std::string& line : lines)
            joined += line;
        EXPECT_EQ(joined, w.shown.empty() ? w.name : w.shown);
        const std::string extension = w.name.substr(w.name.rfind('.'));
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(extension) != std::string::npos;
        })) << "the extension is broken over two lines";
        EXPECT_LE(MostMarksOnACharacter(text->GetLabelText().utf8_string()), MarksPerCharacter);
        ExpectDrawnWithinTheDialog(dialog, *text);
    }
}

TEST_F(AcceptCase, OffersThroughTheDispatcherWaitTheirTurnAndDownloadUnderTheirOfferedNames)
{
    chat::test::RecordingCompanion companion;
    chat::test::RecordingConsole console;
    chat::ChatPorts::Install(&companion);
    chat::ChatPorts::Install(&console);
    std::optional<AcceptFileOffer> offers(std::in_place);
    GuiPorts::Install(&*offers);
    const auto shownLabel = [&] {
        AcceptFileDialog* dialog = offers->GetShownDialog();
        auto* text = dialog != nullptr ? FindResourceControl<wxStaticText>(dialog, "m_txt_message") : nullptr;
        return text != nullptr ? text->GetLabelText().utf8_string() : std::string("(no dialog)");
    };
    GuiCommandDispatcher& dispatcher = GuiCommandDispatcher::Instance();

    // Three offers, one of them twice: the first is shown, without a modal
    // loop, and the others wait.
    dispatcher.OnCommand(700, "report.pdf,back to you,bob@localhost", 0);
    dispatcher.OnCommand(700, "photo.jpg,the beach,bob@localhost", 0);
    dispatcher.OnCommand(700, "report.pdf,again,bob@localhost", 0);
    dispatcher.OnCommand(700, "photo.jpg,mine too,dave@localhost", 0);
    dispatcher.OnCommand(700, "photo.jpg,once more,bob@localhost", 0);
    ASSERT_NE(offers->GetShownDialog(), nullptr);
    EXPECT_FALSE(offers->GetShownDialog()->IsModal());
    EXPECT_TRUE(offers->GetShownDialog()->IsShown());
    EXPECT_EQ(offers->GetWaitingCount(), 2u) << "the same file from the same buddy waits once";
    EXPECT_NE(shownLabel().find(IsolatedFileName("report.pdf")), std::string::npos) << shownLabel();
    EXPECT_NE(shownLabel().find(chat::IsolatedPeerText("back to you")), std::string::npos) << shownLabel();

    // Accepted into a folder: downloaded under its offered name; the next
    // offer comes up.
    choosers.folders = {folder.string()};
    ASSERT_TRUE(PressButton(offers->GetShownDialog(), Accept));
    EXPECT_EQ(companion.requests, std::vector<std::string>{"DL,report.pdf," + (folder / "report.pdf").string()});
    EXPECT_NE(shownLabel().find(chat::IsolatedPeerText("the beach")), std::string::npos) << shownLabel();
    EXPECT_EQ(offers->GetWaitingCount(), 1u);

    // Declined, by Cancel and by a cancelled folder chooser: no download.
    companion.requests.clear();
    ASSERT_TRUE(PressButton(offers->GetShownDialog(), Cancel));
    EXPECT_NE(shownLabel().find(chat::IsolatedPeerText("dave@localhost")), std::string::npos) << shownLabel();
    choosers.folders = {std::nullopt};
    ASSERT_TRUE(PressButton(offers->GetShownDialog(), Accept));
    EXPECT_EQ(offers->GetShownDialog(), nullptr);
    EXPECT_TRUE(companion.requests.empty());

    // Answered, an offer may come again; one still shown goes with the port.
    dispatcher.OnCommand(700, "report.pdf,back again,bob@localhost", 0);
    wxWeakRef<AcceptFileDialog> last(offers->GetShownDialog());
    ASSERT_TRUE(last);
    offers.reset();
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return !last; }), "the last dialog to go"));
    EXPECT_TRUE(companion.requests.empty());

    GuiPorts::Install(static_cast<FileOfferPort*>(nullptr));
    chat::ChatPorts::ResetAll();
}

// ---- The sending window ----------------------------------------------------------------

namespace {

// The contrast ratio of two colours by their relative luminance (sRGB).
double Contrast(const wxColour& a, const wxColour& b)
{
    auto luminance = [](const wxColour& colour) {
        auto linear = [](unsigned char channel) {
            const double c = channel / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.Red()) + 0.7152 * linear(colour.Green()) + 0.0722 * linear(colour.Blue());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class SendCase : public ToolWindowCase<FileTransferWindow> {
protected:
    void SetUp() override
    {
        ToolWindowCase::SetUp();
        UseConnection();
    }

    static void AddBuddy(const std::string& jid, int status)
    {
        chat::BuddyList::Instance().AddBuddy(jid, jid.substr(0, jid.find('@')))->SetStatus(status);
    }

    // Presses Send with what the window holds.
    void PressSend()
    {
        wxWindow* send = FindLiveWindowByName("BTN_TXR_Send", window.get());
        ASSERT_NE(send, nullptr);
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        press.SetEventObject(send);
        send->GetEventHandler()->ProcessEvent(press);
    }

    // Send with `message` in the box; the window is gone afterwards.
    void Send(const std::string& message)
    {
        window->GetMessageBox()->ChangeValue(wxString::FromUTF8(message));
        PressSend();
        EXPECT_TRUE(WaitUntil(WithEvents([&] { return !window; }), "the window to close"));
    }

    // A window a refused file left open: shown, with the message and the
    // recipient the cases typed and chose, and the reason in it.
    void ExpectLeftAsTyped(const std::string& reason, bool cut = false)
    {
        EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(window.get()));
        EXPECT_TRUE(window->IsShown());
        EXPECT_EQ(window->GetMessageBox()->GetValue(), "holiday, at last");
        EXPECT_EQ(window->GetRecipients()->GetValue(), "carl@localhost");
        ExpectReasonShown(reason, cut);
    }

    // The reason stands in the window in place of the help text: all of it
    // (or, `cut`, as much as stands above the Send button, ended by "..."),
    // white, in lines within the window's margins, sized for them and clear
    // of every control. (A line that ends at a space gave the space to the
    // line end; one that ends inside a word, a path, took nothing.)
    void ExpectReasonShown(const std::string& reason, bool cut = false)
    {
        wxStaticText* shown = window->GetRefusal();
        ASSERT_NE(shown, nullptr) << "no reason in the window";
        EXPECT_TRUE(shown->IsShown());
        EXPECT_FALSE(window->GetHelpText()->IsShown());
        std::string text;
        for (const char c : shown->GetLabelText().utf8_string()) {
            if (c != '\n')
                text += c;
            else if (text.size() < reason.size() && reason[text.size()] == ' ')
                text += ' ';
        }
        if (cut) {
            ASSERT_TRUE(text.ends_with("...")) << text;
            text.resize(text.size() - 3);
            EXPECT_TRUE(text.size() > 40 && reason.starts_with(text)) << text;
        } else {
            EXPECT_EQ(text, reason);
        }
        EXPECT_EQ(shown->GetForegroundColour(), *wxWHITE);
        const wxRect rect = shown->GetRect();
        EXPECT_EQ(rect.GetTopLeft(), window->GetHelpText()->GetPosition());
        EXPECT_LE(rect.GetRight(), window->GetClientSize().x - rect.x) << "a line runs into the right margin";
        const wxSize lines = shown->GetTextExtent(shown->GetLabelText());
        EXPECT_GE(rect.width, lines.x);
        EXPECT_GE(rect.height, lines.y);
        for (wxWindow* child : window->GetChildren()) {
            if (child != shown && child->IsShown()) {
                EXPECT_FALSE(rect.Intersects(child->GetRect())) << "the reason lies over " << child->GetName();
            }
        }
    }

    ScriptedChoosers choosers;
};

// The real companion link as the chat module's companion, its server in a
// runtime folder of its own. The assistant is not running and cannot be
// started until ConnectAssistant puts a probe peer in its place.
class RealLink {
public:
    RealLink()
    {
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
            m_previousRuntime = runtime;
        const fs::path runtime = fs::path(m_temp.Native()) / "runtime";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        chat::AdServerLink& link = chat::AdServerLink::Instance();
        link.SetAssistantLauncher([this] {
            ++launches;
            return false;
        });
        link.StartServer();
        launches = 0;
        chat::ChatPorts::Install(&chat::AdServerLinkCompanionPort());
    }
    ~RealLink()
    {
        Finish();
        chat::AdServerLink::Instance().SetAssistantLauncher(nullptr);
        chat::ChatPorts::Install(static_cast<chat::CompanionLinkPort*>(nullptr));
        if (m_previousRuntime)
            ::setenv("XDG_RUNTIME_DIR", m_previousRuntime->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    RealLink(const RealLink&) = delete;
    RealLink& operator=(const RealLink&) = delete;

    // The starts of the assistant asked for since the link's own at its start.
    int launches = 0;

    bool HasAssistant() const { return m_probe != nullptr; }
    ::testing::AssertionResult ConnectAssistant()
    {
        m_marker = platform::dde::InstanceMarker::Acquire(chat::AdServerLink::MarkerTitle);
        m_probe = std::make_unique<platform::dde::test::ProbeProcess>(std::vector<std::string>{
            chat::AdServerLink::ServiceName, chat::AdServerLink::TopicName, "--advise", chat::AdServerLink::TopicName});
        if (!m_marker)
            return ::testing::AssertionFailure() << "the assistant's marker is taken";
        if (auto started = m_probe->WaitFor("advise-started"); !started)
            return started;
        if (!WaitUntil(WithEvents([] { return chat::AdServerLink::Instance().IsAssistantReady(); }),
                       "the assistant is connected"))
            return ::testing::AssertionFailure() << "the link has no assistant";
        return ::testing::AssertionSuccess();
    }
    // Ends the link; the requests the assistant got, as the texts sent.
    std::vector<std::string> Finish()
    {
        chat::AdServerLink::Instance().StopServer();
        std::vector<std::string> requests;
        if (!m_probe)
            return requests;
        m_probe->WaitExit();
        // "advise 1 <the bytes in hexadecimal, the closing zero too>"
        const std::string start = "advise 1 ";
        const auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
        for (const std::string& line : m_probe->Lines()) {
            if (line.rfind(start, 0) != 0)
                continue;
            std::string text;
            for (std::size_t at = start.size(); at + 1 < line.size(); at += 2)
                text += static_cast<char>(nibble(line[at]) * 16 + nibble(line[at + 1]));
            if (!text.empty() && text.back() == '\0')
                text.pop_back();
            requests.push_back(text);
        }
        m_probe.reset();
        return requests;
    }

private:
    platform::paths::test::TempFolder m_temp{"korvanth-gui-link"};
    std::optional<std::string> m_previousRuntime;
    std::unique_ptr<platform::dde::InstanceMarker> m_marker;
    std::unique_ptr<platform::dde::test::ProbeProcess> m_probe;
};

} // namespace

TEST_F(SendCase, RecipientsAreTheOnlineBuddiesOfTheOwnNetwork)
{
    AddBuddy("bob@localhost", 1);
    AddBuddy("al@aim.localhost", 1);
    AddBuddy("carl@localhost", 2);
    AddBuddy("dan@localhost", 3);
    AddBuddy("eve@icq.localhost", 1);
    AddBuddy("fay@localhost", 1);
    const std::vector<std::string> expected = {"bob@localhost", "carl@localhost", "fay@localhost"};
    EXPECT_EQ(FileRecipients(chat::BuddyList::Instance()), expected);

    Open("m_filetxr_window");
    wxComboBox* recipients = window->GetRecipients();
    ASSERT_NE(recipients, nullptr);
    ASSERT_EQ(recipients->GetCount(), 3u);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(recipients->GetString(i), expected[i]);
    EXPECT_EQ(recipients->GetSelection(), 0);
    EXPECT_EQ(recipients->GetValue(), "bob@localhost");
    EXPECT_EQ(recipients->GetName(), "m_ftx_buddies");
    EXPECT_TRUE(recipients->HasFlag(wxCB_READONLY));
    EXPECT_EQ(recipients->GetPosition(), wxPoint(104, 99));

    wxTextCtrl* message = window->GetMessageBox();
    EXPECT_EQ(message->GetName(), "m_ftx_message");
    EXPECT_EQ(message->GetValue(), "Enter Message Here");
    EXPECT_TRUE(message->IsMultiLine());
    EXPECT_EQ(message->GetPosition(), wxPoint(104, 37));
    EXPECT_EQ(message->GetSize(), wxSize(180, 54));

    // The two labels and the help text, white, readable on the window: at
    // least the contrast that body text needs (4.5 : 1).
    std::vector<std::string> labels;
    for (wxWindow* child : window->GetChildren())
        if (auto* label = dynamic_cast<wxStaticText*>(child)) {
            labels.push_back(label->GetLabelText().utf8_string());
            EXPECT_EQ(label->GetForegroundColour(), *wxWHITE) << labels.back();
            EXPECT_GE(Contrast(label->GetForegroundColour(), window->GetBackgroundColour()), 4.5) << labels.back();
        }
    EXPECT_EQ(labels, (std::vector<std::string>{"Message  : ", "Send To  : ", FileTransferHelpText}));
}

TEST_F(SendCase, SendUploadsTheChosenFileWithTheMessagesDescription)
{
    AddBuddy("al@aim.localhost", 1);
    AddBuddy("bob@localhost", 1);
    AddBuddy("carl@localhost", 1);
    struct Case {
        const char* what;
        std::optional<std::string> chosen;
        const char* message;
        int recipient;
        std::vector<std::string> requests;
    } cases[] = {
        {"a cancelled chooser uploads nothing", std::nullopt, "holiday", 0, {}},
        {"an empty message", "/home/alice/photo.jpg", "", 0, {"UL,/home/alice/photo.jpg,bob@localhost~photo.jpg~.."}},
        {"a comma in the message",
         "/home/alice/photo.jpg",
         "a,b",
         1,
         {"UL,/home/alice/photo.jpg,carl@localhost~photo.jpg~.a;b."}},
        {"the chosen recipient and the file's name part",
         "/tmp/x/report.pdf",
         "holiday",
         1,
         {"UL,/tmp/x/report.pdf,carl@localhost~report.pdf~.holiday."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        companion.requests.clear();
        choosers.fileAsks.clear();
        choosers.files = {c.chosen};
        Open("m_filetxr_window");
        window->GetRecipients()->SetSelection(c.recipient);
        Send(c.message);
        EXPECT_EQ(companion.requests, c.requests);
        EXPECT_EQ(choosers.fileAsks, std::vector<std::string>{"Choose a file|.||*"});
    }
}

// A file the assistant does not take (it was not running) leaves the window
// open with the message and the recipient as the user left them, to send
// again; a file that goes, or a cancelled chooser, closes it.
TEST_F(SendCase, AFileTheAssistantDoesNotTakeLeavesTheWindowAsTyped)
{
    AddBuddy("bob@localhost", 1);
    AddBuddy("carl@localhost", 1);
    const std::string upload = "UL,/home/alice/photo.jpg,carl@localhost~photo.jpg~.holiday; at last.";
    const struct {
        const char* what;
        std::optional<std::string> chosen;
        bool refused;
        std::vector<std::string> requests;
        bool staysOpen;
    } cases[] = {
        {"refused", "/home/alice/photo.jpg", true, {upload}, true},
        {"taken", "/home/alice/photo.jpg", false, {upload}, false},
        {"chooser cancelled", std::nullopt, true, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        companion.requests.clear();
        companion.refuseUploads = c.refused;
        choosers.files = {c.chosen};
        Open("m_filetxr_window")->Show();
        window->GetRecipients()->SetSelection(1);
        window->GetMessageBox()->ChangeValue("holiday, at last");
        PressSend();
        EXPECT_EQ(companion.requests, c.requests);
        if (!c.staysOpen) {
            EXPECT_TRUE(!window || wxTheApp->IsScheduledForDestruction(window.get())) << "the window closes";
            EXPECT_TRUE(WaitUntil(WithEvents([&] { return !window; }), "the window to close"));
            continue;
        }
        Pump();
        ASSERT_TRUE(window) << "the window stays";
        ExpectLeftAsTyped(companion.uploadRefusal);

        // Sent again once the assistant runs: the same upload, and the
        // window closes.
        companion.refuseUploads = false;
        choosers.files = {c.chosen};
        PressSend();
        EXPECT_EQ(companion.requests, std::vector<std::string>(2, upload));
        EXPECT_TRUE(WaitUntil(WithEvents([&] { return !window; }), "the window to close"));
    }
}

// Through the real companion link: a file whose name has up to 246 bytes
// goes to the assistant; one with a longer name (with the prefix the
// assistant puts in front of it on the server it would be longer than a
// name can be) is refused at Send, and so is a file the link cannot send
// or the assistant does not take. A refused file leaves the window as the
// user left it, the reason in it (and in the current console, under it).
TEST_F(SendCase, AFileNotSentLeavesTheWindowAsTypedWithTheReasonInIt)
{
    AddBuddy("bob@localhost", 1);
    AddBuddy("carl@localhost", 1);
    RealLink link;
    const struct {
        const char* what;
        std::string name;
        bool assistantRuns;
        std::string reason; // empty: sent
    } cases[] = {
        {"the assistant is not running", "photo.jpg", false,
         "File not sent: the file assistant is not running and could not be started"},
        {"a name of 246 bytes", std::string(242, 'n') + ".jpg", true, ""},
        {"a name of 247 bytes", std::string(243, 'n') + ".jpg", true,
         "File name is too long to send (247 bytes; at most 246); not sent"},
        {"a name of 255 bytes", std::string(251, 'n') + ".jpg", true,
         "File name is too long to send (255 bytes; at most 246); not sent"},
        {"a name with a comma", "a,b.jpg", true, "File name contains ',' or '~'; not sent"},
    };
    // Real files: one that is not there is refused for that.
    platform::paths::test::TempFolder files{"korvanth-gui-send"};
    std::vector<std::string> sent;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.assistantRuns && !link.HasAssistant()) {
            ASSERT_TRUE(link.ConnectAssistant());
        }
        const std::string path = files.Native() + "/" + c.name;
        std::ofstream(path) << "photo";
        choosers.files = {path};
        console.current.clear();
        Open("m_filetxr_window")->Show();
        window->GetRecipients()->SetSelection(1);
        window->GetMessageBox()->ChangeValue("holiday, at last");
        PressSend();
        if (c.reason.empty()) {
            sent.push_back("UL," + path + ",carl@localhost~" + c.name + "~.holiday; at last.");
            EXPECT_TRUE(WaitUntil(WithEvents([&] { return !window; }), "the window to close"));
            continue;
        }
        Pump();
        ASSERT_TRUE(window) << "the window stays";
        ExpectLeftAsTyped(c.reason);
        EXPECT_EQ(console.current, std::vector<std::string>{c.reason});
        DestroyAndWait(window.get());
    }
    EXPECT_EQ(link.Finish(), sent) << "only the file sent reached the assistant";
}

namespace {

// While it lives, this thread looks at and opens files as the unprivileged
// user "nobody" would (its file-system user and group), where the test runs
// as root, who may read any file; nothing else changes, and every other
// thread stays as it was. Its supplementary groups stay too: the files it is
// kept from are of mode 0.
class FilesAsNobody {
public:
    FilesAsNobody()
    {
        if (::geteuid() != 0)
            return;
        ::setfsgid(65534);
        ::setfsuid(65534);
        // (An id that is no id changes nothing, and tells the one in use.)
        m_changed = true;
        m_holds = ::setfsuid(static_cast<uid_t>(-1)) == 65534;
    }
    ~FilesAsNobody()
    {
        if (!m_changed)
            return;
        ::setfsuid(0);
        ::setfsgid(0);
    }
    FilesAsNobody(const FilesAsNobody&) = delete;
    FilesAsNobody& operator=(const FilesAsNobody&) = delete;

    // Whether this thread's files are now looked at as an unprivileged
    // user's (always, where the test does not run as root).
    bool Holds() const { return m_holds; }

private:
    bool m_changed = false;
    bool m_holds = true;
};

// The companion link as the chat module's companion, the upload request
// made with this thread's files as "nobody"'s.
struct CompanionAsNobody : chat::CompanionLinkPort {
    std::string RequestUpload(const std::string& localPath, const std::string& notification) override
    {
        FilesAsNobody nobody;
        EXPECT_TRUE(nobody.Holds());
        return chat::AdServerLinkCompanionPort().RequestUpload(localPath, notification);
    }
    bool RequestDownload(const std::string& remoteName, const std::string& localPath) override
    {
        return chat::AdServerLinkCompanionPort().RequestDownload(remoteName, localPath);
    }
};

} // namespace

// A path that names no regular file this user may read (the chooser takes
// any path typed into it) is refused at Send before anything goes toward
// the assistant, whether it runs or not, and none is started: the window
// stays as typed, with what is wrong with the file in it and in the current
// console, the path shown as a text from outside is.
TEST_F(SendCase, AFileThatCannotBeReadIsRefusedAtSendWithWhatIsWrongWithIt)
{
    AddBuddy("bob@localhost", 1);
    AddBuddy("carl@localhost", 1);
    platform::paths::test::TempFolder files{"korvanth-gui-send"};
    const fs::path folder = files.Native();
    fs::create_directories(folder / "reports");
    fs::create_directories(folder / "Q&A");
    std::ofstream(folder / "Q&A" / "report-q3.pdf") << "report";
    std::ofstream(folder / "secret.pdf") << "secret";
    fs::permissions(folder / "secret.pdf", fs::perms::none);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0644), 0); // no writer: an open to read it would wait
    fs::create_symlink(folder / "gone.pdf", folder / "dangling.pdf");
    const auto shown = [](const fs::path& path) { return "\"" + chat::IsolatedPeerText(path.string()) + "\""; };
    // A path too long for the window's lines: the console has it whole.
    const fs::path deep = folder / std::string(120, 'a') / std::string(120, 'b') / std::string(120, 'c') /
                          std::string(120, 'd') / "report-q3.pdf";
    const struct {
        const char* what;
        fs::path path;
        std::string reason;
        bool asNobody = false; // as root, the request is made as "nobody"
        bool cut = false; // the window shows the start of the reason
    } cases[] = {
        {"a typo in the name", folder / "Q&A" / "reprot-q3.pdf",
         "File not found: " + shown(folder / "Q&A" / "reprot-q3.pdf") + "; not sent"},
        {"a path that does not fit the window", deep, "File not found: " + shown(deep) + "; not sent", false, true},
        {"a folder", folder / "reports", shown(folder / "reports") + " is a folder, not a file; not sent"},
        {"a named pipe", folder / "pipe", shown(folder / "pipe") + " is a named pipe, not a regular file; not sent"},
        {"a link leading nowhere", folder / "dangling.pdf",
         shown(folder / "dangling.pdf") + " is a link to a file that is not there; not sent"},
        {"no read permission", folder / "secret.pdf",
         shown(folder / "secret.pdf") + " cannot be read (Permission denied); not sent", true},
    };
    RealLink link;
    CompanionAsNobody asNobody;
    std::string skipped;
    for (const bool assistantRuns : {false, true}) {
        if (assistantRuns) {
            ASSERT_TRUE(link.ConnectAssistant());
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (assistantRuns ? ", the assistant runs" : ", no assistant"));
            if (c.asNobody) {
                FilesAsNobody nobody;
                const int fd = ::open(c.path.c_str(), O_RDONLY | O_CLOEXEC);
                if (!nobody.Holds() || fd >= 0) {
                    if (fd >= 0)
                        ::close(fd);
                    skipped = std::string(c.what) + ": no account here that may not read a file of mode 0";
                    continue;
                }
                chat::ChatPorts::Install(&asNobody);
            }
            choosers.files = {c.path.string()};
            console.current.clear();
            Open("m_filetxr_window")->Show();
            window->GetRecipients()->SetSelection(1);
            window->GetMessageBox()->ChangeValue("holiday, at last");
            PressSend();
            chat::ChatPorts::Install(&chat::AdServerLinkCompanionPort());
            Pump();
            ASSERT_TRUE(window) << "the window stays";
            ExpectLeftAsTyped(c.reason, c.cut);
            EXPECT_EQ(console.current, std::vector<std::string>{c.reason});
            DestroyAndWait(window.get());
        }
    }
    EXPECT_EQ(link.launches, 0) << "no assistant was started";
    EXPECT_EQ(link.Finish(), std::vector<std::string>{}) << "nothing reached the assistant";
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
}

} // namespace korvanth::gui::test
