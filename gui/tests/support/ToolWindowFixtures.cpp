/*
 * Writes the plain-colour skins that the tool-window tests load: frame borders, buttons with
 * lighter highlight versions, buddy row pictures and fifteen emoticons, each in a colour that a
 * screen pixel can be matched against. RecordingMainWindow, ScriptedChoosers and RecordedWebPages
 * each install themselves for their lifetime in place of the main window port, the file and folder
 * choosers or the URL opener. They record what was asked and put back what was there before.
 */
#include "gui/tests/support/ToolWindowFixtures.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "gui/tests/support/ScreenSupport.h"
#include "gui/tests/support/SkinFixtures.h"

namespace korvanth::gui::test {

namespace {

constexpr Rgba Slate{60, 70, 90, 255}, Red{200, 40, 40, 255}, Green{40, 170, 60, 255}, Amber{230, 160, 30, 255},
    Grey{120, 120, 120, 255}, Teal{30, 150, 150, 255}, Violet{140, 60, 180, 255};

// The row pictures: a distinct colour each, so a screen pixel tells which
// picture a row shows.
const std::map<std::string, Rgba>& RowColours()
{
    // Built once on first use and shared by WriteToolWindowSkins and RowPictureColour.
    static const std::map<std::string, Rgba> colours = {
        {"IMG_BDY_Online_Blue.tga", {100, 140, 250, 255}}, {"IMG_BDY_Online_White.tga", {250, 250, 200, 255}},
        {"IMG_BDY_Idle_Blue.tga", {90, 120, 200, 255}},    {"IMG_BDY_Idle_White.tga", {240, 230, 160, 255}},
        {"IMG_BDY_Offline_Blue.tga", {70, 90, 160, 255}},  {"IMG_BDY_Offline_White.tga", {220, 220, 220, 255}},
    };
    return colours;
}

Rgba Lighter(Rgba colour)
{
    // Adds 60 to each channel, capped at 255, and makes the colour opaque: 200,40,40 gives
    // 255,100,100.
    auto up = [](std::uint8_t v) { return static_cast<std::uint8_t>(std::min(255, v + 60)); };
    return {up(colour.r), up(colour.g), up(colour.b), 255};
}

void WriteButton(const std::string& name, Rgba colour, int width, int height)
{
    // The highlight picture is the same size and has the base name with _HL added, in the lighter
    // colour.
    WriteSkin(name + ".tga", TestPicture(width, height, colour));
    WriteSkin(name + "_HL.tga", TestPicture(width, height, Lighter(colour)));
}

} // namespace

void WriteFrameBorders(const std::string& prefix, int width, int height)
{
    constexpr int Top = 28, Bottom = 10, Side = 8;
    // The top and bottom pieces span the full width, and the side pieces fill the height between
    // them: a height of 145 gives 145-28-10 = 107.
    const int sideHeight = height - Top - Bottom;
    WriteBorderSet(prefix, {TestPicture(Side, sideHeight, Slate), TestPicture(width, Top, Slate),
                            TestPicture(Side, sideHeight, Slate), TestPicture(width, Bottom, Slate)});
}

void WriteToolWindowSkins()
{
    WriteFrameBorders("BDR_BDY_", BuddyWindowWidth, BuddyWindowHeight);
    WriteFrameBorders("BDR_EMO_", 200, 145);
    WriteFrameBorders("BDR_STS_", 135, 120);
    WriteFrameBorders("BDR_ABT_", 340, 130);
    WriteFrameBorders("BDR_TXR_", 300, 250);
    WriteButton("BTN_About_Close", Red, ToolButtonSize, ToolButtonSize);
    WriteButton("BTN_BDY_Add", Green, 40, ToolButtonSize);
    WriteButton("BTN_STS_Online", Green, 100, 20);
    WriteButton("BTN_STS_Away", Amber, 100, 20);
    WriteButton("BTN_STS_Offline", Grey, 100, 20);
    WriteButton("BTN_TXR_Send", Teal, 60, 20);
    for (const auto& [name, colour] : RowColours())
        WriteSkin(name, TestPicture(BuddyRowWidth, BuddyRowHeight, colour));
    for (int k = 1; k <= 15; ++k) {
        char name[32];
        // Red rises and blue falls by 10 per emoticon, so k=1 is 10,90,240 and k=15 is 150,90,100.
        // %02d names them emoticon_01 to emoticon_15, and every highlight is the same violet.
        const Rgba colour{static_cast<std::uint8_t>(10 * k), 90, static_cast<std::uint8_t>(250 - 10 * k), 255};
        std::snprintf(name, sizeof name, "emoticon_%02d.tga", k);
        WriteSkin(name, TestPicture(EmoticonSize, EmoticonSize, colour));
        std::snprintf(name, sizeof name, "emoticon_%02d_hl.tga", k);
        WriteSkin(name, TestPicture(EmoticonSize, EmoticonSize, Violet));
    }
}

std::string RowPictureColour(const std::string& texture)
{
    // at() throws std::out_of_range for a texture name that is not in the table.
    const Rgba colour = RowColours().at(texture);
    return ColourText(colour.r, colour.g, colour.b);
}

// ---- RecordingMainWindow --------------------------------------------------------------

RecordingMainWindow::RecordingMainWindow()
{
    // Installs itself as the main window port; the destructor installs null in its place.
    GuiPorts::Install(static_cast<MainWindowPort*>(this));
}

RecordingMainWindow::~RecordingMainWindow()
{
    GuiPorts::Install(static_cast<MainWindowPort*>(nullptr));
}

std::vector<std::string> RecordingMainWindow::Changes() const
{
    std::vector<std::string> changes;
    // IsIconised calls are queries rather than changes, so they are left out, and the rest keep
    // their order.
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(changes),
                 [](const std::string& call) { return call != "IsIconised"; });
    return changes;
}

bool RecordingMainWindow::IsIconised()
{
    calls.push_back("IsIconised");
    return iconised;
}

void RecordingMainWindow::Iconise(bool iconise)
{
    calls.push_back(iconise ? "Iconise(true)" : "Iconise(false)");
    iconised = iconise;
    // Iconising either way and hiding both clear onTop; only Raise sets it.
    onTop = false;
}

void RecordingMainWindow::Show()
{
    calls.push_back("Show");
    shown = true;
}

void RecordingMainWindow::Hide()
{
    calls.push_back("Hide");
    shown = false;
    onTop = false;
}

void RecordingMainWindow::Raise()
{
    calls.push_back("Raise");
    onTop = true;
}

void RecordingMainWindow::Close()
{
    calls.push_back("Close");
}

// ---- ScriptedChoosers ----------------------------------------------------------------

ScriptedChoosers::ScriptedChoosers()
{
    // The previous chooser is kept so the destructor can restore it. Each ask is logged as
    // title|folder|file|wildcard and answered with the next queued file, or with no answer once
    // the queue is empty.
    m_previousFile = SetFileChooser([this](const std::string& title, const std::string& folder, const std::string& file,
                                           const std::string& wildcard) {
        fileAsks.push_back(title + "|" + folder + "|" + file + "|" + wildcard);
        if (files.empty())
            return std::optional<std::string>();
        std::optional<std::string> answer = files.front();
        files.pop_front();
        return answer;
    });
    // Folder asks work the same way: the title is logged and the queued folders answer in order.
    m_previousFolder = SetFolderChooser([this](const std::string& title) {
        folderTitles.push_back(title);
        if (folders.empty())
            return std::optional<std::string>();
        std::optional<std::string> answer = folders.front();
        folders.pop_front();
        return answer;
    });
}

ScriptedChoosers::~ScriptedChoosers()
{
    SetFileChooser(m_previousFile);
    SetFolderChooser(m_previousFolder);
}

// ---- RecordedWebPages ----------------------------------------------------------------

RecordedWebPages::RecordedWebPages()
{
    // Every URL is recorded and reported as opened, taking the previous opener's place until
    // destruction.
    m_previous = SetUrlOpener([this](const std::string& url) {
        opened.push_back(url);
        return true;
    });
}

RecordedWebPages::~RecordedWebPages()
{
    SetUrlOpener(m_previous);
}

} // namespace korvanth::gui::test
