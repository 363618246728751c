#pragma once
// The client's 3D application: the scene and the user's avatar, the current
// buddy's avatar or the world view's buddy meshes, the camera, the day and
// night, the frame loop, and the operations through which the chat and the
// windows drive the 3D view. Its work is split over Chat3DClientLoading.cpp
// (start-up, scenes, avatars), Chat3DClientFrame.cpp (one frame, cameras,
// picking), Chat3DClientConversations.cpp (buddies, conversations, window
// toggles, log-out, shutdown) and Chat3DClientKeys.cpp (keys, iconising).
//
// The scene graph it builds around a loaded scene file:
//   "scene" (wireframe state, z-buffer state, a light state with the light)
//     "opaque_nodes": the model, the avatars, the buddy meshes
//     "alpha_nodes": the model's transparent objects and the avatars' dust
// The client owns the root; its other scene pointers are views into it.

#include "client/SceneFigures.h"
#include "client/ShellWindows.h"
#include "client/WxApplication3D.h"
#include "engine/core/RefPointer.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class wxIcon;
class wxTaskBarIcon;

namespace Tnx {
class DirectionalLight;
class Node;
class Spatial;
class WireframeState;
class ZBufferState;
} // namespace Tnx

namespace korvanth::chat {
class AdServerLink;
class Buddy;
class BuddyList;
class JabberConnection;
} // namespace korvanth::chat

namespace korvanth::client {

class SoundManager;
class WalkPathLibrary;

class Chat3DClient : public WxApplication3D {
public:
    // What the client works with; a null entry is the process-wide object.
    struct Collaborators {
        ShellWindows* windows = nullptr; // required
        FigureFactory* figures = nullptr; // none: no avatars or buddy meshes
        chat::JabberConnection* connection = nullptr;
        chat::AdServerLink* adLink = nullptr;
        chat::BuddyList* buddies = nullptr;
        SoundManager* sound = nullptr;
        WalkPathLibrary* walkPaths = nullptr;
    };

    static constexpr const char* Caption = "Korvanth";
    static constexpr int FrameWidth = 437;
    static constexpr int FrameHeight = 494;
    static constexpr int ViewWidth = 396;
    static constexpr int ViewHeight = 297;
    // The frame's style: borderless and shaped (the main window draws its
    // own rounded chrome); without a task-bar entry only when a tray icon
    // can bring the window back.
    static long FrameStyle(bool trayIconShown);

    Chat3DClient(wxApp* app, const std::string& title, int width, int height, const Tnx::ColorRGB& background,
                 const Collaborators& collaborators);
    ~Chat3DClient() override;

    // The tray icon with its icon and the window title as tool tip.
    void CreateTrayIcon(const wxIcon& icon);

    // ---- Start-up, scenes and avatars (Chat3DClientLoading.cpp) ------------
    bool OnInitialize() override;
    // Loads a scene file around the avatars and buddy meshes shown; false
    // keeps the scene shown (and the working folder is the program folder).
    bool LoadScene(const char* file);
    // Replaces the user's (remote false) or the buddy's avatar; false keeps
    // the avatar shown (a failed buddy avatar leaves none).
    bool LoadAvatar(const char* file, bool keepPosition, bool remote);
    void ReleaseScene();
    static void EnableTextureAlpha(Tnx::Spatial* object);
    void MoveAlphaObjects(Tnx::Spatial* object);
    static void SwitchSceneLights(Tnx::Spatial* object, int lightType, bool on);
    AvatarFigure* GetLocalAvatar() const { return m_localAvatar.get(); }
    AvatarFigure* GetRemoteAvatar() const { return m_remoteAvatar.get(); }
    BuddyFigures* GetBuddyMeshes() const { return m_buddyMeshes.get(); }
    Tnx::Node* GetOpaqueRoot() const { return m_opaqueNodes; }
    Tnx::Node* GetAlphaRoot() const { return m_alphaNodes; }
    Tnx::Node* GetSceneRoot() const { return m_sceneRoot.get(); }
    Tnx::Spatial* GetModel() const { return m_model; }
    Tnx::DirectionalLight* GetLight() const { return m_light; }
    bool IsInitialised() const { return m_initialised; }

    // ---- One frame (Chat3DClientFrame.cpp) ----------------------------------
    void OnIdle() override;
    void UpdateDayNight();
    void UpdateChaseCamera();
    void UpdateCutCamera();
    void RenderFrame();
    void SortAlphaNodes();
    void UpdateHoverName();
    void OnPassiveMotion(int x, int y) override;
    void OnMouseClick(int button, int state, int x, int y, int modifiers) override;

    // ---- Buddies and conversations (Chat3DClientConversations.cpp) -------
    void NotifyBuddyStatusChanged(chat::Buddy* buddy);
    void NotifyBuddyAvatarChanged(chat::Buddy* buddy);
    void UpdateConversationType(chat::Buddy* buddy);
    void PlayRemoteEmoticon(const char* name);
    void SetRemoteAvatarTarget(float x, float y);
    void StartCutCamera();
    int GetCameraCuts() const { return m_cameraCuts; }
    void SetCameraCuts(int mode) { m_cameraCuts = mode; }
    float GetDayNightSpeed() const { return m_dayNightSpeed; }
    void SetDayNightSpeed(float speed) { m_dayNightSpeed = speed; }
    // Called before `state` (1-4) becomes current with `buddy` (null for
    // the world conversation).
    void SwitchConversation(chat::Buddy* buddy, int state);
    void RelayoutBuddyMeshes();
    // Ends the session: the buddy conversations close (with the roster kept,
    // those holding lines stay, saying the user is offline), the connection
    // ends, and the roster is marked offline (keepRoster) or emptied.
    void LogOut(bool keepRoster);
    void RefreshBuddyWindow();
    void ToggleConfigWindow();
    void ToggleFirstTimeUserDialog();
    void ToggleAboutWindow();
    void ToggleEmoticonWindow();
    void ToggleBuddyWindow();
    void ToggleStatusWindow();
    void ToggleFileTransferWindow();
    void ToggleNewVersionDialog(const std::string& message, const std::string& address);
    // Safe to call more than once, and without a scene.
    void OnTerminate() override;

    // ---- Keys and iconising (Chat3DClientKeys.cpp) --------------------------
    void OnKeyDown(int key, int x, int y) override;
    void OnSpecialKeyDown(int key, int x, int y) override;
    void OnSpecialKeyUp(int key, int x, int y) override;
    void ReleaseMovementKeys() override;
    void OnRestore() override;
    void OnIconize() override;
    // Iconise without hiding when no tray icon can bring the window back.
    bool HidesOnIconise() const { return m_trayIconShown; }

    // ---- Test hooks -------------------------------------------------------
    float GetDayAngle() const { return m_dayAngle; }
    void SetDayAngle(float angle) { m_dayAngle = angle; }
    const Tnx::Vector3& GetCameraPosition() const { return m_cameraPosition; }
    float GetCutStart() const { return m_cutStart; }
    const std::string& GetHoverName() const { return m_hoverName; }
    int GetFramesRun() const { return m_framesRun; }
    float GetDistance() const { return m_distance; }
    float GetPitch() const { return m_pitch; }
    float GetYaw() const { return m_yaw; }
    float GetNow() const { return m_now; }
    float GetDt() const { return m_dt; }

    // Frames run after which the frame is closed (0: never), and the debug
    // line with the time to the first presented frame.
    void SetExitAfterFrames(int frames) { m_exitAfterFrames = frames; }

private:
    // A scene file's first object as a spatial, loaded with its folder as
    // the working folder; null when the file does not load.
    Tnx::RefPointer<Tnx::Spatial> LoadModel(const char* file);
    void AttachFigures();
    void DropRemoteAvatar();
    void DropBuddyMeshes();
    void PlaceRemoteAvatarAtStart(const chat::Buddy& buddy);
    void ReadSettings();
    bool IsControlHeld() const;
    void PostCommand(short code, const char* payload = nullptr, int length = 0);
    void ToggleWindow(const std::string& name, int x, int y);
    void PlaySound(const char* name);
    void FrameSteps();

    chat::JabberConnection& m_connection;
    chat::AdServerLink& m_adLink;
    chat::BuddyList& m_buddies;
    SoundManager& m_sound;
    WalkPathLibrary& m_walkPaths;
    ShellWindows& m_windows;
    FigureFactory* m_figures;

    int m_cameraCuts = 1;
    float m_cutStart = -1.0f;
    Tnx::RefPointer<Tnx::Node> m_sceneRoot;
    Tnx::RefPointer<Tnx::WireframeState> m_wireframe;
    Tnx::RefPointer<Tnx::ZBufferState> m_zbuffer;
    Tnx::Vector3 m_cameraPosition = Tnx::Vector3::ZERO;
    Tnx::Vector2 m_lastSentPosition = Tnx::Vector2::ZERO;
    std::unique_ptr<BuddyFigures> m_buddyMeshes;
    std::unique_ptr<AvatarFigure> m_localAvatar;
    std::unique_ptr<AvatarFigure> m_remoteAvatar;
    Tnx::Spatial* m_model = nullptr;
    Tnx::Node* m_opaqueNodes = nullptr;
    Tnx::Node* m_alphaNodes = nullptr;
    Tnx::DirectionalLight* m_light = nullptr;
    std::unique_ptr<wxTaskBarIcon> m_trayIcon;
    bool m_trayIconShown = false;
    bool m_iconised = false;
    int m_mouseX = 0;
    int m_mouseY = 0;
    std::string m_hoverName;
    float m_firstFrameTime = -1.0f;
    float m_now = -1.0f;
    float m_dt = 0.0f;
    float m_lastMouseMove = 0.0f;
    float m_dayNightSpeed = 0.5f;
    float m_lastSendTime = 0.0f;
    float m_heading = 0.0f;
    float m_pitch;
    float m_yaw = 0.0f;
    float m_distance = 650.0f;
    float m_dayAngle = 0.0f;
    std::int64_t m_counterFrequency = 0;
    std::int64_t m_lastCounter = 0;

    // Start-up phases in milliseconds, told with the first frame.
    double m_sceneLoadMs = 0.0;
    double m_avatarLoadMs = 0.0;
    double m_connectMs = 0.0;

    bool m_initialised = false;
    bool m_terminated = false;
    bool m_firstFrameDone = false;
    int m_framesRun = 0;
    // The program clock at the latest frames (a ring by frame number), for
    // the frame rate the debug output tells at shutdown.
    std::array<float, 600> m_recentFrameTimes{};
    int m_exitAfterFrames = 0;
};

} // namespace korvanth::client
