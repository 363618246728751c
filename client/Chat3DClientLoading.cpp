// Chat3DClient: construction, start-up, scene and avatar loading.

#include "client/Chat3DClient.h"

#include "chat/AdServerLink.h"
#include "chat/BuddyList.h"
#include "chat/JabberConnection.h"
#include "client/HostSeams.h"
#include "client/TnxWxAppFrame.h"
#include "client/base/DebugLog.h"
#include "client/base/Settings.h"
#include "client/services/DirectoryScanner.h"
#include "client/services/ResourcePaths.h"
#include "client/services/SceneHelpers.h"
#include "client/services/SoundManager.h"
#include "client/services/WalkPathLibrary.h"
#include "engine/core/Camera.h"
#include "engine/core/Image.h"
#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/core/Renderer.h"
#include "engine/core/SceneStream.h"
#include "engine/effects/AlphaState.h"
#include "engine/effects/Light.h"
#include "engine/effects/LightState.h"
#include "engine/effects/Texture.h"
#include "engine/effects/TextureState.h"
#include "engine/effects/WireframeState.h"
#include "engine/effects/ZBufferState.h"
#include "platform/paths/Paths.h"
#include "platform/paths/TextRules.h"

#include <chrono>
#include <cstring>

#include <wx/frame.h>
#include <wx/taskbar.h>

namespace korvanth::client {

namespace {

constexpr float Degrees(float degrees)
{
    return degrees * 3.14159265358979f / 180.0f;
}

// [Chat] `key` naming a content file. A stored file that is gone (content
// moved or regenerated) gives way to the first file found, which is stored.
std::string ContentFileSetting(const std::string& folder, const char* key)
{
    // The literal "nothing" and any file that still exists are returned as they are.
    std::string file = FindFileSetting(folder, key, "*.tnx");
    if (file == "nothing" || platform::paths::FileExists(file))
        return file;
    // The scan is recursive over the folder. If no .tnx file is found, the stale name is returned
    // and the load that follows fails.
    DirectoryScanner scanner(folder, "*.tnx", SCAN_RECURSIVE | SCAN_FILES_ONLY);
    const char* first = scanner.Next();
    if (first == nullptr)
        return file;
    DebugLog::Instance() << "The " << key << " file " << file << " is missing: using " << first << " instead"
                         << std::endl;
    // The replacement is written back, so the next start uses it directly.
    Settings::Instance().WriteString(SETTINGS_CHAT, key, first);
    return first;
}

void BackToProgramFolder()
{
    // Undoes the folder change made by SetWorkingFolderFor in LoadModel.
    platform::paths::SetWorkingFolder(ResourcePaths::Instance().GetProgramFolder());
}

Tnx::Node* NewBranch(const char* name)
{
    // The node is created with `new`. The RefPointer member or parent node it is given to holds it
    // from then on.
    auto* node = new Tnx::Node(1, 1);
    node->SetName(name);
    return node;
}

} // namespace

long Chat3DClient::FrameStyle(bool trayIconShown)
{
    // Borderless and shaped. When a tray icon can be shown, the frame also stays off the task bar.
    long style = wxBORDER_NONE | wxFRAME_SHAPED;
    if (trayIconShown)
        style |= wxFRAME_NO_TASKBAR;
    return style;
}

// Each collaborator defaults to its singleton unless one is supplied. `windows` is always
// dereferenced, so it must be supplied. A null `figures` means no avatars or buddy meshes. The
// base class is built with the no-tray style, which is replaced once the tray is known.
Chat3DClient::Chat3DClient(wxApp* app, const std::string& title, int width, int height, const Tnx::ColorRGB& background,
                           const Collaborators& collaborators)
    : WxApplication3D(app, title, 100, 100, width, height, background, FrameStyle(false)),
      m_connection(collaborators.connection ? *collaborators.connection : chat::JabberConnection::Instance()),
      m_adLink(collaborators.adLink ? *collaborators.adLink : chat::AdServerLink::Instance()),
      m_buddies(collaborators.buddies ? *collaborators.buddies : chat::BuddyList::Instance()),
      m_sound(collaborators.sound ? *collaborators.sound : SoundManager::Instance()),
      m_walkPaths(collaborators.walkPaths ? *collaborators.walkPaths : WalkPathLibrary::Instance()),
      m_windows(*collaborators.windows), m_figures(collaborators.figures), m_pitch(Degrees(20.0f))
{
    m_trayIconShown = HostSeams::Tray().CanShowTrayIcon();
    SetFrameStyle(FrameStyle(m_trayIconShown));
    if (!m_trayIconShown)
        DebugLog::Instance() << "No system tray: the main window minimises to the task bar" << std::endl;
}

Chat3DClient::~Chat3DClient()
{
    // The tray icon is removed, then the avatars and buddy meshes are released before the scene
    // root.
    m_hoverName.clear();
    if (m_trayIcon) {
        m_trayIcon->RemoveIcon();
        m_trayIcon.reset();
    }
    m_zbuffer = nullptr;
    m_remoteAvatar.reset();
    m_localAvatar.reset();
    m_buddyMeshes.reset();
    m_sceneRoot = nullptr;
}

void Chat3DClient::CreateTrayIcon(const wxIcon& icon)
{
    m_trayIcon = m_windows.CreateTrayIcon(icon, GetWindowTitle());
}

// On any failure this returns false, with the problem recorded. m_initialised stays false, so
// OnIdle never runs a frame.
bool Chat3DClient::OnInitialize()
{
    DebugLog::Instance() << "Chat3DClient::OnInitialize ()" << std::endl;
    m_adLink.StartServer();
    if (!WxApplication3D::OnInitialize())
        return false;
    m_sound.Init();

    using Clock = std::chrono::steady_clock;
    auto milliseconds = [](Clock::time_point start) {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    ResourcePaths& paths = ResourcePaths::Instance();
    const std::string sceneFile = ContentFileSetting(paths.GetScenesFolder(), "scene");
    Clock::time_point phase = Clock::now();
    // These timings are logged with the first frame.
    const bool sceneLoaded = LoadScene(sceneFile.c_str());
    m_sceneLoadMs = milliseconds(phase);
    if (!sceneLoaded) {
        DebugLog log;
        log << "Unable to load Scene: " << sceneFile << "!!" << std::endl;
        SetStartupProblem("unable to load scene " + sceneFile);
        return false;
    }

    const std::string avatarFile = ContentFileSetting(paths.GetAvatarsFolder(), "avatar");
    if (m_figures != nullptr) {
        phase = Clock::now();
        const bool avatarLoaded = LoadAvatar(avatarFile.c_str(), false, false);
        m_avatarLoadMs = milliseconds(phase);
        if (!avatarLoaded) {
            DebugLog log;
            log << "Unable to load Avatar: " << avatarFile << "!!" << std::endl;
            SetStartupProblem("unable to load avatar " + avatarFile);
            return false;
        }
    } else {
        DebugLog::Instance() << "No avatars in this build: the scene is shown without figures" << std::endl;
    }

    m_windows.BuildMainWindow(GetFrame());
    if (m_figures != nullptr)
        m_buddyMeshes = m_figures->MakeBuddyMeshes(m_opaqueNodes, m_model);

    // Must run before Connect, because it sets the credentials, server, timeout and reconnect
    // interval.
    ReadSettings();
    phase = Clock::now();
    m_connection.Connect();
    m_connectMs = milliseconds(phase);

    m_counterFrequency = HostSeams::Clock().CounterFrequency();
    // A frequency of 0 makes FrameSteps fall back to the program clock.
    if (m_counterFrequency == 0) {
        DebugLog::Instance() << "High performance timer check FAILED, what kind of system is this??" << std::endl;
    } else {
        DebugLog::Instance() << "High performance counter frequency is : "
                             << static_cast<std::uint32_t>(m_counterFrequency) << std::endl;
    }
    // Seeds the counter so that the first frame's dt measures the time from here.
    m_lastCounter = HostSeams::Clock().Counter();
    m_lastMouseMove = GetTimeInSeconds();
    m_initialised = true;
    return true;
}

// Each value is read with its default and written straight back, so the settings always hold every
// key. The literal "nothing" is replaced by the built-in server defaults. The username is
// lower-cased before use.
void Chat3DClient::ReadSettings()
{
    Settings& settings = Settings::Instance();
    const std::string user = platform::paths::ToLowerCase(settings.ReadString(SETTINGS_CHAT, "username"));
    m_connection.SetCredentials(user, settings.ReadRegistryString("zizuzad"));

    std::string server = settings.ReadString(SETTINGS_CHAT, "jabber_server");
    if (server == "nothing")
        server = Settings::DefaultJabberServer();
    m_connection.SetServer(server);
    settings.WriteString(SETTINGS_CHAT, "jabber_server", server.c_str());

    std::string fileServer = settings.ReadString(SETTINGS_CHAT, "dav_server");
    if (fileServer == "nothing")
        fileServer = Settings::DefaultDavServer();
    m_connection.SetFileServer(fileServer);
    settings.WriteString(SETTINGS_CHAT, "dav_server", fileServer.c_str());

    m_cameraCuts = settings.ReadInt(SETTINGS_CHAT, "camera_cuts", 3);
    settings.WriteInt(SETTINGS_CHAT, "camera_cuts", m_cameraCuts);

    m_connection.SetTimeout(settings.ReadFloat(SETTINGS_CHAT, "timeout", 2.5f));
    // What is written back is the connection's own value after SetTimeout, not the raw value that
    // was read.
    settings.WriteFloat(SETTINGS_CHAT, "timeout", static_cast<float>(m_connection.GetTimeout()));

    m_connection.SetReconnectInterval(settings.ReadInt(SETTINGS_CHAT, "reconnect_timeout", 30));
    settings.WriteInt(SETTINGS_CHAT, "reconnect_timeout", m_connection.GetReconnectInterval());

    m_dayNightSpeed = settings.ReadFloat(SETTINGS_CHAT, "day_night_cycle", 0.3f);
    settings.WriteFloat(SETTINGS_CHAT, "day_night_cycle", m_dayNightSpeed);

    m_sound.SetMuted(settings.ReadBool(SETTINGS_CHAT, "mute_audio", false));
    settings.WriteBool(SETTINGS_CHAT, "mute_audio", m_sound.IsMuted());
}

Tnx::RefPointer<Tnx::Spatial> Chat3DClient::LoadModel(const char* file)
{
    // Returns null for a null file, a folder that cannot be entered, a failed load, an empty
    // stream, or a first object that is not a Spatial. On success the working folder is left at
    // the file's folder, and callers restore it.
    if (file == nullptr || !SetWorkingFolderFor(file))
        return nullptr;
    Tnx::SceneStream stream;
    if (!stream.LoadFile(file) || stream.GetObjectCount() == 0)
        return nullptr;
    Tnx::Object* first = stream.GetObjectAt(0);
    return Tnx::RefPointer<Tnx::Spatial>(first != nullptr ? first->CastTo<Tnx::Spatial>() : nullptr);
}

bool Chat3DClient::LoadScene(const char* file)
{
    // The new scene is read first (with its folder as the working folder,
    // so that the image names inside resolve); only when it loads does it
    // replace the scene shown.
    Tnx::RefPointer<Tnx::Spatial> model = LoadModel(file);
    if (!model) {
        // On failure, the current scene stays untouched.
        BackToProgramFolder();
        return false;
    }
    // Detaches the figures from the old scene, so they survive its release.
    ReleaseScene();
    // The working folder is still the scene's, so this relative name is resolved beside the scene.
    m_adLink.LoadAdSlots("ad_textures.txt");

    m_model = model.get();
    // The graph is a root with two branches. opaque_nodes holds the model, the figures and the
    // buddy meshes. alpha_nodes holds the blended objects and is attached last.
    m_sceneRoot = NewBranch("scene");
    m_opaqueNodes = NewBranch("opaque_nodes");
    m_alphaNodes = NewBranch("alpha_nodes");
    m_sceneRoot->AttachChild(m_opaqueNodes);

    // These render states sit on the root and so apply to the whole scene. UpdateDayNight later
    // overwrites the light's direction, colours and intensity every frame.
    m_wireframe = new Tnx::WireframeState;
    m_wireframe->enabled = false;
    m_sceneRoot->SetRenderState(m_wireframe.get());
    m_zbuffer = new Tnx::ZBufferState;
    m_zbuffer->enabled = true;
    m_zbuffer->writable = true;
    m_zbuffer->compare = Tnx::AlphaState::TF_LEQUAL;
    m_sceneRoot->SetRenderState(m_zbuffer.get());

    // Must run before MoveAlphaObjects, which picks objects by the alpha states added here.
    EnableTextureAlpha(m_model);

    auto* light = new Tnx::DirectionalLight;
    light->direction = -Tnx::Vector3::UNIT_X;
    light->ambient = Tnx::ColorRGB(0.7f, 0.7f, 0.7f);
    light->diffuse = Tnx::ColorRGB(0.7f, 0.7f, 0.7f);
    light->specular = Tnx::ColorRGB(0.8f, 0.8f, 0.8f);
    light->on = true;
    m_light = light;
    auto* lights = new Tnx::LightState;
    lights->Attach(light);
    m_sceneRoot->SetRenderState(lights);

    m_opaqueNodes->AttachChild(m_model);
    // World transforms must be current, because MoveAlphaObjects copies them into the moved
    // objects' local transforms.
    m_sceneRoot->UpdateWorld(0.0f, true);
    MoveAlphaObjects(m_sceneRoot.get());
    // Attached only after the walk, so the walk never visits objects it has already moved.
    m_sceneRoot->AttachChild(m_alphaNodes);

    // The bound is read before the lighting adjustment. The far plane is 8 × radius; for example,
    // a radius of 500 gives 4000.
    const float radius = m_sceneRoot->worldBound.radius;
    // The match is case-sensitive and can fall anywhere in the path.
    if (std::strstr(file, "CITY") != nullptr)
        AdjustSceneLighting(m_sceneRoot.get());

    m_sceneRoot->UpdateWorld(0.0f, true);
    m_sceneRoot->UpdateRenderStates();

    Settings& settings = Settings::Instance();
    // The aspect ratio is fixed at 1.333.
    const float fov = settings.ReadFloat(SETTINGS_CHAT, "camera_fov", 37.8493f);
    settings.WriteFloat(SETTINGS_CHAT, "camera_fov", fov);
    if (Tnx::Camera* camera = GetCamera()) {
        camera->SetPerspective(fov, 1.333f, 1.0f, 8.0f * radius);
        // The starting view is 150 units down −Y and 25 units up, looking along +Y. The first
        // frame's camera update replaces it.
        camera->SetFrame(Tnx::Vector3(0.0f, -150.0f, 25.0f), Tnx::Vector3(1.0f, 0.0f, 0.0f),
                         Tnx::Vector3(0.0f, 0.0f, 1.0f), Tnx::Vector3(0.0f, 1.0f, 0.0f));
        camera->Refresh();
    }
    // These steps assume 30 frames per second until the first frame computes them from dt.
    m_moveStep = 250.0f / 30.0f;
    m_turnStep = 2.5f / 30.0f;

    BackToProgramFolder();
    AttachFigures();
    return true;
}

// The local avatar goes to the origin. The remote avatar goes to its buddy's start point when a
// conversation is open. Dust nodes join the alpha branch, and the buddy meshes are laid out
// against the new model.
void Chat3DClient::AttachFigures()
{
    if (m_localAvatar) {
        Tnx::Node& avatar = m_localAvatar->GetNode();
        m_opaqueNodes->AttachChild(&avatar);
        avatar.localTranslate = Tnx::Vector3::ZERO;
        m_localAvatar->SetWalkStep(0.0f);
        if (Tnx::Spatial* dust = m_localAvatar->GetDustNode())
            m_alphaNodes->AttachChild(dust);
    }
    if (m_remoteAvatar) {
        m_opaqueNodes->AttachChild(&m_remoteAvatar->GetNode());
        if (const std::optional<ConversationView> current = m_windows.GetCurrentConversation();
            current && current->buddy != nullptr)
            PlaceRemoteAvatarAtStart(*current->buddy);
        if (Tnx::Spatial* dust = m_remoteAvatar->GetDustNode())
            m_alphaNodes->AttachChild(dust);
        m_remoteAvatar->SetWalkStep(0.0f);
    }
    if (m_buddyMeshes) {
        m_opaqueNodes->AttachChild(&m_buddyMeshes->GetNode());
        m_buddyMeshes->Relayout(m_model);
    }
    if (m_sceneRoot) {
        m_sceneRoot->UpdateWorld(0.0f, true);
        m_sceneRoot->UpdateRenderStates();
    }
}

void Chat3DClient::PlaceRemoteAvatarAtStart(const chat::Buddy& buddy)
{
    if (!m_remoteAvatar)
        return;
    const std::string scene = ResourcePaths::Instance().GetSceneSetting();
    // The start point comes from the walk-path library, keyed by the scene and the buddy's JID.
    // With no point, the avatar keeps its position. The target is set to that same point.
    if (const Tnx::Vector2* point = m_walkPaths.AssignStartPoint(scene, buddy.GetJid())) {
        m_remoteAvatar->GetNode().localTranslate = Tnx::Vector3(point->x, point->y, 0.0f);
        m_remoteAvatar->SetTarget(*point);
    }
}

void Chat3DClient::ReleaseScene()
{
    // The figures leave the old scene and wait for the new one; their
    // adapters hold them meanwhile.
    if (m_opaqueNodes != nullptr) {
        for (AvatarFigure* avatar : {m_localAvatar.get(), m_remoteAvatar.get()}) {
            if (avatar == nullptr)
                continue;
            if (Tnx::Spatial* dust = avatar->GetDustNode(); dust != nullptr && m_alphaNodes != nullptr)
                m_alphaNodes->DetachChild(dust);
            // Detaching these before the release below keeps their textures out of ReleaseTextures
            // on the old root.
            m_opaqueNodes->DetachChild(&avatar->GetNode());
        }
        if (m_buddyMeshes)
            m_opaqueNodes->DetachChild(&m_buddyMeshes->GetNode());
    }
    if (m_sceneRoot) {
        if (Tnx::Renderer* renderer = GetRenderer())
            renderer->ReleaseTextures(m_sceneRoot.get());
        m_sceneRoot = nullptr;
    }
    m_wireframe = nullptr;
    m_model = nullptr;
    m_opaqueNodes = nullptr;
    m_alphaNodes = nullptr;
    m_light = nullptr;
}

// `remote` chooses which slot is replaced. The new avatar is handed a pointer to m_now, not a copy
// of it.
bool Chat3DClient::LoadAvatar(const char* file, bool keepPosition, bool remote)
{
    DebugLog::Instance() << "Loading Avatar: " << (file != nullptr ? file : "") << std::endl;
    if (m_opaqueNodes == nullptr || m_figures == nullptr || file == nullptr)
        return false;

    std::unique_ptr<AvatarFigure>& slot = remote ? m_remoteAvatar : m_localAvatar;
    // The new avatar is loaded before the old one goes, so a file that does
    // not load keeps the avatar shown (the buddy's as well as the user's).
    std::unique_ptr<AvatarFigure> avatar = m_figures->MakeAvatar(remote, &m_now);
    if (!avatar || !avatar->Load(file, m_opaqueNodes, m_alphaNodes)) {
        BackToProgramFolder();
        return false;
    }

    // The position is kept only when keepPosition is set. Rotation and heading are always carried
    // over from the old avatar.
    Tnx::Vector3 position = Tnx::Vector3::ZERO;
    if (slot) {
        Tnx::Node& old = slot->GetNode();
        if (keepPosition)
            position = old.localTranslate;
        avatar->GetNode().localRotate = old.localRotate;
        avatar->SetHeading(slot->GetHeading());
        Tnx::Renderer* renderer = GetRenderer();
        // The old dust and the old node have their textures released and are detached from
        // whichever parent holds them.
        if (Tnx::Spatial* dust = slot->GetDustNode()) {
            if (renderer != nullptr)
                renderer->ReleaseTextures(dust);
            if (Tnx::Node* parent = dust->GetParent())
                parent->DetachChild(dust);
        }
        if (renderer != nullptr)
            renderer->ReleaseTextures(&old);
        if (Tnx::Node* parent = old.GetParent())
            parent->DetachChild(&old);
    }
    avatar->GetNode().localTranslate = position;
    slot = std::move(avatar);
    // m_sceneRoot is used without a check. The non-null m_opaqueNodes checked above exists only
    // while a scene is loaded.
    m_sceneRoot->UpdateWorld(0.0f, true);
    m_sceneRoot->UpdateRenderStates();
    return true;
}

// Recursive over the whole tree. An object gets a blending alpha state only when texture 0 of its
// texture state has an RGBA8888 image.
void Chat3DClient::EnableTextureAlpha(Tnx::Spatial* object)
{
    if (object == nullptr)
        return;
    if (auto* textures = static_cast<Tnx::TextureState*>(object->GetRenderState(Tnx::RenderState::TEXTURE))) {
        const Tnx::Texture* texture = textures->Get(0);
        if (texture != nullptr && texture->image && texture->image->GetType() == Tnx::Image::IT_RGBA8888) {
            auto* alpha = new Tnx::AlphaState;
            alpha->blendEnabled = true;
            object->SetRenderState(alpha);
        }
    }
    if (auto* node = object->CastTo<Tnx::Node>()) {
        for (int i = 0; i < node->GetQuantity(); ++i)
            EnableTextureAlpha(node->GetChild(i));
    }
}

// Objects with an alpha state, except those whose names begin with "polySurface", move to
// alpha_nodes with their world transform copied into their local one. The whole subtree moves with
// the object, so recursion stops there. The RefPointer `moving` keeps the object alive while it is
// detached.
void Chat3DClient::MoveAlphaObjects(Tnx::Spatial* object)
{
    if (object == nullptr || m_alphaNodes == nullptr)
        return;
    const char* name = object->GetName();
    const bool keepsPlace = name != nullptr && std::strncmp(name, "polySurface", std::strlen("polySurface")) == 0;
    if (object->GetRenderState(Tnx::RenderState::ALPHA) != nullptr && !keepsPlace) {
        Tnx::RefPointer<Tnx::Spatial> moving(object);
        if (Tnx::Node* parent = object->GetParent())
            parent->DetachChild(object);
        object->localTranslate = object->worldTranslate;
        object->localRotate = object->worldRotate;
        object->localScale = object->worldScale;
        m_alphaNodes->AttachChild(object);
        return;
    }
    if (auto* node = object->CastTo<Tnx::Node>()) {
        for (int i = 0; i < node->GetQuantity(); ++i)
            MoveAlphaObjects(node->GetChild(i));
    }
}

// Recursive. Every light of the given type in any light state is switched on or off, with
// attenuation turned off and the constant term set to 1/0.001, which is 1000.
void Chat3DClient::SwitchSceneLights(Tnx::Spatial* object, int lightType, bool on)
{
    if (object == nullptr)
        return;
    if (auto* lights = static_cast<Tnx::LightState*>(object->GetRenderState(Tnx::RenderState::LIGHT))) {
        for (int slot = 0; slot < Tnx::LightState::MAX_LIGHTS; ++slot) {
            Tnx::Light* light = lights->Get(slot);
            if (light == nullptr || light->GetType() != lightType)
                continue;
            light->attenuate = false;
            light->on = on;
            light->linear = 0.0f;
            light->quadratic = 0.0f;
            light->constant = 1.0f / 0.001f;
        }
    }
    if (auto* node = object->CastTo<Tnx::Node>()) {
        for (int i = 0; i < node->GetQuantity(); ++i)
            SwitchSceneLights(node->GetChild(i), lightType, on);
    }
}

} // namespace korvanth::client
