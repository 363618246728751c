/*
 * Builds and places the scene models of online roster buddies. BuddyMesh::Load reads a buddy's
 * avatar scene file, falling back to the default file for its JID, attaches the file's first
 * Spatial as its child, and then ghosts or shrinks it. BuddyMeshList makes one such mesh per JID
 * and stores the child slot each one got. It moves each mesh to a walk-path start point and then
 * onto the ground of the model. Removal, relayout, reload, picking and GetMeshOf all find meshes
 * through that JID-to-slot map, so a stored slot must stay the child index of its mesh.
 */
#include "client/scene/BuddyMesh.h"

#include "chat/Buddy.h"
#include "chat/BuddyList.h"
#include "client/base/DebugLog.h"
#include "client/services/ResourcePaths.h"
#include "client/services/SceneHelpers.h"
#include "client/services/WalkPathLibrary.h"
#include "engine/core/Camera.h"
#include "engine/core/SceneStream.h"
#include "engine/effects/AlphaState.h"
#include "engine/effects/MaterialState.h"
#include "platform/paths/Paths.h"
#include "platform/paths/TextRules.h"

#include <algorithm>

namespace korvanth::client {

TNX_IMPLEMENT_TYPE(BuddyMesh, Tnx::Node)
TNX_IMPLEMENT_TYPE(BuddyMeshList, Tnx::Node)

const Tnx::ColorRGB BuddyMesh::GHOST_COLOR(0.0f, 0.0f, 0.9f);

namespace {

// Rays reach no farther than this.
constexpr float FAR_AWAY = 100000.0f;
// Meshes are set on the ground below a point this high above them.
constexpr float GROUND_PROBE_HEIGHT = 50.0f;

// Scene files are loaded with the working folder set to their own folder; Load sets it back to the
// program folder afterwards.
bool LoadScene(Tnx::SceneStream& stream, const std::string& path)
{
    SetWorkingFolderFor(path);
    return stream.LoadFile(path);
}

} // namespace

BuddyMesh::BuddyMesh() : Tnx::Node(1, 1) {}

bool BuddyMesh::Load(const chat::Buddy* buddy)
{
    bool loaded = true;
    if (buddy) {
        std::string path = buddy->GetAvatarFile();
        Tnx::SceneStream stream;
        // loaded stays true when the buddy is null, so a null buddy reports success with nothing
        // attached.
        loaded = LoadScene(stream, path);
        if (!loaded) {
            DebugLog::Instance() << "BuddyMesh: Cant load " << path << "..trying default" << std::endl;
            path = ResourcePaths::Instance().GetBuddyAvatarFile(buddy->GetJid());
            loaded = LoadScene(stream, path);
            if (!loaded)
                DebugLog::Instance() << "BuddyMesh: Cant load default mesh!" << std::endl;
        }
        // loaded can be true while no mesh is attached: the first object may not be a Spatial, or
        // AttachChild may fail. In both cases m_mesh stays null and Load still returns true.
        Tnx::Object* first = loaded && stream.GetObjectCount() > 0 ? stream.GetObjectAt(0) : nullptr;
        Tnx::Spatial* mesh = first ? first->CastTo<Tnx::Spatial>() : nullptr;
        if (mesh && AttachChild(mesh) >= 0) {
            m_mesh = mesh;
            AdjustSceneLighting(mesh);
            RemoveSceneLights(this);
            const std::string scene = ResourcePaths::Instance().GetSceneSetting();
            // Only a native buddy whose scene file differs from the current scene setting becomes
            // a ghost. The names are compared ignoring case, so two names that differ only in case
            // count as the same scene.
            if (buddy->IsNative() && !platform::paths::SameNameIgnoringCase(buddy->GetSceneFile(), scene))
                MakeGhost(mesh, m_ghostColor);
            if (!buddy->IsNative())
                mesh->localScale *= GATEWAY_SCALE;
        }
    }
    // This runs on every path, including a null buddy and a failed load.
    platform::paths::SetWorkingFolder(ResourcePaths::Instance().GetProgramFolder());
    return loaded;
}

void BuddyMesh::MakeGhost(Tnx::Spatial* object, const Tnx::ColorRGB& color)
{
    if (!object)
        return;
    // Each object in the recursion gets its own new alpha state.
    auto* blending = new Tnx::AlphaState;
    blending->blendEnabled = true;
    object->SetRenderState(blending);
    // An object without a material keeps only the blending. The cast relies on the MATERIAL slot
    // holding a MaterialState.
    if (auto* material = static_cast<Tnx::MaterialState*>(object->GetRenderState(Tnx::RenderState::MATERIAL))) {
        material->emissive = color;
        material->alpha = GHOST_ALPHA;
    }
    // The recursion covers every child slot; an empty slot returns at the null check above.
    if (auto* node = object->CastTo<Tnx::Node>()) {
        for (int i = 0; i < node->GetQuantity(); ++i)
            MakeGhost(node->GetChild(i), color);
    }
}

BuddyMeshList::BuddyMeshList(Tnx::Node* parent, Tnx::Spatial* model) : Tnx::Node(1, 1)
{
    if (parent)
        parent->AttachChild(this);
    const chat::BuddyList& roster = chat::BuddyList::Instance();
    for (unsigned i = 0; i < roster.GetCount(); ++i)
        AddBuddy(roster.GetBuddy(i), model);
}

BuddyMesh* BuddyMeshList::AddBuddy(const chat::Buddy* buddy, Tnx::Spatial* model)
{
    // Duplicates are rejected by JID before any file is read.
    if (!buddy || m_entries.count(buddy->GetJid()) != 0 || !buddy->IsOnline())
        return nullptr;
    // The RefPointer keeps the new mesh referenced while it loads. A mesh that fails to load goes
    // out of scope with it.
    const Tnx::RefPointer<BuddyMesh> mesh(new BuddyMesh);
    if (!mesh->Load(buddy))
        return nullptr;
    // The returned child index is the slot that RemoveBuddy, Relayout, Pick and GetMeshOf use
    // later.
    m_entries[buddy->GetJid()] = AttachChild(mesh.get());
    // When the scene has no start point for the JID, the mesh stays at its default position but is
    // still set on the ground.
    ToStartPoint(*mesh, buddy->GetJid());
    ToGround(*mesh, model);
    return mesh.get();
}

void BuddyMeshList::RemoveBuddy(const chat::Buddy* buddy)
{
    if (!buddy)
        return;
    const auto entry = m_entries.find(buddy->GetJid());
    if (entry == m_entries.end())
        return;
    // The mesh is detached through the stored slot before the entry that holds the slot is erased.
    DetachChildAt(entry->second);
    m_entries.erase(entry);
}

void BuddyMeshList::RemoveAll()
{
    // Erasing begin() each time empties the map in key order, so the smallest JID goes first.
    while (!m_entries.empty()) {
        DetachChildAt(m_entries.begin()->second);
        m_entries.erase(m_entries.begin());
    }
}

void BuddyMeshList::Relayout(Tnx::Spatial* model)
{
    for (const auto& [jid, slot] : m_entries) {
        auto* mesh = static_cast<BuddyMesh*>(GetChild(slot));
        // Only a mesh that got a point is grounded again; one without a point keeps both its place
        // and its height.
        if (ToStartPoint(*mesh, jid))
            ToGround(*mesh, model);
    }
}

void BuddyMeshList::ReloadAll(Tnx::Spatial* model)
{
    const chat::BuddyList& roster = chat::BuddyList::Instance();
    for (unsigned i = 0; i < roster.GetCount(); ++i) {
        const chat::Buddy* buddy = roster.GetBuddy(i);
        // Only buddies already listed are reloaded. If AddBuddy then fails (the buddy is now
        // offline or its files do not load), the buddy drops out of the list.
        const auto entry = m_entries.find(buddy->GetJid());
        if (entry == m_entries.end())
            continue;
        DetachChildAt(entry->second);
        m_entries.erase(entry);
        AddBuddy(buddy, model);
    }
}

chat::Buddy* BuddyMeshList::Pick(Tnx::Camera* camera, int x, int y, int width, int height)
{
    // The camera stays referenced for the whole call.
    const Tnx::RefPointer<Tnx::Camera> held(camera);
    Tnx::Vector3 origin;
    Tnx::Vector3 direction;
    if (!camera || !camera->ComputePickRay(x, y, width, height, origin, direction))
        return nullptr;
    PickArray results;
    Tnx::Node::Pick(origin, direction, results);
    if (results.empty())
        return nullptr;
    // The nearest hit is the smallest ray parameter, capped at FAR_AWAY. For example, hits at 30
    // and 12 give hit = origin + 12 * direction.
    float nearest = FAR_AWAY;
    for (const auto& result : results)
        nearest = std::min(nearest, result->rayParameter);
    const Tnx::Vector3 hit = origin + direction * nearest;

    const std::string* picked = nullptr;
    float best = FAR_AWAY;
    for (const auto& [jid, slot] : m_entries) {
        const Tnx::BoundingSphere& bound = GetChild(slot)->worldBound;
        const float distance = (bound.center - hit).Length();
        // A mesh counts only when the hit lies inside its world bound sphere; among those, the
        // closest centre wins. A hit 3 from a centre of radius 5 beats one 4 from a centre of
        // radius 10. With the strict comparison, a tie keeps the smaller JID.
        if (distance <= bound.radius && distance < best) {
            picked = &jid;
            best = distance;
        }
    }
    return picked ? chat::BuddyList::Instance().Find(*picked) : nullptr;
}

BuddyMesh* BuddyMeshList::GetMeshOf(const std::string& jid) const
{
    const auto entry = m_entries.find(jid);
    return entry == m_entries.end() ? nullptr : static_cast<BuddyMesh*>(GetChild(entry->second));
}

bool BuddyMeshList::ToStartPoint(BuddyMesh& mesh, const std::string& jid)
{
    const std::string scene = ResourcePaths::Instance().GetSceneSetting();
    const Tnx::Vector2* point = WalkPathLibrary::Instance().AssignStartPoint(scene, jid);
    if (!point)
        return false;
    // The height is reset to 0 here; ToGround then finds the real ground height.
    mesh.localTranslate = Tnx::Vector3(point->x, point->y, 0.0f);
    return true;
}

void BuddyMeshList::ToGround(BuddyMesh& mesh, Tnx::Spatial* model)
{
    mesh.localTranslate = FindGroundPoint(mesh.localTranslate, model, GROUND_PROBE_HEIGHT, false);
    // The world and render states are refreshed so the new place shows up in the world transform.
    mesh.UpdateWorld(0.0f, true);
    mesh.UpdateRenderStates();
}

} // namespace korvanth::client
