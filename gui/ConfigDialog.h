#pragma once
// The configuration window ("m_config_window"): the scene and the own avatar
// (from pulldowns, or the avatar from the picture chooser), user name and
// password, master volume and day/night speed, camera cuts and mute. The two
// sliders take effect when released; everything else takes effect, and
// everything is saved, on OK. The password goes to the credential store
// only.

#include <string>
#include <vector>

#include "gui/HeldWindow.h"
#include "gui/SkinnedButton.h"
#include "gui/SkinnedFrame.h"
#include "gui/SkinnedPulldown.h"
#include "gui/SkinnedSlider.h"
#include "gui/SkinnedTextEntry.h"
#include "gui/WindowCloseButton.h"

class wxCheckBox;

namespace korvanth::gui {

class ConfigDialog;

// The notice of a password that lasts only until the program ends.
inline constexpr const char* PasswordKeptForSessionNotice =
    "Password kept until Korvanth ends: no secret store is running";

// A press runs the dialog's OK handling.
class ConfigOkButton : public SkinnedButton {
public:
    ConfigOkButton(ConfigDialog* dialog, const std::string& name, const wxPoint& position, const std::string& texture,
                   const std::string& highlightTexture);
    ~ConfigOkButton() override;

private:
    void OnLeftDown(wxMouseEvent& event);

    ConfigDialog* m_dialog;

    wxDECLARE_EVENT_TABLE();
};

// A press opens the avatar chooser, or closes the open one.
class PickAvatarButton : public SkinnedButton {
public:
    PickAvatarButton(ConfigDialog* dialog, const std::string& name, const wxPoint& position, const std::string& texture,
                     const std::string& highlightTexture);
    ~PickAvatarButton() override;

private:
    void OnLeftDown(wxMouseEvent& event);

    ConfigDialog* m_dialog;

    wxDECLARE_EVENT_TABLE();
};

// A release sets the master volume from the slider and plays its sound.
class VolumeSlider : public SkinnedSlider {
public:
    VolumeSlider(wxWindow* parent, const std::string& name, const wxPoint& position, const std::string& thumbTexture,
                 const std::string& trackTexture, const std::string& soundName);
    ~VolumeSlider() override;

    const std::string& GetSoundName() const { return m_soundName; }

private:
    void OnLeftUp(wxMouseEvent& event);

    std::string m_soundName;

    wxDECLARE_EVENT_TABLE();
};

// A release sets the client's day/night speed from the slider.
class DayNightSlider : public SkinnedSlider {
public:
    DayNightSlider(wxWindow* parent, const std::string& name, const wxPoint& position, const std::string& thumbTexture,
                   const std::string& trackTexture);
    ~DayNightSlider() override;

private:
    void OnLeftUp(wxMouseEvent& event);

    wxDECLARE_EVENT_TABLE();
};

class ConfigDialog : public SkinnedFrame {
public:
    // The window and every control, filled from the settings, the
    // credential store, the sound manager and the client. Without its border
    // pictures it has no native window and builds nothing else.
    ConfigDialog(wxWindow* parent, const std::string& name, const wxPoint& position);
    ~ConfigDialog() override;

    // Applies and saves the choices and closes the window.
    void OnOk();
    // Opens the avatar chooser ("m_avatar_window", a child of this window),
    // or closes the one that is open.
    void ToggleAvatarChooser();

    SkinnedPulldown* GetScenePulldown() const { return m_scenes.Get(); }
    SkinnedPulldown* GetAvatarPulldown() const { return m_avatars.Get(); }
    SkinnedPulldown* GetCameraCutPulldown() const { return m_cameraCuts.Get(); }
    SkinnedTextEntry* GetUserNameEntry() const { return m_userName.Get(); }
    SkinnedTextEntry* GetPasswordEntry() const { return m_password.Get(); }
    VolumeSlider* GetVolumeSlider() const { return m_volume.Get(); }
    DayNightSlider* GetDayNightSlider() const { return m_dayNight.Get(); }
    wxCheckBox* GetMuteBox() const { return m_mute; }
    // The file behind each pulldown item, in item order.
    const std::vector<std::string>& GetScenePaths() const { return m_scenePaths; }
    const std::vector<std::string>& GetAvatarPaths() const { return m_avatarPaths; }
    int GetInitialSceneIndex() const { return m_initialScene; }
    int GetInitialAvatarIndex() const { return m_initialAvatar; }

private:
    void OnClose(wxCloseEvent& event);
    void ApplyCredentials(const std::string& name, const std::string& password);
    // The content pulldown for the "*.tnx" files below `folder` (only those
    // whose path holds `mustContain`), its item matching `current` selected.
    SkinnedPulldown* BuildContentPulldown(const std::string& name, const wxPoint& position, int width,
                                          const std::string& folder, const char* mustContain,
                                          const std::string& current, std::vector<std::string>& paths,
                                          int& initialIndex);

    // Controls that could not be built are the window's to delete.
    HeldWindow<WindowCloseButton> m_close;
    HeldWindow<ConfigOkButton> m_ok;
    HeldWindow<PickAvatarButton> m_pickAvatar;
    HeldWindow<SkinnedPulldown> m_scenes;
    HeldWindow<SkinnedPulldown> m_avatars;
    HeldWindow<SkinnedPulldown> m_cameraCuts;
    HeldWindow<SkinnedTextEntry> m_userName;
    HeldWindow<SkinnedTextEntry> m_password;
    wxCheckBox* m_mute = nullptr;
    HeldWindow<VolumeSlider> m_volume;
    HeldWindow<DayNightSlider> m_dayNight;
    std::vector<std::string> m_scenePaths;
    std::vector<std::string> m_avatarPaths;
    int m_initialScene = 0;
    int m_initialAvatar = 0;
    std::string m_initialPassword;
    std::string m_initialUserName;

    wxDECLARE_EVENT_TABLE();
};

} // namespace korvanth::gui
