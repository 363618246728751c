/*
 * Test doubles, content writers and the ClientFixture that tests of the chat client run in. SetUp
 * installs recording host services and chat ports, builds a Jabber connection on a fake socket
 * layer, an ad server link, a sound chain ending in a recording sink, and scene, avatar and sound
 * content in the work folder. MakeClient gathers these collaborators into a Chat3DClient and gives
 * Application3D a renderer and camera from whatever views seam is installed; TearDown undoes all
 * of it, the client first and the host seams last. The RecordingRenderer made by RecordingViews is
 * also kept in a file-scope pointer for Renderer(). FakeFigures remembers the last avatars and
 * buddy meshes it made, so cases can check walking, loading and picking.
 */
#include "client/tests/support/ClientTestSupport.h"

#include "chat/BuddyList.h"
#include "chat/StanzaPorts.h"
#include "client/ClientWiring.h"
#include "client/TnxWxAppFrame.h"
#include "client/services/ResourcePaths.h"
#include "engine/core/SceneStream.h"
#include "engine/effects/TextureState.h"
#include "gui/GuiPorts.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "platform/paths/Paths.h"
#include "tools/mkcontent/ContentWriter.h"
#include "tools/mkcontent/MeshBuilder.h"
#include "tools/mkcontent/WaveWriter.h"

#include <cmath>
#include <utility>

namespace korvanth::client::test {

namespace {

// Set by each RecordingViews::MakeRenderer and cleared in TearDown; Renderer() dereferences it
// unchecked, so it may be called only after a renderer has been made.
Tnx::test::RecordingRenderer* g_renderer = nullptr;

} // namespace

std::string WorkPath()
{
    return platform::paths::ToInternal(WorkFolder().string());
}

Tnx::test::RecordingRenderer& Renderer()
{
    return *g_renderer;
}

std::unique_ptr<ClientApp> MakeClientApp()
{
    // Remembers the running application, so it can be put back if constructing a ClientApp made
    // the new one the toolkit's global instance.
    wxAppConsole* running = wxApp::GetInstance();
    auto app = std::make_unique<ClientApp>();
    wxApp::SetInstance(running);
    return app;
}

void EndClientApp(std::unique_ptr<ClientApp>& app)
{
    // A null app does nothing, so calling this again after the reset is harmless.
    if (!app)
        return;
    // The frame is destroyed, and waited for, before OnExit, so the frame is gone by the time the
    // application shuts down.
    if (app->GetClient() != nullptr && app->GetClient()->GetFrame() != nullptr)
        gui::test::DestroyAndWait(app->GetClient()->GetFrame());
    app->OnExit();
    app.reset();
}

// ---- Host services -----------------------------------------------------------

std::uint32_t FakeHostClock::Milliseconds()
{
    // Seconds become rounded milliseconds: now 0.6 gives 600, and 1.2345 gives 1235 because
    // llround rounds halves away from zero.
    return static_cast<std::uint32_t>(std::llround(time.now * 1000.0));
}

std::int64_t FakeHostClock::Counter()
{
    // The same time in nanoseconds: 0.6 gives 600000000.
    return static_cast<std::int64_t>(std::llround(time.now * 1e9));
}

void RecordingFatal::ShowMessage(const std::string& text, const std::string& caption)
{
    messages.push_back(caption + ": " + text);
}

Tnx::RefPointer<Tnx::Renderer> RecordingViews::MakeRenderer(wxWindow* window, int w, int h)
{
    // Records the window and size asked for, so cases can check the view the client made its
    // renderer for.
    view = window;
    width = w;
    height = h;
    auto* made = new Tnx::test::RecordingRenderer(w, h);
    renderer = made;
    // Also kept for Renderer(); the returned RefPointer shares the renderer with `renderer`.
    g_renderer = made;
    return Tnx::RefPointer<Tnx::Renderer>(made);
}

Tnx::RefPointer<Tnx::Camera> RecordingViews::MakeCamera(Tnx::Renderer&, float, float)
{
    // The renderer and the size are not used; each call returns a new default camera.
    return Tnx::RefPointer<Tnx::Camera>(new Tnx::Camera);
}

InstalledHost::InstalledHost(chat::test::FakeClock& fake) : clock(fake)
{
    // The clock seam reads the fixture's FakeClock by reference, so advancing `now` moves the
    // client's time.
    HostSeams::Install(&clock);
    HostSeams::Install(&keys);
    HostSeams::Install(&fatal);
    HostSeams::Install(&views);
    HostSeams::Install(&tray);
}

InstalledHost::~InstalledHost()
{
    // ResetAll resets every seam, not only the five installed above, so this host is meant to be
    // the only one installed at a time.
    HostSeams::ResetAll();
}

// ---- Windows -------------------------------------------------------------------

void RecordingWindows::OnCommand(short code, const char* payload, int length)
{
    // Records "code:payload", for example code 5 with "abc" gives "5:abc", or just "5" when
    // payload is null; payload is read as a C string and length only goes to the base class.
    std::string command = std::to_string(code);
    if (payload != nullptr)
        command.append(":").append(payload);
    commands.push_back(std::move(command));
    if (onCall)
        onCall("OnCommand " + commands.back());
    // With performCommands unset, commands are only recorded and StandInWindows never sees them.
    if (performCommands)
        StandInWindows::OnCommand(code, payload, length);
}

void RecordingWindows::CloseConversation(chat::Buddy* buddy)
{
    // A null buddy is recorded as "(none)" rather than dereferenced.
    calls.push_back("CloseConversation " + (buddy != nullptr ? buddy->GetJid() : std::string("(none)")));
    if (onCall)
        onCall(calls.back());
    StandInWindows::CloseConversation(buddy);
}

void RecordingWindows::CloseAllBuddyConversations()
{
    calls.push_back("CloseAllBuddyConversations");
    if (onCall)
        onCall(calls.back());
    StandInWindows::CloseAllBuddyConversations();
}

void RecordingWindows::CloseBuddyConversationsAtLogOut()
{
    calls.push_back("CloseBuddyConversationsAtLogOut");
    if (onCall)
        onCall(calls.back());
    StandInWindows::CloseBuddyConversationsAtLogOut();
}

void RecordingWindows::CloseAll()
{
    calls.push_back("CloseAll");
    if (onCall)
        onCall(calls.back());
    StandInWindows::CloseAll();
}

void RecordingWindows::UpdateStatusDisplay(float time)
{
    // This call is passed to onCall but not added to `calls`.
    if (onCall)
        onCall("UpdateStatusDisplay");
    StandInWindows::UpdateStatusDisplay(time);
}

// ---- Figures -------------------------------------------------------------------

FakeAvatar::FakeAvatar(bool isRemote, const float* clock, std::vector<std::string>& log)
    : remote(isRemote), m_clock(clock), m_log(log), m_node(new Tnx::Node(2, 1)), m_dust(new Tnx::Node(1, 1))
{
    // The names tell the local and the remote avatar apart when a scene graph is searched by name.
    m_node->SetName(remote ? "remote_avatar" : "local_avatar");
    m_dust->SetName(remote ? "remote_dust" : "local_dust");
}

bool FakeAvatar::Load(const std::string& path, Tnx::Node* parent, Tnx::Node* dustParent)
{
    // The path is kept even when the load fails.
    file = path;
    Tnx::RefPointer<Tnx::Node> mesh;
    // The file is read only if the working folder could be set for the path; either way the
    // working folder goes back to the program folder afterwards.
    if (SetWorkingFolderFor(path)) {
        Tnx::SceneStream stream;
        // Only the file's first object is used as the avatar's mesh.
        if (stream.LoadFile(path) && stream.GetObjectCount() > 0 && stream.GetObjectAt(0) != nullptr)
            mesh = stream.GetObjectAt(0)->CastTo<Tnx::Node>();
    }
    platform::paths::SetWorkingFolder(ResourcePaths::Instance().GetProgramFolder());
    // One log entry per load, starting "load" or "load failed", then "local" or "remote", then the
    // path's file-name part.
    m_log.push_back(std::string(mesh ? "load " : "load failed ") + (remote ? "remote " : "local ") +
                    GetFileNamePart(path));
    if (!mesh)
        return false;
    mesh->SetName("avatar_mesh");
    m_node->AttachChild(mesh.get());
    // The avatar starts 40 units up along z.
    m_node->localTranslate = Tnx::Vector3(0.0f, 0.0f, 40.0f);
    parent->AttachChild(m_node.get());
    dustParent->AttachChild(m_dust.get());
    // Loaded is set only after both nodes are attached to their parents.
    m_loaded = true;
    return true;
}

void FakeAvatar::Update(Tnx::Spatial*, float turnStep, float walkStep)
{
    // The counter and the last steps let cases check what the client passed each frame.
    ++updates;
    lastTurnStep = turnStep;
    lastMoveStep = walkStep;
    // The user's avatar walks straight along -y while the up arrow is held.
    if (!remote && m_walking[static_cast<int>(Walk::Forward)])
        m_node->localTranslate.y -= walkStep;
    // Without a clock the world is updated at time 0.
    m_node->UpdateWorld(m_clock != nullptr ? *m_clock : 0.0f, true);
}

bool FakeAvatar::SetEmotion(const std::string& name)
{
    emotions.push_back(name);
    m_log.push_back(std::string(remote ? "remote" : "local") + " emotion " + name);
    // Every emotion is accepted and logged, for example "local emotion smile".
    return true;
}

void FakeAvatar::SetTarget(const Tnx::Vector2& target)
{
    m_target = target;
    char text[96];
    // %g prints the target briefly, for example (10, -2.5) gives "remote target 10 -2.5"; the
    // entry says "remote" whichever avatar this is.
    std::snprintf(text, sizeof text, "remote target %g %g", static_cast<double>(target.x),
                  static_cast<double>(target.y));
    m_log.push_back(text);
}

FakeBuddyMeshes::FakeBuddyMeshes(Tnx::Node* parent, std::vector<std::string>& log)
    : m_log(log), m_node(new Tnx::Node(4, 4))
{
    m_node->SetName("buddy_meshes");
    parent->AttachChild(m_node.get());
    chat::BuddyList& roster = chat::BuddyList::Instance();
    // Buddies already in the roster when the list is made get meshes at once; AddBuddy skips the
    // offline ones.
    for (unsigned i = 0; i < roster.GetCount(); ++i)
        AddBuddy(roster.GetBuddy(i), nullptr);
}

void FakeBuddyMeshes::AddBuddy(const chat::Buddy* buddy, Tnx::Spatial*)
{
    // Null, offline and already shown buddies are ignored, so each jid has at most one mesh.
    if (buddy == nullptr || !buddy->IsOnline() || m_meshes.count(buddy->GetJid()) != 0)
        return;
    m_log.push_back("meshes add " + buddy->GetJid());
    mkcontent::MeshParts box;
    // Each added buddy takes the next slot, 60 units apart along x: slot n sits at x = 60n - 60
    // (slot 2 at x = 60), y -300, z 40.
    box.Box({60.0f * static_cast<float>(m_next++) - 60.0f, -300.0f, 40.0f}, {40.0f, 40.0f, 80.0f});
    Tnx::RefPointer<Tnx::TriMesh> mesh = box.Build(("buddy " + buddy->GetJid()).c_str());
    m_node->AttachChild(mesh.get());
    // World transforms are updated at once, so the new mesh can be picked before any frame runs.
    m_node->UpdateWorld(0.0f, true);
    m_meshes[buddy->GetJid()] = mesh.get();
}

void FakeBuddyMeshes::RemoveBuddy(const chat::Buddy* buddy)
{
    // A null or unknown buddy is ignored and nothing is logged.
    if (buddy == nullptr)
        return;
    const auto found = m_meshes.find(buddy->GetJid());
    if (found == m_meshes.end())
        return;
    m_log.push_back("meshes remove " + buddy->GetJid());
    m_node->DetachChild(found->second.get());
    m_meshes.erase(found);
}

void FakeBuddyMeshes::RemoveAll()
{
    // Logged even when no meshes are shown.
    m_log.push_back("meshes remove all");
    for (auto& [jid, mesh] : m_meshes)
        m_node->DetachChild(mesh.get());
    m_meshes.clear();
}

void FakeBuddyMeshes::Relayout(Tnx::Spatial*)
{
    // Only logged: the meshes keep their places.
    m_log.push_back("meshes relayout");
}

void FakeBuddyMeshes::ReloadAll(Tnx::Spatial*)
{
    m_log.push_back("meshes reload");
}

chat::Buddy* FakeBuddyMeshes::Pick(Tnx::Camera* camera, int x, int y, int width, int height)
{
    // Counts every call, including ones that return early for lack of a camera or ray.
    ++picks;
    Tnx::Vector3 origin;
    Tnx::Vector3 direction;
    // With no camera, or no ray for the pixel, nothing is picked.
    if (camera == nullptr || !camera->ComputePickRay(x, y, width, height, origin, direction))
        return nullptr;
    Tnx::Spatial::PickArray results;
    m_node->Pick(origin, direction, results);
    const Tnx::Spatial* nearest = nullptr;
    // The hit with the smallest ray parameter is nearest; hits at 100000 or farther are never
    // chosen.
    float best = 100000.0f;
    for (const auto& result : results) {
        if (result->rayParameter < best) {
            best = result->rayParameter;
            nearest = result->picked;
        }
    }
    // The nearest hit counts only if it is one of the buddy meshes; the buddy is then looked up in
    // the roster by jid.
    for (const auto& [jid, mesh] : m_meshes) {
        if (mesh.get() == nearest)
            return chat::BuddyList::Instance().Find(jid);
    }
    return nullptr;
}

std::pair<int, int> FakeBuddyMeshes::PixelOf(const std::string& jid, Tnx::Camera* camera)
{
    // Scans the 396 x 297 view in 3-pixel steps, row by row, and returns the first pixel that
    // picks the jid, so the hit found is the one highest and then leftmost; a buddy that nothing
    // picks gives -1, -1 after 132 x 99 picks.
    for (int y = 0; y < 297; y += 3) {
        for (int x = 0; x < 396; x += 3) {
            const chat::Buddy* hit = Pick(camera, x, y, 396, 297);
            if (hit != nullptr && hit->GetJid() == jid)
                return {x, y};
        }
    }
    return {-1, -1};
}

std::vector<std::string> FakeBuddyMeshes::Shown() const
{
    std::vector<std::string> jids;
    for (const auto& [jid, mesh] : m_meshes)
        jids.push_back(jid);
    return jids;
}

std::unique_ptr<AvatarFigure> FakeFigures::MakeAvatar(bool remote, const float* clock)
{
    auto avatar = std::make_unique<FakeAvatar>(remote, clock, log);
    (remote ? lastRemote : lastLocal) = avatar.get();
    return avatar;
}

std::unique_ptr<BuddyFigures> FakeFigures::MakeBuddyMeshes(Tnx::Node* parent, Tnx::Spatial*)
{
    // Counts how many buddy mesh lists were made, so cases can check that a list is rebuilt.
    ++meshLists;
    log.push_back("meshes made");
    auto meshes = std::make_unique<FakeBuddyMeshes>(parent, log);
    lastMeshes = meshes.get();
    return meshes;
}

// ---- Content fixtures ----------------------------------------------------------

void WriteGeneratedContent()
{
    // The scenes/plaza folder alone decides: when it exists the generated content is taken as
    // already written.
    if (std::filesystem::exists(WorkFolder() / "scenes" / "plaza"))
        return;
    std::string error;
    // On failure the assertion ends this function and shows mkcontent's error text.
    ASSERT_TRUE(mkcontent::WriteContent(WorkFolder().string(), error)) << error;
}

namespace fixtures {

using mkcontent::Canvas;
using mkcontent::MeshParts;
using mkcontent::Rgba;

namespace {

Tnx::RefPointer<Tnx::TriMesh> GroundMesh()
{
    MeshParts ground;
    // A 2000 x 2000 square at z 0, centred on the origin.
    ground.Quad({-1000.0f, -1000.0f, 0.0f}, {1000.0f, -1000.0f, 0.0f}, {1000.0f, 1000.0f, 0.0f},
                {-1000.0f, 1000.0f, 0.0f});
    Tnx::RefPointer<Tnx::TriMesh> mesh = ground.Build("ground");
    mkcontent::AttachMaterial(*mesh, Tnx::ColorRGB(0.5f, 0.5f, 0.5f), Tnx::ColorRGB(0.5f, 0.5f, 0.5f));
    return mesh;
}

void Save(Tnx::Object* root, const std::string& folder, const std::string& file)
{
    // A folder that already exists is also accepted.
    ASSERT_TRUE(platform::paths::CreateDirectory(folder) || platform::paths::DirectoryExists(folder)) << folder;
    ASSERT_TRUE(mkcontent::SaveScene(root, folder, file)) << folder << " " << file;
}

void MakeFolders(const std::string& folder)
{
    // Errors are ignored here; a folder that still is missing makes Save's assertion fail.
    std::error_code ignored;
    std::filesystem::create_directories(platform::paths::ToNative(folder), ignored);
}

} // namespace

void OneMeshScene(const std::string& folder, const std::string& file)
{
    MakeFolders(folder);
    Tnx::RefPointer<Tnx::Node> root = new Tnx::Node(2, 1);
    root->SetName("one_mesh");
    root->AttachChild(GroundMesh().get());
    MeshParts box;
    // A box 300 units along y, with its centre 50 up and its size 100, so it stands on the ground.
    box.Box({0.0f, 300.0f, 50.0f}, {100.0f, 100.0f, 100.0f});
    Tnx::RefPointer<Tnx::TriMesh> mesh = box.Build("box");
    mkcontent::AttachMaterial(*mesh, Tnx::ColorRGB(0.8f, 0.2f, 0.2f), Tnx::ColorRGB(0.4f, 0.1f, 0.1f));
    root->AttachChild(mesh.get());
    Save(root.get(), folder, file);
}

void CameraFirstScene(const std::string& folder, const std::string& file)
{
    MakeFolders(folder);
    // A camera as the file's only object: a scene file whose first object is not a node.
    Tnx::RefPointer<Tnx::Camera> camera = new Tnx::Camera;
    camera->SetName("not_a_scene");
    Save(camera.get(), folder, file);
}

void AlphaScene(const std::string& folder, const std::string& file)
{
    MakeFolders(folder);
    Tnx::RefPointer<Tnx::Node> root = new Tnx::Node(4, 1);
    root->SetName("alpha_scene");
    root->AttachChild(GroundMesh().get());

    // The see-through canvas has alpha 120 and the solid one 255; they become an RGBA and an RGB
    // image.
    Canvas see(4, 4, Rgba{200, 220, 255, 120});
    Canvas solid(4, 4, Rgba{120, 90, 60, 255});
    Tnx::RefPointer<Tnx::Image> rgba = mkcontent::MakeImage("fixture_glass.tnf", Tnx::Image::IT_RGBA8888, see);
    Tnx::RefPointer<Tnx::Image> rgb = mkcontent::MakeImage("fixture_wood.tnf", Tnx::Image::IT_RGB888, solid);

    auto textured = [](const char* name, Tnx::Image* image, const Tnx::Vector3& at) {
        MeshParts parts;
        parts.SetTextured(true);
        parts.Box(at, {20.0f, 20.0f, 20.0f}, 0.05f);
        Tnx::RefPointer<Tnx::TriMesh> mesh = parts.Build(name);
        mkcontent::AttachTexture(*mesh, mkcontent::MakeTexture(image).get());
        return mesh;
    };
    root->AttachChild(textured("polySurface12", rgba.get(), {-100.0f, 0.0f, 10.0f}).get());
    Tnx::RefPointer<Tnx::Node> holder = new Tnx::Node(1, 1);
    holder->SetName("window_holder");
    // window1 sits under a translated holder, so its world place needs both translations: x 100, y
    // 50, z 10.
    holder->localTranslate = Tnx::Vector3(100.0f, 0.0f, 0.0f);
    Tnx::RefPointer<Tnx::TriMesh> window = textured("window1", rgba.get(), Tnx::Vector3::ZERO);
    window->localTranslate = Tnx::Vector3(0.0f, 50.0f, 10.0f);
    holder->AttachChild(window.get());
    root->AttachChild(holder.get());
    root->AttachChild(textured("plain_rgb", rgb.get(), {0.0f, -100.0f, 10.0f}).get());
    Save(root.get(), folder, file);
}

void PictureScene(const std::string& folder, const std::string& file, const std::string& picture, std::uint8_t shade)
{
    MakeFolders(folder);
    Tnx::RefPointer<Tnx::Node> root = new Tnx::Node(2, 1);
    root->SetName("picture_scene");
    root->AttachChild(GroundMesh().get());
    MeshParts board;
    board.SetTextured(true);
    board.Box({0.0f, 200.0f, 50.0f}, {100.0f, 10.0f, 100.0f}, 0.05f);
    Tnx::RefPointer<Tnx::TriMesh> mesh = board.Build("board");
    Tnx::RefPointer<Tnx::Image> image =
        mkcontent::MakeImage(picture.c_str(), Tnx::Image::IT_RGB888, Canvas(4, 4, Rgba{shade, shade, shade, 255}));
    mkcontent::AttachTexture(*mesh, mkcontent::MakeTexture(image.get()).get());
    root->AttachChild(mesh.get());
    Save(root.get(), folder, file);
}

void WallScene(const std::string& folder, const std::string& file, float wallY)
{
    MakeFolders(folder);
    Tnx::RefPointer<Tnx::Node> root = new Tnx::Node(2, 1);
    root->SetName("wall_scene");
    root->AttachChild(GroundMesh().get());
    MeshParts wall;
    // Taking Box's arguments as centre and size, the wall spans y from wallY to wallY + 60 and z
    // from 0 to 300; with wallY 100, y runs from 100 to 160.
    wall.Box({0.0f, wallY + 30.0f, 150.0f}, {400.0f, 60.0f, 300.0f});
    root->AttachChild(wall.Build("wall").get());
    Save(root.get(), folder, file);
}

void Avatar(const std::string& folder, const std::string& name, const std::string& skin, std::uint8_t shade)
{
    MakeFolders(folder);
    Tnx::RefPointer<Tnx::Node> root = new Tnx::Node(2, 1);
    root->SetName(name.c_str());
    MeshParts body;
    body.SetTextured(true);
    body.Box({0.0f, 0.0f, 40.0f}, {20.0f, 10.0f, 80.0f}, 0.05f);
    Tnx::RefPointer<Tnx::TriMesh> bodyMesh = body.Build("body");
    // An empty `skin` names the picture "skin_<name>.tnf".
    const std::string skinName = skin.empty() ? "skin_" + name + ".tnf" : skin;
    Tnx::RefPointer<Tnx::Image> picture =
        mkcontent::MakeImage(skinName.c_str(), Tnx::Image::IT_RGB888, Canvas(4, 4, Rgba{shade, 180, 150, 255}));
    mkcontent::AttachTexture(*bodyMesh, mkcontent::MakeTexture(picture.get()).get());
    root->AttachChild(bodyMesh.get());
    auto mouth = [](float bend) {
        // A 3 x 2 grid: x at -3, 0 and 3, z at 65 + j; the two outer columns are raised by `bend`
        // and the middle one is not.
        return mkcontent::MakeGrid("morph_mouth", 3, 2, [bend](int i, int j) {
            return Tnx::Vector3(-3.0f + 3.0f * static_cast<float>(i), -5.5f,
                                65.0f + static_cast<float>(j) + (i == 1 ? 0.0f : bend));
        });
    };
    root->AttachChild(mouth(0.0f).get());
    // Saved as "01_<name>.TNX", the name AddBuddy gives every buddy as "01_BEE.TNX".
    Save(root.get(), folder, "01_" + name + ".TNX");

    Tnx::RefPointer<Tnx::Node> smile = new Tnx::Node(1, 1);
    smile->SetName((name + "_smile").c_str());
    smile->AttachChild(mouth(1.5f).get());
    // The smile file holds only the mouth with its corners raised by 1.5.
    Save(smile.get(), folder, name + "_SMILE.TNX");
}

void WalkPath(const std::string& path, int spacing, const std::vector<Tnx::Vector2>& loop)
{
    // The first line is "walk=<spacing>"; each point then gives one edge "ax:ay,bx:by", and the
    // last edge goes back to the first point, so the default square gives four lines from
    // "-200:-200,200:-200" to "-200:200,-200:-200". Coordinates are cut to integers, and an empty
    // loop writes only the first line.
    std::string text = "walk=" + std::to_string(spacing) + "\n";
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const Tnx::Vector2& a = loop[i];
        const Tnx::Vector2& b = loop[(i + 1) % loop.size()];
        text += std::to_string(static_cast<int>(a.x)) + ":" + std::to_string(static_cast<int>(a.y)) + "," +
                std::to_string(static_cast<int>(b.x)) + ":" + std::to_string(static_cast<int>(b.y)) + "\n";
    }
    ASSERT_TRUE(platform::paths::WriteFileAtomic(path, text));
}

const std::map<unsigned, std::string>& SoundRates()
{
    // Each sound has its own sample rate, so SoundsPlayed can tell which file was played from the
    // rate alone.
    static const std::map<unsigned, std::string> rates = {
        {8000, "Error.wav"},
        {8100, "Left Click.wav"},
        {8200, "Right Click.wav"},
        {8300, "Minimize Window.wav"},
        {8400, "Maximize Window.wav"},
        {8500, "First Incoming Message.wav"},
        {8600, "Other Incoming Message.wav"},
        {8700, "Going Online state.wav"},
        {8800, "Going Away or Offline State.wav"},
        {8900, "Messaging with emotion.wav"},
    };
    return rates;
}

void Sounds(const std::string& programFolder)
{
    MakeFolders(programFolder + "\\sounds");
    for (const auto& [rate, name] : SoundRates()) {
        // The samples are the same for every file; only the rate tells them apart.
        const std::vector<std::int16_t> samples(64, 100);
        ASSERT_TRUE(platform::paths::WriteFileAtomic(programFolder + "\\sounds\\" + name,
                                                     mkcontent::EncodeWave16Mono(rate, samples)));
    }
}

} // namespace fixtures

// ---- The client fixture ----------------------------------------------------------

void ClientFixture::SetUp()
{
    KORVANTH_GUI_REQUIRE_DISPLAY();
    std::error_code ignored;
    // Removing korvanth.ini keeps settings written by an earlier case from reaching this one.
    std::filesystem::remove(WorkFolder() / "korvanth.ini", ignored);
    platform::paths::SetWorkingFolder(WorkPath());
    // Debug text collects in `debug`; the previous sink comes back in TearDown.
    m_previousSink = platform::win32::SetDebugSink([this](const std::string& text) { debug += text; });
    host = std::make_unique<InstalledHost>(clock);
    m_clockPort = std::make_unique<ClockAdapter>();
    chat::ChatPorts::Install(m_clockPort.get());
    // The roster is shared by all cases, so it is emptied before each one.
    chat::BuddyList::Instance().RemoveAll();

    auto layer = std::make_unique<chat::test::FakeSocketLayer>(clock);
    // The raw pointer is taken before ownership moves into the connection, so cases can still
    // script the socket layer.
    sockets = layer.get();
    connection = std::make_unique<chat::JabberConnection>(std::move(layer));
    // The first connection attempt is scripted to succeed.
    sockets->connectScript.push_back(chat::test::Connected());

    adLink = std::make_unique<chat::AdServerLink>();
    adLink->SetSender(&sender);
    // The assistant launcher only counts its calls and reports success.
    adLink->SetAssistantLauncher([this] {
        ++launches;
        return true;
    });
    adLink->SetCacheFolder(WorkPath() + "\\cache");

    auto recording = std::make_unique<platform::mmsystem::RecordingSink>();
    // The sink pointer is kept before ownership moves into WaveOut; SoundsPlayed reads it.
    sink = recording.get();
    waveOut = std::make_unique<platform::mmsystem::WaveOut>(std::move(recording));
    sound = std::make_unique<SoundManager>(*waveOut);

    // Generated content takes priority over the default content.
    if (generatedContent)
        WriteGeneratedContent();
    else if (writeDefaultContent)
        WriteDefaultContent();
}

void ClientFixture::WriteDefaultContent()
{
    const std::string work = WorkPath();
    fixtures::OneMeshScene(work + "\\scenes\\one", "ONE.TNX");
    // A 400 x 400 square walk around the origin, with spacing 60.
    fixtures::WalkPath(work + "\\scenes\\one\\ONE.SPN", 60,
                       {{-200.0f, -200.0f}, {200.0f, -200.0f}, {200.0f, 200.0f}, {-200.0f, 200.0f}});
    fixtures::Avatar(work + "\\avatars\\AVA", "AVA");
    fixtures::Avatar(work + "\\avatars\\BEE", "BEE");
    fixtures::Sounds(work);
}

Chat3DClient& ClientFixture::MakeClient(bool withFigures)
{
    // The walk path library is made once, on the first MakeClient, and reused by later calls in
    // the same case.
    if (!walkPaths)
        walkPaths = std::make_unique<WalkPathLibrary>(ResourcePaths::Instance().GetScenesFolder());
    StandInWindows& shell = shellWindows != nullptr ? *shellWindows : windows;
    Chat3DClient::Collaborators collaborators;
    collaborators.windows = &shell;
    // Without figures the client gets none; otherwise an override comes before the fixture's own
    // figures.
    collaborators.figures = !withFigures ? nullptr : figureOverride != nullptr ? figureOverride : &figures;
    collaborators.connection = connection.get();
    collaborators.adLink = linkOverride != nullptr ? linkOverride : adLink.get();
    collaborators.buddies = &chat::BuddyList::Instance();
    collaborators.sound = sound.get();
    collaborators.walkPaths = walkPaths.get();
    client = std::make_unique<Chat3DClient>(nullptr, Chat3DClient::Caption, Chat3DClient::FrameWidth,
                                            Chat3DClient::FrameHeight, Tnx::ColorRGB(0.0f, 0.0f, 0.0f), collaborators);
    // The handler reads `client` when it is called, so it reaches whichever client the fixture
    // holds by then.
    shell.SetSwitchHandler([this](chat::Buddy* buddy, int state) { client->SwitchConversation(buddy, state); });
    // As the frame's view does.
    Tnx::RefPointer<Tnx::Renderer> renderer =
        HostSeams::Views().MakeRenderer(nullptr, Chat3DClient::ViewWidth, Chat3DClient::ViewHeight);
    Tnx::RefPointer<Tnx::Camera> camera = HostSeams::Views().MakeCamera(*renderer, 396.0f, 297.0f);
    renderer->SetCamera(camera.get());
    Application3D::SetRenderer(renderer.get());
    Application3D::SetCamera(camera.get());
    return *client;
}

Chat3DClient& ClientFixture::Start(bool withFigures)
{
    Chat3DClient& made = MakeClient(withFigures);
    // The debug text collected so far is shown if the client's start-up fails.
    EXPECT_TRUE(made.OnInitialize()) << debug;
    return made;
}

void ClientFixture::Frame(double seconds)
{
    // The clock moves first, so the idle round that follows sees the time pass.
    clock.now += seconds;
    client->OnIdle();
}

std::vector<std::string> ClientFixture::SoundsPlayed(std::size_t count)
{
    // Waits for at least `count` sounds but returns all played so far, which may be more; a rate
    // not in SoundRates gives "?".
    EXPECT_TRUE(
        platform::paths::test::WaitUntil([&] { return sink->Sounds().size() >= count; }, "the sounds to be played"));
    std::vector<std::string> names;
    for (const auto& played : sink->Sounds()) {
        const auto found = fixtures::SoundRates().find(played.sampleRate);
        names.push_back(found != fixtures::SoundRates().end() ? found->second : "?");
    }
    return names;
}

chat::Buddy* ClientFixture::AddBuddy(const std::string& jid, const std::string& nickname, int status,
                                     const std::string& scene)
{
    chat::Buddy* buddy = chat::BuddyList::Instance().AddBuddy(jid, nickname);
    buddy->SetStatus(status);
    // Every buddy gets the BEE avatar, which WriteDefaultContent writes.
    buddy->SetAvatarFile(WorkPath() + "\\avatars\\BEE\\01_BEE.TNX");
    buddy->SetSceneFile(scene.empty() ? ScenePath() : scene);
    return buddy;
}

void ClientFixture::TearDown()
{
    // With no host, SetUp skipped the case before anything was made, so there is nothing to undo.
    if (!host)
        return; // skipped before anything was set up
    if (client) {
        // The client terminates before the collaborators it uses are reset below.
        client->OnTerminate();
        client.reset();
    }
    Application3D::SetCamera(nullptr);
    Application3D::SetRenderer(nullptr);
    // Renderer() must not be used after this.
    g_renderer = nullptr;
    adLink.reset();
    sound.reset();
    waveOut.reset();
    walkPaths.reset();
    chat::BuddyList::Instance().RemoveAll();
    chat::ChatPorts::ResetAll();
    chat::StanzaPorts::ResetAll();
    gui::GuiPorts::ResetAll();
    m_clockPort.reset();
    // The host seams are reset last, after everything that could use them is gone.
    host.reset();
    platform::win32::SetDebugSink(m_previousSink);
    // The working folder is set back to the work folder for the next case.
    platform::paths::SetWorkingFolder(WorkPath());
}

} // namespace korvanth::client::test
