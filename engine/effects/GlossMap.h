#pragma once
// A second, glossy rendering of a subtree: the node keeps its objects
// force-culled and hands itself to the renderer's gloss-map operation,
// which draws them once with the lights' specular parts only, then again
// without them and with the gloss texture in the chosen unit, blended as
// frame := second colour + frame x second alpha. The gloss texture's alpha
// thus decides where the highlight shows.
//
// The constructor does not attach the objects as a child; attach them to
// the effect so that they are world-updated and the effect's bound (the
// objects' bound) is current.

#include "engine/core/Node.h"
#include "engine/effects/AlphaState.h"
#include "engine/effects/CulledObjects.h"
#include "engine/effects/TextureState.h"

namespace Tnx {

class GlossMap : public Streamed<GlossMap, Node> {
    TNX_DECLARE_TYPE
public:
    // The texture goes into the unit of a new texture state (nothing, for
    // a unit outside 0..3); every argument may be null.
    GlossMap(Node* objects, Texture* texture, int unit);
    // For the stream: nothing held, unit 0.
    GlossMap();

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Field("texture unit =", s.m_unit);
        v.Link(s.m_objects.first);
        v.Link(s.m_textureState);
        v.Link(s.m_alphaState);
    }

    void Link(SceneStream& stream, ObjectLink& link) override;
    // Node's search, then the texture state and the alpha state.
    Object* FindByName(const char* name) override;
    void FindAllByName(const char* name, std::vector<Object*>& found) override;

    // The renderer's gloss-map operation with the objects drawable; the
    // objects plainly without a texture state or an alpha state or with a
    // unit outside 0..3 (the unit is reserved during the second pass);
    // nothing without objects.
    void Draw(Renderer& renderer) override;
    // The objects' bound (Node's when there are none).
    void ComputeWorldBound() override;

    Node* GetObjects() const { return m_objects.first.get(); }
    TextureState* GetTextureState() const { return m_textureState.get(); }
    AlphaState* GetAlphaState() const { return m_alphaState.get(); }
    int GetTextureUnit() const { return m_unit; }
    // The units a gloss texture can take.
    static bool IsUsableUnit(int unit) { return unit >= 0 && unit < TextureState::MAX_UNITS; }

private:
    CulledObjects<Node> m_objects;
    RefPointer<TextureState> m_textureState;
    RefPointer<AlphaState> m_alphaState;
    int m_unit = 0;
};

} // namespace Tnx
