#include "gui/AcceptFileDialog.h"

#include <algorithm>
#include <ostream>
#include <vector>

#include <wx/dcscreen.h>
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

// "File: " and the whole name, isolated, in lines at most `maxWidth` wide as
// `dc` measures them: a name too long for one line goes on over the next
// ones, each line isolated by itself. A line breaks after a space where it
// can, so that a word such as ".exe" stays whole, else between two
// characters, not before one that extends the character before it unless
// the character with all that extends it is wider than a line. A character
// that ends a line (platform::paths::EndsLine) ends one here, and is not
// shown itself: the dialog counts every line the name takes.
std::vector<wxString> NameLines(const std::string& fileName, const wxDC& dc, int maxWidth)
{
    std::vector<wxString> lines;
    wxString prefix = FilePrefix;
    wxString piece;
    // For each character of `piece`: whether it extends the one before it.
    std::vector<bool> extends;
    const auto fits = [&](const wxString& text) { return dc.GetTextExtent(prefix + IsolatedName(text)).x <= maxWidth; };
    const auto breakLine = [&](std::size_t at) {
        lines.push_back(prefix + IsolatedName(piece.Left(at)));
        piece = piece.Mid(at);
        extends.erase(extends.begin(), extends.begin() + static_cast<std::ptrdiff_t>(at));
        prefix.clear();
    };
    platform::paths::CharacterJoins joins;
    const wxString name = wxString::FromUTF8(fileName);
    for (std::size_t i = 0; i < name.length(); ++i) {
        const wxUniChar c = name[i];
        if (platform::paths::EndsLine(c.GetValue())) {
            breakLine(piece.length());
            joins = {};
            // A carriage return and a line feed end one line.
            if (c == '\r' && i + 1 < name.length() && name[i + 1] == '\n')
                ++i;
            continue;
        }
        const bool extending = joins.Extends(c.GetValue());
        if (!piece.empty() && !fits(piece + c)) {
            if (extending) {
                // Before the character this one extends, when it and all
                // that extends it fit on the next line.
                const auto base = std::find(extends.rbegin(), extends.rend(), false);
                const auto start = static_cast<std::size_t>(extends.rend() - base) - 1;
                if (base != extends.rend() && start > 0 && fits(piece.Mid(start) + c))
                    breakLine(start);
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
    // Every line as wide as the dialog. The name is shown whole, the
    // dialog growing when it needs more lines than fit above the buttons;
    // the message takes the lines left, whatever the buddy sent.
    const int left = m_message->GetPosition().x;
    const int width = GetClientSize().x - 2 * left;
    wxScreenDC dc;
    dc.SetFont(m_message->GetFont());

    wxString text = wxString(Dashes) + "\n" +
                    FittedLabel("From: " + wxString::FromUTF8(chat::IsolatedPeerText(sender)), dc, width) + "\n";
    for (const wxString& line : NameLines(m_fileName, dc, width))
        text += line + "\n";
    text += wxString(Dashes) + "\n\n";

    // Heights as the label lays its lines out: a line holding characters
    // of another font (the isolates, say) is taller than the font's own
    // height.
    const auto height = [this](const wxString& label) {
        m_message->SetLabelText(label);
        m_message->InvalidateBestSize();
        return m_message->GetBestSize().y;
    };
    const wxString sample = wxString::FromUTF8(chat::IsolatedPeerText("Wy"));
    const int withOneLine = height(text + sample);
    const int lineHeight = std::max(1, height(text + sample + "\n" + sample) - withOneLine);

    wxWindow* buttons[] = {FindResourceControl<wxWindow>(this, "m_btn_accept"),
                           FindResourceControl<wxWindow>(this, "m_btn_cancel")};
    int bottom = buttons[0] != nullptr ? buttons[0]->GetPosition().y : GetClientSize().y;
    const int top = m_message->GetPosition().y;
    if (top + withOneLine > bottom) {
        const int grow = top + withOneLine - bottom;
        SetClientSize(GetClientSize() + wxSize(0, grow));
        for (wxWindow* button : buttons)
            if (button != nullptr)
                button->Move(button->GetPosition() + wxPoint(0, grow));
        bottom += grow;
    }
    // Fewer lines of the message where its own are taller (emoji, say).
    const wxString isolated = wxString::FromUTF8(chat::IsolatedPeerText(message));
    int messageLines = 1 + (bottom - top - withOneLine) / lineHeight;
    while (messageLines > 1 && top + height(text + FittedLines(isolated, dc, width, messageLines)) > bottom)
        --messageLines;
    m_message->SetLabelText(text + FittedLines(isolated, dc, width, messageLines));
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
