/*
 * Keeps a TriMesh that tessellates the mesh's Bezier patches over its own control arrays, and
 * passes drawing, picking, render states, the world transform and the world bound on to it.
 * SetTessellationLevel sums the patches' counts, has PrepareTessellation size the triangle mesh,
 * and then lets each patch write its block in patch order through shared vertex and triangle
 * starts. Pick depends on that order: it walks the triangles patch by patch at m_level to report
 * which patch and triangle a ray crosses. Loading takes two calls. Load keeps only the patch
 * count, and Link resolves the patches and the tessellation and checks them against the control
 * net and the stored level.
 */
#include "engine/geometry/BezierMesh.h"

#include "engine/core/SceneStream.h"

#include <algorithm>
#include <climits>

namespace Tnx {

TNX_IMPLEMENT_TYPE(BezierMesh, Geometry)

namespace {

// The trailing () value-initialises, so every entry starts at zero. A quantity of zero or less
// gives null, as for a mesh without patches.
template <class T>
T* ZeroedArray(std::int64_t quantity)
{
    return quantity > 0 ? new T[static_cast<std::size_t>(quantity)]() : nullptr;
}

} // namespace

BezierMesh::BezierMesh(int controlQuantity, Vector3* controlPoints, bool wantNormals, ColorRGB* controlColors,
                       Vector2* controlTextures, std::vector<RefPointer<BezierPatch>> patches)
    : Streamed(controlQuantity, controlPoints, nullptr, controlColors, controlTextures), m_patches(std::move(patches))
{
    // The level-0 arrays, zeroed, replaced at once by the level-0 tessellation.
    std::int64_t vertices = 0;
    std::int64_t triangles = 0;
    ComputeTessellationSize(0, vertices, triangles);
    // Normals follow wantNormals, while colours and texture coordinates follow the control net,
    // because patches write those only when both arrays exist. For example, two degree-3 rectangle
    // patches at level 0 give 8 vertices and 4 triangles, so 12 indices.
    m_tessellation = new TriMesh(static_cast<int>(vertices), ZeroedArray<Vector3>(vertices),
                                 wantNormals ? ZeroedArray<Vector3>(vertices) : nullptr,
                                 controlColors ? ZeroedArray<ColorRGB>(vertices) : nullptr,
                                 controlTextures ? ZeroedArray<Vector2>(vertices) : nullptr, static_cast<int>(triangles),
                                 ZeroedArray<std::int32_t>(3 * triangles));
    // The size now matches, so with at least one vertex the arrays just made are reused and filled
    // in place.
    SetTessellationLevel(0);
}

BezierMesh::~BezierMesh() = default;

// Empty patch slots add nothing, just as they write nothing in SetTessellationLevel and count no
// triangles in Pick.
void BezierMesh::ComputeTessellationSize(int level, std::int64_t& vertexQuantity, std::int64_t& triangleQuantity) const
{
    vertexQuantity = 0;
    triangleQuantity = 0;
    for (const RefPointer<BezierPatch>& patch : m_patches) {
        if (!patch) continue;
        vertexQuantity += patch->GetVerticesPerPatch(level);
        triangleQuantity += patch->GetTrianglesPerPatch(level);
    }
}

bool BezierMesh::SetTessellationLevel(int level)
{
    // A refusal leaves m_level and the tessellation as they were.
    if (!m_tessellation || level < 0 || level > BezierPatch::MAX_LEVEL) return false;
    std::int64_t vertices = 0;
    std::int64_t triangles = 0;
    ComputeTessellationSize(level, vertices, triangles);
    // The index count, three per triangle, must fit an int. A rectangle patch at level 12 has
    // 33,554,432 triangles, or 100,663,296 indices, so 21 such patches fit and 22 are refused.
    if (vertices > INT_MAX || 3 * triangles > INT_MAX) return false;

    // Set before the rebuild so that Pick's per-patch counts match what is written.
    m_level = level;
    PrepareTessellation(static_cast<int>(vertices), static_cast<int>(triangles));
    int vertexStart = 0;
    int triangleStart = 0;
    for (const RefPointer<BezierPatch>& patch : m_patches) {
        // Each Tessellate advances both starts, so the patches fill consecutive blocks. The
        // control arrays come from this mesh's Geometry part.
        if (patch) patch->Tessellate(level, GetVertices(), GetColors(), GetTextures(0), *m_tessellation, vertexStart,
                          triangleStart);
    }
    return true;
}

void BezierMesh::PrepareTessellation(int vertices, int triangles)
{
    TriMesh& mesh = *m_tessellation;
    // Zero vertices never count as the same size, so an empty tessellation always goes through
    // Reallocate. With no triangles, no connectivity is needed.
    const bool sameSize = vertices > 0 && mesh.GetVertexQuantity() == vertices &&
                          mesh.GetTriangleQuantity() == triangles && mesh.GetVertices() &&
                          (triangles == 0 || mesh.GetConnectivity());
    if (!sameSize) {
        // New arrays of the kinds the mesh has; the triangles, which the
        // patches write whole, are not cleared first.
        mesh.Reallocate(vertices, 0);
        if (triangles > 0) {
            // The per-vertex arrays just made are passed back unchanged, so only the connectivity
            // is new, with three indices per triangle.
            mesh.SetVertexData(vertices, mesh.GetVertices(), mesh.GetNormals(), mesh.GetColors(), mesh.GetTextures(0),
                               triangles, new std::int32_t[3 * static_cast<std::size_t>(triangles)],
                               mesh.GetTextures(1), mesh.GetTextures(2), mesh.GetTextures(3),
                               mesh.GetTextures(BUMP_UNIT));
        }
        return;
    }
    // A rebuild at the same size writes into the arrays it has. The patches
    // write the positions, the normals and the triangles, and colours and
    // first texture coordinates when the control net has them; what they do
    // not write is cleared, as in new arrays.
    const auto quantity = static_cast<std::size_t>(vertices);
    // Patches skip colours when the control net has none, so only in that case are the
    // tessellation's colours cleared.
    if (mesh.GetColors() && !GetColors()) std::fill_n(mesh.GetColors(), quantity, ColorRGB());
    // With control texture coordinates, the patches write unit 0 and clearing starts at unit 1.
    // Without them, every unit is cleared.
    for (int unit = GetTextures(0) ? 1 : 0; unit < TEXTURE_ARRAYS; ++unit) {
        if (mesh.GetTextures(unit)) std::fill_n(mesh.GetTextures(unit), quantity, Vector2());
    }
}

// ---- Passes --------------------------------------------------------------------------

void BezierMesh::Pick(const Vector3& origin, const Vector3& direction, PickArray& results)
{
    // A zero scale has no inverse, so nothing is picked.
    if (!m_tessellation || worldScale == 0.0f) return;
    const float inverse = 1.0f / worldScale;
    // Rotate^T v is the row-vector product v Rotate.
    const Vector3 modelOrigin = ((origin - worldTranslate) * worldRotate) * inverse;
    // The direction is scaled like the origin, so the point at parameter t on the model ray maps
    // to the point at t on the world ray. The reported parameter therefore holds in world terms.
    const Vector3 modelDirection = (direction * worldRotate) * inverse;
    // A tessellation shared with another mesh may have been rebuilt there:
    // never walk past what it holds.
    const int available = m_tessellation->GetTriangleQuantity();
    // Counts over the whole tessellation, while t counts within the current patch.
    int triangle = 0;
    for (int p = 0; p < GetPatchQuantity(); ++p) {
        const BezierPatch* patch = GetPatch(p);
        // An empty slot has no triangles, matching ComputeTessellationSize.
        const int count = patch ? patch->GetTrianglesPerPatch(m_level) : 0;
        for (int t = 0; t < count && triangle < available; ++t, ++triangle) {
            Vector3 p0;
            Vector3 p1;
            Vector3 p2;
            m_tessellation->GetTriangleVertices(triangle, p0, p1, p2);
            float b0 = 0.0f;
            float b1 = 0.0f;
            float b2 = 0.0f;
            float parameter = 0.0f;
            if (TriMesh::IntersectRayTriangle(modelOrigin, modelDirection, p0, p1, p2, b0, b1, b2, parameter)) {
                // b0, b1 and b2 are the weights IntersectRayTriangle returns for p0, p1 and p2.
                results.push_back(std::make_unique<PickResult>(this, parameter, p, t, b0, b1, b2));
            }
        }
    }
}

void BezierMesh::Draw(Renderer& renderer)
{
    if (m_tessellation) m_tessellation->Draw(renderer);
}

void BezierMesh::UpdateWorldTransform(float time)
{
    // The base call computes this frame's world transform first. The tessellation is then given
    // the same transform so it draws where the mesh is.
    Spatial::UpdateWorldTransform(time);
    if (!m_tessellation) return;
    m_tessellation->worldTranslate = worldTranslate;
    m_tessellation->worldRotate = worldRotate;
    m_tessellation->worldScale = worldScale;
}

void BezierMesh::ComputeWorldBound()
{
    // The bound comes from the control points, which contain the surface, and the tessellation
    // takes it over.
    Geometry::ComputeWorldBound();
    if (m_tessellation) m_tessellation->worldBound = worldBound;
}

void BezierMesh::ResolveRenderStates(StateStack& stack)
{
    if (m_tessellation) m_tessellation->ResolveRenderStates(stack);
}

// ---- Find and links -----------------------------------------------------------------

Object* BezierMesh::FindByName(const char* name)
{
    // The mesh itself is searched first, then the patches in order, then the tessellation. The
    // first match wins.
    if (Object* found = Geometry::FindByName(name)) return found;
    for (const RefPointer<BezierPatch>& patch : m_patches) {
        if (!patch) continue;
        if (Object* found = patch->FindByName(name)) return found;
    }
    return m_tessellation ? m_tessellation->FindByName(name) : nullptr;
}

void BezierMesh::FindAllByName(const char* name, std::vector<Object*>& found)
{
    // Matches are appended in the same order that FindByName searches.
    Geometry::FindAllByName(name, found);
    for (const RefPointer<BezierPatch>& patch : m_patches) {
        if (patch) patch->FindAllByName(name, found);
    }
    if (m_tessellation) m_tessellation->FindAllByName(name, found);
}

// ---- Stream ----------------------------------------------------------------------------

void BezierMesh::Load(SceneStream& stream, ObjectLink& link)
{
    Streamed::Load(stream, link);
    // Kept apart because the list is emptied next, and Link needs the count.
    m_loadedPatchQuantity = GetPatchQuantity();
    m_patches.clear();
}

void BezierMesh::Link(SceneStream& stream, ObjectLink& link)
{
    Geometry::Link(stream, link);
    // One link is read per slot, in slot order.
    m_patches.assign(static_cast<std::size_t>(m_loadedPatchQuantity), nullptr);
    for (RefPointer<BezierPatch>& patch : m_patches) {
        patch = ResolveLink<BezierPatch>(stream, link);
        if (!patch) {
            stream.Fail("a Bezier mesh names a patch that is not one");
            return;
        }
        // Without control points the count is 0, so a patch with any index fails.
        if (!patch->IndicesWithin(GetVertices() ? GetVertexQuantity() : 0)) {
            stream.Fail("a Bezier patch names a control point its mesh does not have");
            return;
        }
    }
    // Only a mesh without patches may lack a tessellation (as a default
    // constructed one does); it draws and picks nothing.
    const std::uint32_t tessellationId = link.NextLinkId();
    Object* tessellation = stream.FindLoadedObject(tessellationId);
    m_tessellation = tessellation ? tessellation->CastTo<TriMesh>() : nullptr;
    // A missing tessellation is accepted only with link ID 0 and no patches.
    if (!m_tessellation && tessellationId == 0 && m_patches.empty()) return;
    if (!m_tessellation) {
        stream.Fail("a Bezier mesh names a tessellation that is not a triangle mesh");
        return;
    }
    // Picks walk the tessellation patch by patch at the stored level.
    std::int64_t vertices = 0;
    std::int64_t triangles = 0;
    ComputeTessellationSize(m_level, vertices, triangles);
    // Sizes are compared because Pick steps through the tessellation by each patch's count at
    // m_level. A level-1 rectangle patch, for example, must find 9 vertices and 8 triangles.
    if (vertices != m_tessellation->GetVertexQuantity() || triangles != m_tessellation->GetTriangleQuantity()) {
        stream.Fail("a Bezier mesh's level does not match its tessellation");
    }
}

int BezierMesh::GetMemorySize() const { return Geometry::GetMemorySize() + 16 + 4 * GetPatchQuantity(); }

std::unique_ptr<PrintTree> BezierMesh::BuildPatchList() const
{
    auto patches = std::make_unique<PrintTree>(1, 0, GetPatchQuantity(), 0);
    patches->SetString(0, CopyText("patches"));
    for (int i = 0; i < GetPatchQuantity(); ++i) {
        // An empty slot leaves its child unset.
        if (const BezierPatch* patch = GetPatch(i)) patches->SetChild(i, patch->BuildPrintTree());
    }
    return patches;
}

} // namespace Tnx
