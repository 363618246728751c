#include "gui/AcceptFileDialog.h"

#include <algorithm>
#include <ostream>
#include <vector>

#include <gtk/gtk.h>

#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include "chat/ChatPorts.h"
#include "chat/PeerText.h"
#include "client/base/DebugLog.h"
#include "gui/Choosers.h"
#include "gui/TextFitting.h"
#include "gui/platform/WindowLookup.h"
#include "gui/resource/ResourceControls.h"
#include "gui/resource/ResourceDialogBuilder.h"
#include "platform/paths/TextRules.h"

namespace korvanth::gui {

namespace {

constexpr const char* Caption = "Download File";
constexpr const char* Dashes = "-----------------";
constexpr const char* FilePrefix = "File: ";

wxString IsolatedName(const wxString& text)
{
    return wxString::FromUTF8(IsolatedFileName(text.utf8_string()));
}

// The message control laying out texts as it draws them: its own Pango
// layout. Until the dialog is first shown, the control's Pango context has
// the theme's font, not the one its style gives it (the toolkit updates the
// context when it shows the control): the context takes the style's font
// first, so that the lines are measured in the font they are drawn in. The
// control does not wrap lines (the dialog makes them) nor take its size
// from the toolkit's guess (made in that stale font); the dialog sizes it
// to its lines.
class MessageLayout {
public:
    explicit MessageLayout(wxStaticText& label) : m_label(label)
    {
        m_label.SetWindowStyleFlag(m_label.GetWindowStyleFlag() | wxST_NO_AUTORESIZE);
        GtkWidget* widget = m_label.GetHandle();
        PangoFontDescription* font = nullptr;
        gtk_style_context_get(gtk_widget_get_style_context(widget), gtk_widget_get_state_flags(widget), "font", &font,
                              nullptr);
        if (font != nullptr) {
            pango_context_set_font_description(gtk_widget_get_pango_context(widget), font);
            pango_font_description_free(font);
        }
        gtk_label_set_line_wrap(Gtk(), FALSE);
    }

    // The size of `text` as the control lays it out: its widest line and
    // the height of all.
    wxSize Measure(const wxString& text)
    {
        gtk_label_set_text(Gtk(), text.utf8_str());
        return LaidOut();
    }

    // The same, the control showing `text` from now on.
    wxSize Show(const wxString& text)
    {
        m_label.SetLabelText(text);
        return LaidOut();
    }

    // `text` with empty lines between two lines where one would draw over
    // what the other draws (marks piled on a character): as many as keep
    // them apart.
    wxString WithRoomForMarks(const wxString& text)
    {
        const int empty = Measure(wxString()).y;
        const wxScopedCharBuffer utf8 = text.utf8_str();
        gtk_label_set_text(Gtk(), utf8.data());
        // Where empty lines go (a place in the text, how many), from the top.
        std::vector<std::pair<std::size_t, int>> room;
        int shift = 0; // what the empty lines above move a line down
        int drawnDown = 0; // how far down the lines above draw
        PangoLayoutIter* line = pango_layout_get_iter(Layout());
        do {
            PangoRectangle ink;
            pango_layout_iter_get_line_extents(line, &ink, nullptr);
            pango_extents_to_pixels(&ink, nullptr);
            if (ink.width <= 0 || ink.height <= 0)
                continue;
            if (const int over = drawnDown - (ink.y + shift); over > 0 && empty > 0) {
                const int lines = (over + empty - 1) / empty;
                room.emplace_back(static_cast<std::size_t>(pango_layout_iter_get_line_readonly(line)->start_index),
                                  lines);
                shift += lines * empty;
            }
            drawnDown = std::max(drawnDown, ink.y + ink.height + shift);
        } while (pango_layout_iter_next_line(line));
        pango_layout_iter_free(line);
        std::string roomy(utf8.data(), utf8.length());
        for (auto place = room.rbegin(); place != room.rend(); ++place)
            roomy.insert(place->first, static_cast<std::size_t>(place->second), '\n');
        return wxString::FromUTF8(roomy);
    }

private:
    GtkLabel* Gtk() const { return GTK_LABEL(m_label.GetHandle()); }

    PangoLayout* Layout() const
    {
        // (Toolkit calls may have turned wrapping on again.)
        gtk_label_set_line_wrap(Gtk(), FALSE);
        return gtk_label_get_layout(Gtk());
    }

    wxSize LaidOut() const
    {
        int width = 0;
        int height = 0;
        pango_layout_get_pixel_size(Layout(), &width, &height);
        return {width, height};
    }

    wxStaticText& m_label;
};

// "File: " and the whole name, isolated, in lines at most `maxWidth` wide as
// `width` measures them: a name too long for one line goes on over the next
// ones, each line isolated by itself. The name's extension (from its last
// '.') stays whole on one line where it fits on one. A line breaks after a
// space where it can, so that a word such as ".exe" stays whole, else
// between two characters, not before one that extends the character before
// it unless the character with all that extends it is wider than a line. A
// character that ends a line (platform::paths::EndsLine) ends one here, and
// is not shown itself: the dialog counts every line the name takes.
std::vector<wxString> NameLines(const std::string& fileName, const TextWidth& width, int maxWidth)
{
    std::vector<wxString> lines;
    wxString prefix = FilePrefix;
    wxString piece;
    // Where `piece` starts in the name.
    std::size_t start = 0;
    // For each character of `piece`: whether it extends the one before it.
    std::vector<bool> extends;
    const auto fits = [&](const wxString& text) { return width(prefix + IsolatedName(text)) <= maxWidth; };
    const auto breakLine = [&](std::size_t at) {
        lines.push_back(prefix + IsolatedName(piece.Left(at)));
        piece = piece.Mid(at);
        start += at;
        extends.erase(extends.begin(), extends.begin() + static_cast<std::ptrdiff_t>(at));
        prefix.clear();
    };
    platform::paths::CharacterJoins joins;
    const wxString name = wxString::FromUTF8(fileName);
    const std::size_t dot = name.find_last_of('.');
    const bool extensionFits = dot != wxString::npos && dot > 0 && width(IsolatedName(name.Mid(dot))) <= maxWidth;
    for (std::size_t i = 0; i < name.length(); ++i) {
        const wxUniChar c = name[i];
        if (platform::paths::EndsLine(c.GetValue())) {
            breakLine(piece.length());
            joins = {};
            // A carriage return and a line feed end one line.
            if (c == '\r' && i + 1 < name.length() && name[i + 1] == '\n')
                ++i;
            start = i + 1;
            continue;
        }
        const bool extending = joins.Extends(c.GetValue());
        if (!piece.empty() && !fits(piece + c)) {
            if (extensionFits && i > dot && dot > start) {
                // Before the extension, which goes on the next line whole.
                breakLine(dot - start);
            } else if (extending) {
                // Before the character this one extends, when it and all
                // that extends it fit on the next line.
                wxString rest;
                platform::paths::CharacterJoins ahead = joins;
                for (std::size_t k = i + 1; k < name.length() && !platform::paths::EndsLine(name[k].GetValue()) &&
                                            ahead.Extends(name[k].GetValue());
                     ++k)
                    rest += name[k];
                const auto base = std::find(extends.rbegin(), extends.rend(), false);
                const auto at = static_cast<std::size_t>(extends.rend() - base) - 1;
                if (base != extends.rend() && at > 0 && fits(piece.Mid(at) + c + rest))
                    breakLine(at);
            } else {
                // After the last space, when a word follows it on this line.
                const std::size_t space = piece.find_last_of(' ');
                if (space != wxString::npos && space + 1 < piece.length() && !extends[space + 1])
                    breakLine(space + 1);
            }
            // A run wider than a line (characters joined one to the next
            // all the way, say) breaks where the line ends: a break inside
            // it is better than a name shown less than whole.
            if (!piece.empty() && !fits(piece + c))
                breakLine(piece.length());
        }
        piece += c;
        extends.push_back(extending);
    }
    lines.push_back(prefix + IsolatedName(piece));
    return lines;
}

} // namespace

bool IsReceivableFileName(const std::string& name)
{
    return platform::paths::IsPlainFileName(name) && name.find(',') == std::string::npos;
}

std::optional<std::string> FolderProblem(const std::string& folder)
{
    // The companion link cannot carry a path with a comma.
    if (folder.find(',') != std::string::npos)
        return "its path contains ','";
    const wxString path = wxString::FromUTF8(folder);
    if (!wxFileName::DirExists(path))
        return "it is not a folder";
    if (!wxFileName::IsDirWritable(path))
        return "it cannot be written to";
    return std::nullopt;
}

std::string IsolatedFileName(const std::string& name)
{
    // LEFT-TO-RIGHT ISOLATE ... POP DIRECTIONAL ISOLATE.
    return "\xE2\x81\xA6" + chat::BalancedIsolates(name) + "\xE2\x81\xA9";
}

std::string FileOfferText(const std::string& message, const std::string& fileName, const std::string& sender)
{
    return std::string(Dashes) + "\n" + "From: " + chat::IsolatedPeerText(sender) + "\n" + FilePrefix +
           IsolatedFileName(fileName) + "\n" + Dashes + "\n\n" + chat::IsolatedPeerText(message);
}

wxBEGIN_EVENT_TABLE(AcceptFileDialog, wxDialog)
    EVT_BUTTON(AcceptFileDialog::AcceptId, AcceptFileDialog::OnButton)
    EVT_BUTTON(AcceptFileDialog::CancelId, AcceptFileDialog::OnButton)
wxEND_EVENT_TABLE()

AcceptFileDialog::AcceptFileDialog(const std::string& message, const std::string& fileName, const std::string& sender,
                                   wxWindow* parent)
    : m_fileName(fileName)
{
    m_built = LoadDialogFromResource(*this, parent, "AcceptFileDialog");
    if (!m_built)
        return;
    // Escape and the close box answer Cancel.
    SetEscapeId(CancelId);
    // Looked up in this dialog only: the new-version notice has a control
    // of the same name.
    m_message = FindResourceControl<wxStaticText>(this, "m_txt_message");
    if (m_message != nullptr)
        ShowOffer(message, sender);
    CentreOnScreen(wxBOTH);
}

AcceptFileDialog::~AcceptFileDialog() = default;

void AcceptFileDialog::ShowOffer(const std::string& message, const std::string& sender)
{
    // Every line as wide as the dialog as the control lays it out. The
    // name is shown whole (marks over the bound of one character's
    // excepted), the dialog growing when its lines need more room than
    // there is above the buttons; the message takes the lines left, at
    // least one, whatever the buddy sent.
    const int left = m_message->GetPosition().x;
    const int room = GetClientSize().x - 2 * left;
    MessageLayout layout(*m_message);
    const TextWidth width = [&layout](const wxString& text) { return layout.Measure(text).x; };

    wxString text =
        wxString(Dashes) + "\n" +
        FittedLabel("From: " + wxString::FromUTF8(chat::IsolatedPeerText(WithBoundedMarks(sender))), width, room) +
        "\n";
    for (const wxString& line : NameLines(WithBoundedMarks(m_fileName), width, room))
        text += line + "\n";
    text += wxString(Dashes) + "\n\n";

    wxWindow* buttons[] = {FindResourceControl<wxWindow>(this, "m_btn_accept"),
                           FindResourceControl<wxWindow>(this, "m_btn_cancel")};
    const int top = m_message->GetPosition().y;
    const int bottom = buttons[0] != nullptr ? buttons[0]->GetPosition().y : GetClientSize().y;
    const wxString isolated = wxString::FromUTF8(chat::IsolatedPeerText(WithBoundedMarks(message)));
    const auto withMessage = [&](int lines) {
        return layout.WithRoomForMarks(text + FittedLines(isolated, width, room, lines));
    };
    int messageLines = 1;
    for (wxString more;
         (more = withMessage(messageLines + 1)) != withMessage(messageLines) && top + layout.Measure(more).y <= bottom;)
        ++messageLines;

    // The control as large as its lines; the dialog grows by what they
    // need below the buttons' top, and the buttons move down with it.
    const wxSize shown = layout.Show(withMessage(messageLines));
    m_message->SetSize(std::min(shown.x, room), shown.y);
    if (top + shown.y > bottom) {
        const int grow = top + shown.y - bottom;
        SetClientSize(GetClientSize() + wxSize(0, grow));
        for (wxWindow* button : buttons)
            if (button != nullptr)
                button->Move(button->GetPosition() + wxPoint(0, grow));
    }
}

AcceptFileOffer::~AcceptFileOffer()
{
    m_waiting.clear();
    if (AcceptFileDialog* dialog = m_dialog.get()) {
        dialog->OnAnswered(nullptr);
        dialog->Destroy();
    }
}

void AcceptFileOffer::ShowFileOffer(const std::string& file, const std::string& message, const std::string& sender,
                                    Accepted accepted)
{
    // One answer for one file from one buddy, however often it is offered.
    const auto same = [&](const Offer& offer) { return offer.file == file && offer.sender == sender; };
    if ((m_shown && same(*m_shown)) || std::any_of(m_waiting.begin(), m_waiting.end(), same)) {
        client::DebugLog::Instance() << "File offer from " << sender << " already waits: " << file << std::endl;
        return;
    }
    const auto from = [&](const Offer& offer) { return offer.sender == sender; };
    const auto before = static_cast<std::size_t>(std::count_if(m_waiting.begin(), m_waiting.end(), from)) +
                        (m_shown && from(*m_shown) ? 1 : 0);
    if (before >= OffersPerSender) {
        client::DebugLog::Instance() << "File offer from " << sender << " dropped, " << before << " wait: " << file
                                     << std::endl;
        const auto dropped =
            std::find_if(m_dropped.begin(), m_dropped.end(), [&](const Dropped& d) { return d.sender == sender; });
        if (dropped != m_dropped.end()) {
            ++dropped->count;
        } else {
            // The first drop since the last report: the report follows once
            // the offers arriving with this one are handled.
            if (m_dropped.empty())
                m_later.CallAfter([this] { ReportDropped(); });
            m_dropped.push_back({sender, 1});
        }
        return;
    }
    m_waiting.push_back({file, message, sender, std::move(accepted)});
    ShowNext();
}

void AcceptFileOffer::ReportDropped()
{
    const std::vector<Dropped> dropped = std::move(m_dropped);
    m_dropped.clear();
    for (const Dropped& d : dropped) {
        const bool one = d.count == 1;
        chat::ChatPorts::Console().AddWorldLine(
            std::to_string(d.count) + (one ? " more file offer from " : " more file offers from ") +
            chat::IsolatedPeerName(d.sender) + (one ? " was" : " were") + " dropped: no more than " +
            std::to_string(OffersPerSender) + " from one buddy wait for an answer");
    }
}

void AcceptFileOffer::WithdrawOffersFrom(const std::string& sender)
{
    const auto from = [&](const Offer& offer) { return platform::paths::SameNameIgnoringCase(offer.sender, sender); };
    const auto withdrawn = std::remove_if(m_waiting.begin(), m_waiting.end(), from);
    std::size_t count = static_cast<std::size_t>(m_waiting.end() - withdrawn);
    m_waiting.erase(withdrawn, m_waiting.end());
    if (m_shown && from(*m_shown)) {
        ++count;
        // Nothing is downloaded for it, whatever the user answers.
        m_shown->accepted = nullptr;
        AcceptFileDialog* dialog = m_dialog.get();
        if (dialog == nullptr || !dialog->IsAnswering()) {
            if (dialog != nullptr) {
                dialog->OnAnswered(nullptr);
                dialog->Destroy();
            }
            m_dialog = nullptr;
            m_shown.reset();
        }
    }
    if (count > 0)
        client::DebugLog::Instance() << "File offers from " << sender << " withdrawn: " << count << std::endl;
    ShowNext();
}

void AcceptFileOffer::ShowNext()
{
    // A dialog that went with its frame was never answered: declined.
    if (m_shown && !m_dialog)
        m_shown.reset();
    while (!m_shown && !m_waiting.empty()) {
        Offer offer = std::move(m_waiting.front());
        m_waiting.pop_front();
        auto* dialog = new AcceptFileDialog(offer.message, offer.file, offer.sender, GuiPorts::Shell().GetHostFrame());
        if (!dialog->IsBuilt()) {
            client::DebugLog::Instance() << "File offer from " << offer.sender << ": the dialog could not be built"
                                         << std::endl;
            dialog->Destroy();
            continue;
        }
        m_shown = std::move(offer);
        m_dialog = dialog;
        dialog->OnAnswered([this](int result) { Answered(result); });
        // The user may be typing a line: the keyboard stays where it is.
        dialog->ShowWithoutActivating();
    }
}

void AcceptFileOffer::Answered(int result)
{
    AcceptFileDialog* dialog = m_dialog.get();
    const std::optional<std::string> localPath = dialog != nullptr ? dialog->GetLocalPath() : std::nullopt;
    if (dialog != nullptr)
        dialog->Destroy();
    m_dialog = nullptr;
    std::optional<Offer> offer = std::move(m_shown);
    m_shown.reset();
    if (offer && result == AcceptFileDialog::AcceptId && localPath && offer->accepted)
        offer->accepted(*localPath);
    ShowNext();
}

std::optional<std::string> AcceptFileDialog::ChooseLocalPath()
{
    if (!IsReceivableFileName(m_fileName)) {
        wxMessageBox("This file cannot be received: its name is not a plain file name.", Caption, wxOK | wxICON_ERROR,
                     this);
        return std::nullopt;
    }
    const wxString name = wxString::FromUTF8(m_fileName);
    while (true) {
        const std::optional<std::string> folder = ChooseFolder("Choose a directory to save: " + m_fileName);
        if (!folder)
            return std::nullopt;
        if (const std::optional<std::string> problem = FolderProblem(*folder)) {
            wxMessageBox(
                wxString::FromUTF8("Files cannot be saved into that folder: " + *problem + ". Please choose another."),
                Caption, wxOK | wxICON_ERROR, this);
            continue;
        }
        const wxFileName target(wxString::FromUTF8(*folder), name);
        if (target.Exists() && wxMessageBox(name + " already exists in that folder. Replace it?", Caption,
                                            wxYES_NO | wxICON_QUESTION, this) != wxYES)
            continue;
        return target.GetFullPath().utf8_string();
    }
}

void AcceptFileDialog::OnButton(wxCommandEvent& event)
{
    int result = event.GetId();
    if (result == AcceptId) {
        m_answering = true;
        m_localPath = ChooseLocalPath();
        m_answering = false;
        if (!m_localPath)
            result = CancelId;
    }
    // Later lookups of the message control must not find this dying one.
    if (m_message != nullptr) {
        m_message->SetLabelText(wxEmptyString);
        m_message->SetName(DestroyedWindowName);
    }
    if (IsModal()) {
        EndModal(result);
        return;
    }
    SetReturnCode(result);
    Hide();
    if (m_answered)
        m_answered(result);
}

} // namespace korvanth::gui
