/*
 * The configuration window, its two sliders and its two picture buttons. The constructor builds
 * every control and records the starting user name, password, scene index and avatar index. OnOk
 * compares the controls against those starting values, so only changed credentials reconnect and
 * only a changed scene or avatar is loaded and announced. The sliders apply their values through
 * GuiPorts on release. OK then saves those applied values from the client, along with the camera
 * cuts and mute, and closes the window, which destroys it.
 */
#include "gui/ConfigDialog.h"

#include <cstddef>
#include <memory>
#include <optional>

#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "chat/ChatPorts.h"
#include "chat/JabberConnection.h"
#include "client/base/Settings.h"
#include "client/services/DirectoryScanner.h"
#include "client/services/ResourcePaths.h"
#include "client/services/SoundManager.h"
#include "gui/AvatarChooserDialog.h"
#include "gui/GuiPorts.h"
#include "gui/platform/WindowLookup.h"
#include "platform/paths/TextRules.h"

namespace korvanth::gui {

namespace {

using client::Settings;
using client::SETTINGS_CHAT;

// Colours, font and textures shared by the text entries and pulldowns built below.
const wxColour TextGrey(118, 118, 118);
const wxColour White(255, 255, 255);
constexpr int FontSize = 8;
constexpr const char* PulldownButtonTexture = "BTN_PullDown.tga";
constexpr const char* PulldownFace = "Arial";
constexpr const char* AvatarWindowName = "m_avatar_window";

// The item a pulldown's selection names; nothing when it names none (the
// pulldown could not be built, or a choice from a list with nothing
// selected).
std::optional<std::size_t> ChosenItem(const SkinnedPulldown* pulldown, std::size_t count)
{
    // Example: with count 3, a selection of -1 or 3 gives nothing, and a selection of 2 gives item
    // 2.
    if (pulldown == nullptr || !pulldown->HasNativeWindow())
        return std::nullopt;
    const int selection = pulldown->GetSelection();
    if (selection < 0 || static_cast<std::size_t>(selection) >= count)
        return std::nullopt;
    return static_cast<std::size_t>(selection);
}

// The error box of OK. It has no parent window: the configuration window
// can go while the box is up (the box's event loop runs idle time, the chat
// connection and the tray menu), and a box tied to it would go with it.
void ShowEmptyCredentialsBox()
{
    wxMessageDialog box(nullptr, wxString::FromUTF8("Username or password CANNOT be empty!"),
                        wxString::FromUTF8("Error"), wxOK | wxCENTRE | wxICON_INFORMATION);
    box.SetParent(nullptr); // the toolkit picks the active window otherwise
    box.ShowModal();
}

} // namespace

// ---- Buttons and sliders -------------------------------------------------------

wxBEGIN_EVENT_TABLE(ConfigOkButton, SkinnedButton)
    EVT_LEFT_DOWN(ConfigOkButton::OnLeftDown)
wxEND_EVENT_TABLE()

ConfigOkButton::ConfigOkButton(ConfigDialog* dialog, const std::string& name, const wxPoint& position,
                               const std::string& texture, const std::string& highlightTexture)
    : SkinnedButton(dialog, name, position, texture, highlightTexture), m_dialog(dialog)
{
}

ConfigOkButton::~ConfigOkButton() = default;

void ConfigOkButton::OnLeftDown(wxMouseEvent&)
{
    // The dialog is this button's parent, so it exists for as long as the button does.
    m_dialog->OnOk();
}

wxBEGIN_EVENT_TABLE(PickAvatarButton, SkinnedButton)
    EVT_LEFT_DOWN(PickAvatarButton::OnLeftDown)
wxEND_EVENT_TABLE()

PickAvatarButton::PickAvatarButton(ConfigDialog* dialog, const std::string& name, const wxPoint& position,
                                   const std::string& texture, const std::string& highlightTexture)
    : SkinnedButton(dialog, name, position, texture, highlightTexture), m_dialog(dialog)
{
}

PickAvatarButton::~PickAvatarButton() = default;

void PickAvatarButton::OnLeftDown(wxMouseEvent&)
{
    m_dialog->ToggleAvatarChooser();
}

wxBEGIN_EVENT_TABLE(VolumeSlider, SkinnedSlider)
    EVT_LEFT_UP(VolumeSlider::OnLeftUp)
wxEND_EVENT_TABLE()

VolumeSlider::VolumeSlider(wxWindow* parent, const std::string& name, const wxPoint& position,
                           const std::string& thumbTexture, const std::string& trackTexture,
                           const std::string& soundName)
    : SkinnedSlider(parent, name, position, thumbTexture, trackTexture), m_soundName(soundName)
{
}

VolumeSlider::~VolumeSlider() = default;

void VolumeSlider::OnLeftUp(wxMouseEvent& event)
{
    // This table's entry hides the slider's own: its handling comes first.
    SkinnedSlider::OnLeftUp(event);
    client::SoundManager& sound = GuiPorts::Sound();
    // The slider's position becomes the manager's volume as soon as the thumb is let go.
    sound.SetMasterVolume(SliderSetting(GetValue(), GetMinimum(), GetMaximum()));
    // The sound plays at the new volume so the user hears the level. A slider with no sound name
    // stays silent.
    if (!m_soundName.empty())
        sound.PlaySoundFile(m_soundName, false);
}

wxBEGIN_EVENT_TABLE(DayNightSlider, SkinnedSlider)
    EVT_LEFT_UP(DayNightSlider::OnLeftUp)
wxEND_EVENT_TABLE()

DayNightSlider::DayNightSlider(wxWindow* parent, const std::string& name, const wxPoint& position,
                               const std::string& thumbTexture, const std::string& trackTexture)
    : SkinnedSlider(parent, name, position, thumbTexture, trackTexture)
{
}

DayNightSlider::~DayNightSlider() = default;

void DayNightSlider::OnLeftUp(wxMouseEvent& event)
{
    SkinnedSlider::OnLeftUp(event);
    // The speed is applied at once. OK only saves whatever speed the client then has.
    GuiPorts::Shell().SetDayNightSpeed(SliderSetting(GetValue(), GetMinimum(), GetMaximum()));
}

// ---- ConfigDialog ------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(ConfigDialog, SkinnedFrame)
    EVT_CLOSE(ConfigDialog::OnClose)
wxEND_EVENT_TABLE()

ConfigDialog::ConfigDialog(wxWindow* parent, const std::string& name, const wxPoint& position)
    : SkinnedFrame(parent, name, position, "textures/gui/BDR_CFG_")
{
    // When the border pictures are missing, no control is built. OnOk and ToggleAvatarChooser
    // check the same thing before they touch any control.
    if (!HasNativeWindow())
        return;

    // Each control is shown and raised so that it draws above the skinned border.
    m_close.Hold(
        new WindowCloseButton(this, "BTN_CFG_Close", wxPoint(324, 5), "BTN_About_Close.tga", "BTN_About_Close_HL.tga"));
    m_close->Show();
    m_close->Raise();
    m_ok.Hold(new ConfigOkButton(this, "BTN_CFG_Ok", wxPoint(20, 259), "BTN_CFG_Ok.tga", "BTN_CFG_Ok_HL.tga"));
    m_ok->Show();
    m_ok->Raise();
    m_pickAvatar.Hold(new PickAvatarButton(this, "BTN_CFG_PickAvatar", wxPoint(274, 75), "BTN_PickAvatar.tga",
                                           "BTN_PickAvatar_HL.tga"));
    m_pickAvatar->Show();
    m_pickAvatar->Raise();
    SetBackgroundColour(White);

    m_volume.Hold(
        new VolumeSlider(this, "m_sld_one", wxPoint(88, 210), "SLD_Thumb.tga", "SLD_Slider.tga", "Left Click.wav"));
    m_volume->SetValue(
        SliderValueFor(GuiPorts::Sound().GetMasterVolume(), m_volume->GetMinimum(), m_volume->GetMaximum()));
    m_dayNight.Hold(new DayNightSlider(this, "m_sld_dn", wxPoint(88, 180), "SLD_Thumb.tga", "SLD_Slider_DN.tga"));
    m_dayNight->SetValue(
        SliderValueFor(GuiPorts::Shell().GetDayNightSpeed(), m_dayNight->GetMinimum(), m_dayNight->GetMaximum()));

    Settings& settings = Settings::Instance();
    m_userName.Hold(new SkinnedTextEntry(this, "m_cfg_user_name", wxPoint(88, 112), FontSize, TextGrey, wxSize(92, 18),
                                         TextGrey, White, ""));
    // The name is read into a 128-byte buffer. It is lower-cased and trimmed the same way OnOk
    // treats the entry, so an untouched entry compares equal to its starting value.
    char user[128];
    settings.ReadStringBuffer(SETTINGS_CHAT, "username", user, sizeof user);
    m_initialUserName = platform::paths::Trimmed(platform::paths::ToLowerCase(user));
    m_userName->SetText(m_initialUserName);

    // The password style is set before Create, so the native control is made masked from the
    // start. The unique_ptr owns the entry until it is handed to m_password.
    auto password = std::make_unique<SkinnedTextEntry>();
    password->SetTextStyle(password->GetTextStyle() | wxTE_PASSWORD);
    password->Create(this, "m_cfg_pwords", wxPoint(241, 112), FontSize, TextGrey, wxSize(92, 18), TextGrey, White, "");
    m_password.Hold(password.release());
    // The password is trimmed here just as OnOk trims it, so the two can be compared.
    m_initialPassword = platform::paths::Trimmed(settings.ReadRegistryString("zizuzad"));
    m_password->SetText(m_initialPassword);

    // Only avatar files whose path holds "01_" are listed. Scenes are not filtered.
    m_avatars.Hold(BuildContentPulldown(
        "m_cfg_avatar", wxPoint(88, 73), 179, client::ResourcePaths::Instance().GetAvatarsFolder(), "01_",
        client::ResourcePaths::Instance().GetAvatarSetting(), m_avatarPaths, m_initialAvatar));
    m_scenes.Hold(BuildContentPulldown(
        "m_cfg_scene", wxPoint(88, 33), 247, client::ResourcePaths::Instance().GetScenesFolder(), nullptr,
        client::ResourcePaths::Instance().GetSceneSetting(), m_scenePaths, m_initialScene));

    m_cameraCuts.Hold(new SkinnedPulldown(
        this, "m_cfg_camera_cut", wxPoint(88, 145), 247, PulldownButtonTexture, PulldownFace, FontSize, TextGrey,
        {"Disabled", "Emoticon Triggered", "Message and Emoticon Triggered"}, TextGrey, White, ""));
    // The client's mode in use, as the sound is shown: after a save that
    // failed the file's may be another, and OK would put it back. Modular, as
    // the selection rule reads it: a minimum selects the last item like any
    // other index beyond the list.
    const unsigned cuts = static_cast<unsigned>(chat::ChatPorts::Scene().GetCameraCuts());
    m_cameraCuts->SetSelection(static_cast<int>(cuts - 1u));

    // A plain checkbox, owned and deleted by this window as its child.
    m_mute = new wxCheckBox(this, wxID_ANY, wxEmptyString, wxPoint(90, 238), wxDefaultSize, 0, wxDefaultValidator,
                            "m_cfg_mute_audio");
    m_mute->SetValue(GuiPorts::Sound().IsMuted());

    // Each label is placed beside the control it names.
    AddLabelFor("Scene  : ", m_scenes.Get());
    AddLabelFor("Avatar  : ", m_avatars.Get());
    AddLabelFor("Pwd* : ", m_password.Get());
    AddLabelFor("User  : ", m_userName.Get());
    AddLabelFor("Volume  : ", m_volume.Get());
    AddLabelFor("Day   : ", m_dayNight.Get());
    AddLabelFor("Camera : ", m_cameraCuts.Get());
    // These two labels name controls without a label helper, so they are placed by position.
    MakeLabel("Mute  :", 11, wxPoint(35, 235), wxALIGN_RIGHT);
    MakeLabel("* Case sensitive!", 7, wxPoint(256, 239), wxALIGN_RIGHT);
}

ConfigDialog::~ConfigDialog() = default;

SkinnedPulldown* ConfigDialog::BuildContentPulldown(const std::string& name, const wxPoint& position, int width,
                                                    const std::string& folder, const char* mustContain,
                                                    const std::string& current, std::vector<std::string>& paths,
                                                    int& initialIndex)
{
    // The scanner upper-cases the names it finds, not the folder given:
    // both sides are compared upper-cased.
    const std::string wanted = platform::paths::ToUpperCase(current);
    // The item texts, which run parallel to `paths`.
    std::vector<std::string> items;
    client::DirectoryScanner scanner(folder, "*.tnx", client::SCAN_RECURSIVE | client::SCAN_FILES_ONLY);
    // Paths come in scan order, so item i of the pulldown is paths[i].
    while (const char* found = scanner.Next()) {
        const std::string path = found;
        if (mustContain != nullptr && path.find(mustContain) == std::string::npos)
            continue;
        paths.push_back(path);
        // The last file that matches sets the index. If none matches, the index keeps its previous
        // value (0 from the member's initialiser), so the first item is selected.
        if (platform::paths::ToUpperCase(path) == wanted)
            initialIndex = static_cast<int>(paths.size() - 1);
        // The item shows the file's content description, or the bare path when it has none.
        items.push_back(client::ReadContentDescription(path).value_or(path));
    }
    auto* pulldown = new SkinnedPulldown(this, name, position, width, PulldownButtonTexture, PulldownFace, FontSize,
                                         TextGrey, items, TextGrey, White, "");
    pulldown->SetSelection(initialIndex);
    return pulldown;
}

void ConfigDialog::OnOk()
{
    if (!HasNativeWindow())
        return;
    // Normalised as in the constructor. Example: " Bob " becomes "bob", and if it started as "bob"
    // no reconnect happens.
    const std::string name = platform::paths::Trimmed(platform::paths::ToLowerCase(m_userName->GetText()));
    const std::string password = platform::paths::Trimmed(m_password->GetText());
    client::SoundManager& sound = GuiPorts::Sound();
    // An empty name or password only blocks the credentials. If the window survives the box, the
    // other choices are still applied and saved, and the window closes.
    if (name.empty() || password.empty()) {
        // The box runs an event loop in which this window can be closed and
        // deleted: only a live window goes on.
        wxWeakRef<ConfigDialog> alive(this);
        ShowEmptyCredentialsBox();
        sound.PlaySoundFile("Error.wav", false);
        if (!alive)
            return;
    } else if (name != m_initialUserName || password != m_initialPassword) {
        ApplyCredentials(name, password);
    }

    Settings& settings = Settings::Instance();
    ClientShellPort& shell = GuiPorts::Shell();
    // The speed is read from the client, where the slider has already put it, rather than from the
    // slider.
    settings.WriteFloat(SETTINGS_CHAT, "day_night_cycle", shell.GetDayNightSpeed());

    // Item i means mode i + 1. Example: "Emoticon Triggered" is item 1 and gives mode 2. With no
    // valid selection the mode stays as it was.
    if (const std::optional<std::size_t> cuts = ChosenItem(m_cameraCuts.Get(), 3))
        shell.SetCameraCuts(static_cast<int>(*cuts) + 1);
    // The mode the client now reports is what gets saved.
    settings.WriteInt(SETTINGS_CHAT, "camera_cuts", chat::ChatPorts::Scene().GetCameraCuts());

    // The settings are written before the choices are announced: the
    // connection sends the names it reads back from them.
    chat::JabberConnection& connection = GuiPorts::Connection();
    const std::optional<std::size_t> scene = ChosenItem(m_scenes.Get(), m_scenePaths.size());
    // The scene counts as changed only when a valid selection differs from the index chosen at
    // construction.
    const bool sceneChanged = scene && static_cast<int>(*scene) != m_initialScene;
    if (sceneChanged) {
        const std::string& path = m_scenePaths[*scene];
        settings.WriteString(SETTINGS_CHAT, "scene", path.c_str());
        shell.LoadScene(path);
        shell.RelayoutBuddyMeshes();
        chat::ChatPorts::Scene().UpdateConversationType(nullptr);
        connection.SendScene(nullptr);
    }
    const std::optional<std::size_t> avatar = ChosenItem(m_avatars.Get(), m_avatarPaths.size());
    if (avatar && static_cast<int>(*avatar) != m_initialAvatar) {
        const std::string& path = m_avatarPaths[*avatar];
        // The avatar is loaded after any scene change. The second argument is true only when the
        // scene stayed the same.
        shell.LoadAvatar(path, !sceneChanged, false);
        settings.WriteString(SETTINGS_CHAT, "avatar", path.c_str());
        connection.SendAvatar(nullptr);
    }

    // Mute is applied to the sound manager and saved on every OK, changed or not.
    const bool muted = m_mute->GetValue();
    sound.SetMuted(muted);
    settings.WriteBool(SETTINGS_CHAT, "mute_audio", muted);
    // Closing leads to OnClose, which destroys the window.
    Close(true);
}

void ConfigDialog::ApplyCredentials(const std::string& name, const std::string& password)
{
    {
        // Connecting waits up to the connection's time-out.
        wxBusyCursor busy;
        // The old session is logged out before the new credentials are set and the connection is
        // made.
        GuiPorts::Shell().LogOut(false);
        chat::JabberConnection& connection = GuiPorts::Connection();
        connection.SetCredentials(name, password);
        connection.Connect();
    }
    Settings& settings = Settings::Instance();
    // The settings are written after the busy cursor's scope has ended, that is, after Connect
    // returns.
    settings.WriteString(SETTINGS_CHAT, "username", name.c_str());
    // When the credential store cannot be written, the console shows the notice that the password
    // lasts only for this session. The name is saved either way.
    if (!settings.WriteRegistryString("zizuzad", password.c_str()))
        chat::ChatPorts::Console().AddWorldLine(PasswordKeptForSessionNotice);
}

void ConfigDialog::ToggleAvatarChooser()
{
    if (!HasNativeWindow())
        return;
    // A press while a chooser under this window is open closes that chooser instead of opening a
    // second one.
    if (wxWindow* open = FindLiveWindowByName(AvatarWindowName, this)) {
        MarkDestroyed(open);
        open->Close(true);
        return;
    }
    auto* chooser = new AvatarChooserDialog(this, AvatarWindowName, wxPoint(50, 50), m_avatars.Get());
    // A chooser that got no native window is deleted at once, and nothing is shown.
    if (!chooser->HasNativeWindow()) {
        delete chooser;
        return;
    }
    chooser->Raise();
    chooser->Show();
}

void ConfigDialog::OnClose(wxCloseEvent&)
{
    // The window is destroyed, whether Close came from OK or from the close button.
    Destroy();
}

} // namespace korvanth::gui
