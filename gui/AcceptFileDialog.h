#pragma once
// The accept dialog of a buddy's file offer ("AcceptFileDialog", built from
// its resource description): who sent which file with what message, Accept
// and Cancel (also Escape and the close box). Accept asks for the folder to
// save into and gives the local path the download goes to: the folder and
// the offered name, when that name is a plain file name, the folder can take
// the file and an existing file there may be replaced.
//
// The offered name is shown whole, as it will be saved: a name too long for
// one line goes on over the next ones, each line fitting the dialog as the
// message control draws it, the extension whole on one of them; the dialog
// grows when its lines need it. Only marks piled on one character beyond
// the bound a console line has are left out (WithBoundedMarks), and a line
// whose marks would still reach another gets empty lines between them.
// Names with controls that would show it otherwise, or with no character
// that shows at all, are never received (platform::paths::IsPlainFileName).
//
// Offers wait their turn (AcceptFileOffer): one dialog at a time, shown
// without taking the keyboard, so that a user typing a line goes on typing
// into the chat entry, and Return there sends the line instead of
// accepting a file. A few offers from one buddy wait at a time; a blocked or
// removed buddy's offers go.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/weakref.h>

#include "gui/GuiPorts.h"

class wxStaticText;

namespace korvanth::gui {

// Whether an offered name can be saved and shown as it is: a plain file
// name (no folder part, no "..", no leading '.', no control character, no
// bidirectional control, a character that shows) without ',' (which the
// companion link could not carry).
bool IsReceivableFileName(const std::string& name);

// Why files cannot be saved into `folder` ("its path contains ','", ...),
// or nothing when they can.
std::optional<std::string> FolderProblem(const std::string& folder);

// A file name set apart from the words around it and shown left to right,
// whatever letters it has, so that its parts stand in the order they are
// saved in and its end (".exe") at the right end: an isolate of the left to
// right direction around it.
std::string IsolatedFileName(const std::string& name);

// The dialog's text: a line of 17 dashes, "From: " and the sender, "File: "
// and the file name (IsolatedFileName), 17 dashes again, an empty line, then
// the message; the sender and the message isolated as peer texts are.
std::string FileOfferText(const std::string& message, const std::string& fileName, const std::string& sender);

class AcceptFileDialog : public wxDialog {
public:
    static constexpr int AcceptId = 102;
    static constexpr int CancelId = 103;

    // Built on `parent` (none: a dialog of its own) and centred on the screen.
    AcceptFileDialog(const std::string& message, const std::string& fileName, const std::string& sender,
                     wxWindow* parent = nullptr);
    ~AcceptFileDialog() override;

    bool IsBuilt() const { return m_built; }
    // True while Accept asks for the folder (its choosers and questions are
    // open): the dialog is then on the stack and must not be destroyed.
    bool IsAnswering() const { return m_answering; }
    // After Accept: the folder chosen, joined with the file name.
    const std::optional<std::string>& GetLocalPath() const { return m_localPath; }
    // Called with the result (AcceptId or CancelId) when the dialog, shown
    // modeless, is answered; a modal one ends its loop with the result.
    void OnAnswered(std::function<void(int result)> answered) { m_answered = std::move(answered); }

private:
    // Fills the message control, growing the dialog when its lines need it.
    void ShowOffer(const std::string& message, const std::string& sender);
    void OnButton(wxCommandEvent& event);
    // The folder loop of Accept: the path, or nothing when cancelled.
    std::optional<std::string> ChooseLocalPath();

    std::string m_fileName;
    std::optional<std::string> m_localPath;
    wxStaticText* m_message = nullptr;
    std::function<void(int)> m_answered;
    bool m_built = false;
    bool m_answering = false;

    wxDECLARE_EVENT_TABLE();
};

// The accept dialogs behind the file-offer port, which the program installs
// at start-up (GuiPorts::Install): what GUI command 700 shows. An offer is
// shown in a dialog of its own on the host frame, without taking the
// keyboard; offers that arrive meanwhile wait their turn, and an offer of the
// same file by the same sender as one shown or waiting is dropped.
//
// One buddy has at most OffersPerSender offers before the user, the one
// shown counted; further offers from that buddy are dropped until the user
// answers one. The drops are told in one world-console line per buddy,
// written once the offers that arrived together are handled, with how many
// were dropped. A withdrawn offer (the buddy blocked or removed) leaves the
// queue, and its dialog closes; one whose folder is being chosen closes when
// the choice ends and downloads nothing.
class AcceptFileOffer : public FileOfferPort {
public:
    static constexpr std::size_t OffersPerSender = 3;

    ~AcceptFileOffer() override;

    void ShowFileOffer(const std::string& file, const std::string& message, const std::string& sender,
                       Accepted accepted) override;
    void WithdrawOffersFrom(const std::string& sender) override;

    // The dialog shown now, or null.
    AcceptFileDialog* GetShownDialog() const { return m_dialog.get(); }
    // Offers waiting behind the one shown.
    std::size_t GetWaitingCount() const { return m_waiting.size(); }

private:
    struct Offer {
        std::string file, message, sender;
        Accepted accepted;
    };
    struct Dropped {
        std::string sender;
        std::size_t count = 0;
    };

    void ShowNext();
    void Answered(int result);
    // Writes the lines of the offers dropped since the last time.
    void ReportDropped();

    std::deque<Offer> m_waiting;
    std::optional<Offer> m_shown;
    wxWeakRef<AcceptFileDialog> m_dialog;
    // Dropped over the bound and not told yet, in the order of the senders'
    // first drop; the report runs from the event loop.
    std::vector<Dropped> m_dropped;
    wxEvtHandler m_later;
};

} // namespace korvanth::gui
