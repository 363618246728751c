#pragma once
// The buddies of the world view: every online buddy of the roster stands in
// the scene as its avatar model (a BuddyMesh), at a start point of the
// scene's walk path, on the ground. A buddy of the system's own server who
// chose another scene is a translucent blue ghost; a buddy from another
// network is drawn at three quarters of the size. BuddyMeshList holds them
// all, one per JID, and tells which buddy the mouse points at.
//
// Neither class is ever written to or read from a scene file.

#include "engine/core/ColorRGB.h"
#include "engine/core/Node.h"

#include <map>
#include <string>

namespace Tnx {
class Camera;
}

namespace korvanth::chat {
class Buddy;
}

namespace korvanth::client {

class BuddyMesh : public Tnx::Node {
    TNX_DECLARE_TYPE
public:
    // The emissive colour of a ghost.
    static const Tnx::ColorRGB GHOST_COLOR;
    // The alpha of a ghost's materials.
    static constexpr float GHOST_ALPHA = 0.25f;
    // A buddy from another network is drawn this much smaller.
    static constexpr float GATEWAY_SCALE = 0.75f;

    BuddyMesh();

    // Loads the buddy's avatar file (or, when it does not load, the avatar
    // the buddy is given by default) and makes its first object, when it is
    // a Spatial, the only child: lighting adjusted, lights removed, ghosted
    // for a native buddy of another scene, scaled for a gateway buddy. False
    // when neither file loads. A null buddy loads nothing and is true. The
    // program folder is the working folder again afterwards.
    bool Load(const chat::Buddy* buddy);

    // The loaded model (also the child); null when the file's first object
    // was not a Spatial.
    Tnx::Spatial* GetMesh() const { return m_mesh; }

    // A blending alpha state on the object and everything below it (replacing
    // an attached one); every material among them gets the emissive colour
    // and alpha 0.25.
    static void MakeGhost(Tnx::Spatial* object, const Tnx::ColorRGB& color);

private:
    Tnx::ColorRGB m_ghostColor = GHOST_COLOR;
    Tnx::Spatial* m_mesh = nullptr;
};

class BuddyMeshList : public Tnx::Node {
    TNX_DECLARE_TYPE
public:
    // Attaches itself to parent (when given) and adds every buddy of the
    // roster, in roster order.
    BuddyMeshList(Tnx::Node* parent, Tnx::Spatial* model);

    // A mesh for the buddy at its start point of the current scene, set on
    // the ground of model. Null for a null buddy, one already listed, one
    // that is not online, or one whose avatar files do not load.
    BuddyMesh* AddBuddy(const chat::Buddy* buddy, Tnx::Spatial* model);
    // The buddy's mesh detached and its entry erased; nothing for a buddy
    // without one. Its start point is released by the caller.
    void RemoveBuddy(const chat::Buddy* buddy);
    // Every mesh, smallest JID first.
    void RemoveAll();
    // Every mesh (JID order) to its start point of the current scene, on the
    // ground of model; a mesh without a point keeps its place.
    void Relayout(Tnx::Spatial* model);
    // Every listed buddy of the roster (roster order) loaded and placed again.
    void ReloadAll(Tnx::Spatial* model);

    // The buddy whose mesh is under the window point (x, y) of a width x
    // height view: the mesh whose world bound holds the nearest hit and whose
    // centre lies nearest to it. Null when the point is outside the view,
    // the ray hits nothing or no mesh holds the hit.
    chat::Buddy* Pick(Tnx::Camera* camera, int x, int y, int width, int height);
    using Tnx::Node::Pick;

    // JID -> the child slot of its mesh.
    const std::map<std::string, int>& GetEntries() const { return m_entries; }
    // The mesh of a listed JID, or null.
    BuddyMesh* GetMeshOf(const std::string& jid) const;

private:
    // The mesh to the JID's start point of the current scene; false (the
    // mesh not moved) when the scene has none for it.
    static bool ToStartPoint(BuddyMesh& mesh, const std::string& jid);
    // The mesh onto the ground of model below it; world and states updated.
    static void ToGround(BuddyMesh& mesh, Tnx::Spatial* model);

    std::map<std::string, int> m_entries;
};

} // namespace korvanth::client
