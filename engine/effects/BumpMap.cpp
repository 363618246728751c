/*
 * Sets up and drives a two-pass per-pixel bump-map effect. The constructor puts the normal map
 * into a DOT3 combine with the vertex colour, then builds a diffuse modulate stage, an ambient add
 * stage, a plain and a modulated texture state, and a multiplicative alpha state. Draw hands the
 * node to the renderer only when the light, the chosen texture state and the alpha state are all
 * present. ComputeLightVectors fills a mesh's colours with the tangent-space light vectors that
 * the DOT3 stage reads. The search overrides extend Node's search over these held objects.
 */
#include "engine/effects/BumpMap.h"

#include "engine/core/Renderer.h"
#include "engine/core/TriMesh.h"

#include <cmath>

namespace Tnx {

TNX_IMPLEMENT_TYPE(BumpMap, Node)

namespace {

// Unit 0 holds the normal map, so each of these stages combines with the previous unit's result.
constexpr int DIFFUSE_UNIT = 1;
constexpr int AMBIENT_UNIT = 2;

// A texture unit that combines two arguments' colours.
Texture* CombiningTexture(Texture::CombineFunction function, Texture::CombineSource source0,
                          Texture::CombineSource source1)
{
    // Returned uncounted; the constructor wraps each result in a RefPointer straight away.
    auto* texture = new Texture;
    texture->apply = Texture::AM_COMBINE;
    texture->combineFuncRGB = function;
    texture->combineSrcRGB[0] = source0;
    texture->combineOpRGB[0] = Texture::CO_SRC_COLOR;
    texture->combineSrcRGB[1] = source1;
    texture->combineOpRGB[1] = Texture::CO_SRC_COLOR;
    return texture;
}

} // namespace

BumpMap::BumpMap() : Streamed(1, 1) {}

BumpMap::BumpMap(Node* objects, Texture* normalMap, Light* light, bool modulated)
    : Streamed(1, 1), m_objects(objects), m_normalMap(normalMap), m_light(light), m_modulated(modulated)
{
    // A null normal map still yields both states, with unit 0 set to null.
    if (normalMap) {
        // The texel normal dotted with the vertex colour.
        normalMap->apply = Texture::AM_COMBINE;
        normalMap->combineFuncRGB = Texture::CF_DOT3_RGB;
        normalMap->combineSrcRGB[0] = Texture::CS_TEXTURE;
        normalMap->combineOpRGB[0] = Texture::CO_SRC_COLOR;
        normalMap->combineSrcRGB[1] = Texture::CS_PRIMARY_COLOR;
        normalMap->combineOpRGB[1] = Texture::CO_SRC_COLOR;
    }
    // (N.L) x diffuse + ambient; the blend colours stay black without a light.
    RefPointer<Texture> diffuse = CombiningTexture(Texture::CF_MODULATE, Texture::CS_CONSTANT, Texture::CS_PREVIOUS);
    // Adds the ambient blend colour to the diffuse stage's output.
    RefPointer<Texture> ambient = CombiningTexture(Texture::CF_ADD, Texture::CS_PREVIOUS, Texture::CS_CONSTANT);
    if (light) {
        diffuse->blendColor = light->diffuse;
        ambient->blendColor = light->ambient;
    }

    m_plainState = new TextureState;
    m_plainState->Set(0, normalMap);
    m_modulatedState = new TextureState;
    m_modulatedState->Set(0, normalMap);
    // The state keeps both textures alive after the local RefPointers go out of scope.
    m_modulatedState->Set(DIFFUSE_UNIT, diffuse.get());
    m_modulatedState->Set(AMBIENT_UNIT, ambient.get());

    // Pass 2 multiplies the frame by the objects' own rendering.
    m_alphaState = new AlphaState;
    // Result = src x dst + dst x 0 = src x dst; a frame value of 0.5 under an object value of 0.8
    // becomes 0.4.
    m_alphaState->blendEnabled = true;
    m_alphaState->srcBlend = AlphaState::SBF_DST_COLOR;
    m_alphaState->dstBlend = AlphaState::DBF_ZERO;
    // With the test off, pass 2 drops no fragments.
    m_alphaState->testEnabled = false;
}

void BumpMap::Link(SceneStream& stream, ObjectLink& link)
{
    Streamed::Link(stream, link);
    // Runs after Streamed::Link has filled the link fields, so it takes the objects the file
    // names.
    m_objects.Take();
}

// ---- Search -------------------------------------------------------------------------

Object* BumpMap::FindByName(const char* name)
{
    // Node's subtree wins; after it, members are tried in a fixed order and the first hit is
    // returned.
    if (Object* found = Node::FindByName(name)) return found;
    Object* const members[] = {m_normalMap.get(), m_plainState.get(), m_modulatedState.get(), m_light.get(),
                               m_alphaState.get()};
    for (Object* member : members) {
        if (!member) continue;
        if (Object* found = member->FindByName(name)) return found;
    }
    return nullptr;
}

void BumpMap::FindAllByName(const char* name, std::vector<Object*>& found)
{
    // Appends to found without clearing it, in the same order as FindByName.
    Node::FindAllByName(name, found);
    Object* const members[] = {m_normalMap.get(), m_plainState.get(), m_modulatedState.get(), m_light.get(),
                               m_alphaState.get()};
    for (Object* member : members) {
        if (member) member->FindAllByName(name, found);
    }
}

// ---- Drawing ------------------------------------------------------------------------

TextureState* BumpMap::GetTextureState() const { return m_modulated ? m_modulatedState.get() : m_plainState.get(); }

// Reads the modulated state even when m_modulated is false, so the colour setters always act on
// units 1 and 2.
Texture* BumpMap::GetDiffuseTexture() const { return m_modulatedState ? m_modulatedState->Get(DIFFUSE_UNIT) : nullptr; }

Texture* BumpMap::GetAmbientTexture() const { return m_modulatedState ? m_modulatedState->Get(AMBIENT_UNIT) : nullptr; }

void BumpMap::Draw(Renderer& renderer)
{
    Node* objects = GetObjects();
    if (!objects) return;
    // GetTextureState depends on m_modulated, so a missing plain state alone also forces the plain
    // draw.
    const bool complete = m_light && GetTextureState() && m_alphaState;
    m_objects.Draw([&] {
        if (complete)
            renderer.Draw(*this);
        else
            objects->CullAndDraw(renderer);
    });
}

void BumpMap::ComputeWorldBound()
{
    // Falls back to Node's bound when MergeBounds reports no bound.
    if (!m_objects.MergeBounds(worldBound)) Node::ComputeWorldBound();
}

void BumpMap::SetAmbientColor(const ColorRGB& color)
{
    Texture* ambient = GetAmbientTexture();
    // Channel product: colour (0.5, 1, 1) with light ambient (0.2, 0.2, 0.2) gives (0.1, 0.2,
    // 0.2).
    if (ambient && m_light) ambient->blendColor = color * m_light->ambient;
}

void BumpMap::SetDiffuseColor(const ColorRGB& color, int count)
{
    Texture* diffuse = GetDiffuseTexture();
    if (!diffuse || !m_light) return;
    diffuse->blendColor = color * m_light->diffuse;
    if (count <= 2) {
        // With diffuse 0.4 and ambient 0.1, the diffuse blend colour becomes 0.5.
        if (const Texture* ambient = GetAmbientTexture()) diffuse->blendColor += ambient->blendColor;
    }
}

// ---- Light vectors ------------------------------------------------------------------

void BumpMap::ComputeLightVectors(TriMesh& mesh) const
{
    const Vector3* positions = mesh.GetVertices();
    const Vector3* normals = mesh.GetNormals();
    const Vector2* uv = mesh.GetTextures(0);
    ColorRGB* colors = mesh.GetColors();
    // If any input is missing, the mesh is left unchanged.
    if (!m_light || !positions || !normals || !uv || !colors) return;

    // The light in the mesh's model space: a direction is only turned, a
    // location also moved and scaled. Row-vector products apply the
    // transpose, the inverse of the rotation.
    Vector3 light;
    const Light::LightType type = m_light->GetType();
    const bool directional = type == Light::LT_DIRECTIONAL;
    if (directional) {
        // Negated so the vector points toward the light; a direction ignores translation and
        // scale.
        light = -static_cast<const DirectionalLight&>(*m_light).direction * mesh.worldRotate;
    } else if (type == Light::LT_POINT || type == Light::LT_SPOT) {
        // Undoes the world transform: subtract the translation, turn back, then divide by the
        // scale.
        light = ((static_cast<const PointLight&>(*m_light).location - mesh.worldTranslate) * mesh.worldRotate) /
                mesh.worldScale;
    } else {
        return;
    }

    const int quantity = mesh.GetVertexQuantity();
    // Black marks a vertex as not yet done, so a vertex shared by several triangles is computed
    // once.
    for (int i = 0; i < quantity; ++i) colors[i] = ColorRGB(0.0f, 0.0f, 0.0f);
    const ColorRGB unset(0.0f, 0.0f, 0.0f);
    // What a corner without a tangent frame gets.
    const ColorRGB flat(0.0f, 0.0f, 1.0f);
    constexpr float TOLERANCE = 1e-5f;

    const int triangles = mesh.GetTriangleQuantity();
    const std::int32_t* connectivity = mesh.GetConnectivity();
    for (int t = 0; t < triangles; ++t) {
        const std::int32_t* corner = connectivity + 3 * t;
        for (int k = 0; k < 3; ++k) {
            const int vertex = corner[k];
            // A vertex takes its value from the first triangle that reaches it.
            if (!(colors[vertex] == unset)) continue;
            // Both neighbours are taken in the triangle's winding order, so the tangent sign
            // follows the mapping.
            const int next = corner[(k + 1) % 3];
            const int prev = corner[(k + 2) % 3];
            const Vector3& p = positions[vertex];
            const Vector3 e1 = positions[next] - p;
            const Vector3 e2 = positions[prev] - p;
            // A collapsed edge gives no usable frame.
            if (e1.Length() < TOLERANCE || e2.Length() < TOLERANCE) {
                colors[vertex] = flat;
                continue;
            }
            const float du1 = uv[next].x - uv[vertex].x;
            const float dw1 = uv[next].y - uv[vertex].y;
            Vector3 tangent;
            // With no change in v along e1, the edge runs purely along u; du1 = 2 with e1 = (2, 0,
            // 0) gives tangent (1, 0, 0).
            if (std::fabs(dw1) < TOLERANCE) {
                if (std::fabs(du1) < TOLERANCE) {
                    colors[vertex] = flat;
                    continue;
                }
                tangent = e1 / du1;
            } else {
                const float du2 = uv[prev].x - uv[vertex].x;
                const float dw2 = uv[prev].y - uv[vertex].y;
                // From e1 = du1 T + dw1 B and e2 = du2 T + dw2 B, removing B gives dw1 e2 - dw2 e1
                // = det T.
                const float det = du2 * dw1 - dw2 * du1;
                if (std::fabs(det) < TOLERANCE) {
                    colors[vertex] = flat;
                    continue;
                }
                tangent = (dw1 * e2 - dw2 * e1) / det;
            }
            const Vector3& normal = normals[vertex];
            // Removes the normal component so that the tangent lies in the surface.
            tangent -= normal.Dot(tangent) * normal;
            tangent.Unitize(1e-6f);
            const Vector3 binormal = normal.UnitCross(tangent);
            // For a point or spot light, this is the vector from the vertex toward the light.
            Vector3 toLight = directional ? light : light - p;
            toLight.Unitize(1e-6f);
            const Vector3 local(tangent.Dot(toLight), -binormal.Dot(toLight), normal.Dot(toLight));
            // Maps [-1, 1] into [0, 1]; a light straight along the normal gives local (0, 0, 1)
            // and the colour (0.5, 0.5, 1).
            colors[vertex] = ColorRGB(0.5f * (local.x + 1.0f), 0.5f * (local.y + 1.0f), 0.5f * (local.z + 1.0f));
        }
    }
}

} // namespace Tnx
