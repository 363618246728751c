#include "gui/SkinnedFrame.h"

#include <wx/font.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include "client/base/DebugLog.h"
#include "client/base/Settings.h"
#include "client/base/StringUtil.h"
#include "gui/SkinnedImage.h"
#include "gui/platform/WindowMove.h"
#include "platform/paths/TextRules.h"

namespace korvanth::gui {

namespace {

constexpr std::array<const char*, 4> SideWords = {"Left", "Top", "Right", "Bottom"};

wxPoint ToPoint(const ShapePoint& p)
{
    return {p.x, p.y};
}

} // namespace

wxFont PlainTextFont()
{
    return wxFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS).FaceName("Arial"));
}

wxBEGIN_EVENT_TABLE(SkinBorder, SkinPicture)
    EVT_LEFT_DOWN(SkinBorder::OnLeftDown)
wxEND_EVENT_TABLE()

SkinBorder::SkinBorder(wxWindow* parent, const wxBitmap& picture, const wxPoint& position)
{
    Create(parent, wxID_ANY, picture, position, picture.GetSize(), 0);
}

SkinBorder::~SkinBorder() = default;

void SkinBorder::OnLeftDown(wxMouseEvent&)
{
    // Consumed: the press belongs to the move.
    BeginWindowMove(dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(this)));
}

BorderLayout BorderLayout::From(int leftWidth, int leftHeight, int topWidth, int topHeight, int rightWidth,
                                int bottomHeight)
{
    BorderLayout layout;
    layout.interior = {leftWidth - 1, topHeight, topWidth - rightWidth, topHeight + leftHeight};
    layout.frameWidth = topWidth;
    layout.frameHeight = topHeight + leftHeight + bottomHeight;
    layout.left = {0, topHeight};
    layout.top = {0, 0};
    layout.right = {topWidth - rightWidth, topHeight};
    layout.bottom = {0, topHeight + leftHeight};
    return layout;
}

std::optional<wxPoint> ParseSavedPosition(const std::string& value)
{
    if (value == "nothing")
        return std::nullopt;
    const std::vector<std::string> parts = client::SplitString(value.c_str(), ',');
    if (parts.size() < 2)
        return std::nullopt;
    return wxPoint(client::TextToInt(parts[0]), client::TextToInt(parts[1]));
}

wxPoint LabelPositionFor(const wxRect& control, const wxSize& label)
{
    return {control.x - label.x, control.y + (control.height - label.y) / 2};
}

SkinnedFrame::SkinnedFrame(wxWindow* parent, const std::string& name, const wxPoint& position,
                           const std::string& borderPrefix)
    : m_positionKey(name + "_pos")
{
    const wxString windowName = wxString::FromUTF8(name);
    SetName(windowName);
    BorderSet set;
    // A tool window: no entry in the desktop's task list (its title is the
    // window name, which is no text for a user).
    if (BuildBorders(borderPrefix, set) &&
        Create(parent, wxID_ANY, windowName, position, wxSize(set.layout.frameWidth, set.layout.frameHeight),
               wxFRAME_SHAPED | wxFRAME_NO_TASKBAR, windowName)) {
        const std::array<ShapePoint, 4> places = {set.layout.left, set.layout.top, set.layout.right, set.layout.bottom};
        for (std::size_t side = 0; side < places.size(); ++side)
            m_borders.push_back(new SkinBorder(this, wxBitmap(set.pictures[side]), ToPoint(places[side])));
        const wxSize size = GetSize();
        set.region.Apply(this, size.x, size.y);
        SetName(windowName);
        Bind(wxEVT_SHOW, &SkinnedFrame::OnShow, this);
    }
    RestorePosition();
}

SkinnedFrame::~SkinnedFrame()
{
    SavePosition();
}

bool SkinnedFrame::BuildBorders(const std::string& borderPrefix, BorderSet& set)
{
    const std::string prefix = platform::paths::ToUpperCase(borderPrefix);
    for (std::size_t side = 0; side < SideWords.size(); ++side) {
        const std::string file = prefix + SideWords[side] + ".tga";
        if (!LoadSkinPicture(file, set.pictures[side])) {
            client::DebugLog::Instance() << "Error! Cannot load " << file << "!\n" << std::flush;
            return false;
        }
    }
    const wxImage& left = set.pictures[BorderSet::Left];
    const wxImage& top = set.pictures[BorderSet::Top];
    set.layout =
        BorderLayout::From(left.GetWidth(), left.GetHeight(), top.GetWidth(), top.GetHeight(),
                           set.pictures[BorderSet::Right].GetWidth(), set.pictures[BorderSet::Bottom].GetHeight());
    set.region.AddRect(set.layout.interior);
    const std::array<ShapePoint, 4> places = {set.layout.left, set.layout.top, set.layout.right, set.layout.bottom};
    for (std::size_t side = 0; side < SideWords.size(); ++side) {
        client::DebugLog::Instance() << "Adding " << SideWords[side] << " region !\n" << std::flush;
        set.region.AddImage(set.pictures[side], ToPoint(places[side]));
    }
    return true;
}

void SkinnedFrame::RestorePosition()
{
    const std::string value = client::Settings::Instance().ReadString(client::SETTINGS_DIALOGS, m_positionKey.c_str());
    if (!HasNativeWindow())
        return;
    if (const std::optional<wxPoint> saved = ParseSavedPosition(value))
        Move(*saved);
    else
        Centre(wxBOTH);
}

void SkinnedFrame::SavePosition()
{
    if (!HasNativeWindow())
        return; // it never had a position of its own: an earlier value stays
    const wxPoint position = GetScreenPosition();
    const std::string value = client::FormatInt(position.x) + "," + client::FormatInt(position.y);
    client::Settings::Instance().WriteString(client::SETTINGS_DIALOGS, m_positionKey.c_str(), value.c_str());
}

wxStaticText* SkinnedFrame::MakeLabel(const std::string& text, int pointSize, const wxPoint& position, long style)
{
    if (!HasNativeWindow())
        return nullptr;
    auto* label = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(text), position, wxDefaultSize, style);
    label->SetFont(wxFont(wxFontInfo(pointSize).FaceName("Arial").Bold()));
    // This toolkit keeps the size the label got with the default font until
    // it catches up with the new font later: a right-aligned bold text would
    // lose its left end. The label is sized for its text in its font (one
    // pixel more, as the toolkit rounds the text's width up).
    const wxSize extent = label->GetTextExtent(label->GetLabel());
    label->SetSize(extent.x + 1, extent.y);
    return label;
}

wxStaticText* SkinnedFrame::AddLabelFor(const std::string& text, wxWindow* control)
{
    // A control that could not be built gets no label.
    if (control == nullptr || control->GetHandle() == nullptr)
        return nullptr;
    wxStaticText* label = MakeLabel(text, 11, wxDefaultPosition, wxALIGN_RIGHT);
    if (label == nullptr)
        return label;
    label->Move(LabelPositionFor(control->GetRect(), label->GetSize()));
    return label;
}

void SkinnedFrame::OnShow(wxShowEvent& event)
{
    event.Skip();
    if (!event.IsShown() || m_placedAfterMap)
        return;
    m_placedAfterMap = true;
    CallAfter(&SkinnedFrame::PlaceAgain);
}

void SkinnedFrame::PlaceAgain()
{
    // Without a window manager the toolkit places a dialog itself when it is
    // first mapped, while still reporting the position asked for; a move to
    // that same position would be skipped, so step aside and back.
    const wxPoint position = GetPosition();
    Move(position.x + 1, position.y);
    Move(position);
}

} // namespace korvanth::gui
