#pragma once
// Per-pixel diffuse lighting of a subtree from one light and a normal map.
// The node keeps its objects force-culled and hands itself to the
// renderer's bump-map operation, which draws them twice: first with the
// light vector of every vertex (in the vertex's tangent frame, packed into
// its colour) dotted with the texel normal, then with their own states,
// multiplied onto the first result.
//
// The constructor does not attach the objects as a child. Attach them to
// the effect (or somewhere else that is world-updated): otherwise their
// world transforms are never updated and the effect's bound, which is the
// objects' bound, is stale.
//
// The render objects are built once, by the constructor, and saved as
// objects of their own; a loaded bump map uses the ones in the file. Any of
// them may be missing (a file naming an object of another type, say): the
// effect then draws its objects plainly.

#include "engine/core/Node.h"
#include "engine/effects/AlphaState.h"
#include "engine/effects/CulledObjects.h"
#include "engine/effects/Light.h"
#include "engine/effects/Texture.h"
#include "engine/effects/TextureState.h"

namespace Tnx {

class TriMesh;

class BumpMap : public Streamed<BumpMap, Node> {
    TNX_DECLARE_TYPE
public:
    // The normal map's combine settings are written into the given texture;
    // every argument may be null.
    BumpMap(Node* objects, Texture* normalMap, Light* light, bool modulated);
    // For the stream: nothing held, not modulated.
    BumpMap();

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Field("modulated =", s.m_modulated);
        v.Link(s.m_objects.first);
        v.Link(s.m_normalMap);
        v.Link(s.m_plainState);
        v.Link(s.m_modulatedState);
        v.Link(s.m_light);
        v.Link(s.m_alphaState);
    }

    // The pointers as the file names them, then the objects taken.
    void Link(SceneStream& stream, ObjectLink& link) override;
    // Node's search, then the normal map, the plain and the modulated
    // state, the light and the alpha state. The objects are not searched.
    Object* FindByName(const char* name) override;
    void FindAllByName(const char* name, std::vector<Object*>& found) override;

    // The renderer's bump-map operation with the objects drawable; the
    // objects plainly when the light, the chosen texture state or the alpha
    // state is missing; nothing without objects.
    void Draw(Renderer& renderer) override;
    // The objects' bound (Node's when there are none).
    void ComputeWorldBound() override;

    // The modulated state when modulated, else the plain one.
    TextureState* GetTextureState() const;
    Node* GetObjects() const { return m_objects.first.get(); }
    Texture* GetNormalMap() const { return m_normalMap.get(); }
    Light* GetLight() const { return m_light.get(); }
    AlphaState* GetAlphaState() const { return m_alphaState.get(); }
    TextureState* GetPlainTextureState() const { return m_plainState.get(); }
    TextureState* GetModulatedTextureState() const { return m_modulatedState.get(); }
    bool IsModulated() const { return m_modulated; }
    // The diffuse and ambient textures: units 1 and 2 of the modulated state.
    Texture* GetDiffuseTexture() const;
    Texture* GetAmbientTexture() const;

    // The ambient texture's blend colour := color x the light's ambient
    // colour, channel by channel.
    void SetAmbientColor(const ColorRGB& color);
    // The diffuse texture's blend colour := color x the light's diffuse
    // colour, plus the ambient texture's blend colour when count is 2 or
    // less. The ambient texture is not changed.
    void SetDiffuseColor(const ColorRGB& color, int count);

    // Overwrites the mesh's colours with the light vector of every vertex
    // in the vertex's tangent frame, each component c stored as (c + 1) / 2.
    // The tangent frame comes from the normals and the unit-0 texture
    // coordinates. Nothing changes without normals, unit-0 coordinates,
    // colours or a light, or for an ambient light.
    void ComputeLightVectors(TriMesh& mesh) const;

private:
    CulledObjects<Node> m_objects;
    RefPointer<Texture> m_normalMap;
    RefPointer<TextureState> m_plainState;
    RefPointer<TextureState> m_modulatedState;
    RefPointer<Light> m_light;
    RefPointer<AlphaState> m_alphaState;
    bool m_modulated = false;
};

} // namespace Tnx
