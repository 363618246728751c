#pragma once
// A texture projected onto a subtree from a projector camera, like a slide
// projector: the node keeps its objects force-culled and hands itself to the
// renderer's projected-texture operation, which binds the texture in a free
// unit whose coordinates come from the camera-space positions, mapped
// through the projector's view and frustum. The carrier texture state only
// passes the texture to the renderer and is left empty.
//
// Scene files have no record for this node: it is not registered, and a
// save of a scene holding one fails, naming it, rather than write a file
// that cannot be loaded.
//
// The constructor does not attach the objects as a child; attach them to
// the effect so that they are world-updated and the effect's bound (the
// objects' bound) is current.

#include "engine/core/Camera.h"
#include "engine/core/Node.h"
#include "engine/effects/CulledObjects.h"
#include "engine/effects/Texture.h"
#include "engine/effects/TextureState.h"

namespace Tnx {

class ProjectedTexture : public Streamed<ProjectedTexture, Node> {
    TNX_DECLARE_TYPE
public:
    // Every argument may be null; the carrier state is made here.
    ProjectedTexture(Node* objects, Camera* projector, Texture* texture);

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Link(s.m_objects.first);
        v.Link(s.m_projector);
        v.Link(s.m_texture);
        v.Link(s.m_textureState);
    }

    // Fails the save: there is no record for this node.
    void Save(SceneStream& stream) const override;
    // Node's search, then the projector, the texture and the carrier state.
    Object* FindByName(const char* name) override;
    void FindAllByName(const char* name, std::vector<Object*>& found) override;

    // The renderer's projected-texture operation with the objects drawable;
    // the objects plainly without projector, texture or carrier state;
    // nothing without objects.
    void Draw(Renderer& renderer) override;
    // The objects' bound (Node's when there are none).
    void ComputeWorldBound() override;

    Node* GetObjects() const { return m_objects.first.get(); }
    Camera* GetProjector() const { return m_projector.get(); }
    Texture* GetTexture() const { return m_texture.get(); }
    TextureState* GetTextureState() const { return m_textureState.get(); }

private:
    CulledObjects<Node> m_objects;
    RefPointer<Camera> m_projector;
    RefPointer<Texture> m_texture;
    RefPointer<TextureState> m_textureState;
};

} // namespace Tnx
