#pragma once
// A convex polygon in normalised screen coordinates, drawn over the scene
// without camera or world transform: x from 0 at the viewport's left edge to
// 1 at its right, y from 0 at the bottom to 1 at the top, z between 0 and 1.
// It is not part of a scene graph: an Object holding (counted) a TriMesh
// whose vertices are the corners in order around the polygon and whose
// triangles are the fan (0, i, i+1), i = 1..n-2 (none below 3 corners). The
// polygon's render states are the mesh's: attach them to the mesh and resolve
// them with the mesh's UpdateRenderStates. Renderer::DrawScreenPolygon draws
// it.
//
// Files before layout 1.04 carry the polygon inline (corners, at 1.03 also
// normals and colours, texture coordinates of unit 0, then 6 render-state
// links at 1.03 and 4 before); such a record loads into a new mesh, its
// states attached to the mesh, and is saved in the current layout (one link
// to the mesh record). A polygon without a mesh (the default object, or a
// link that names no mesh) draws, prints, finds and saves nothing for it.

#include "engine/core/FieldList.h"
#include "engine/core/Object.h"
#include "engine/core/StreamVersion.h"
#include "engine/core/TriMesh.h"

#include <cstdint>
#include <memory>

namespace Tnx {

class Renderer;

class ScreenPolygon : public Streamed<ScreenPolygon, Object> {
    TNX_DECLARE_TYPE
public:
    // The stream's default object: no mesh.
    ScreenPolygon();
    // A new mesh of the corners (the arrays are taken over) and their fan.
    ScreenPolygon(int vertexQuantity, Vector3* vertices, Vector3* normals, ColorRGB* colors, Vector2* texture0,
                  Vector2* texture1 = nullptr, Vector2* texture2 = nullptr, Vector2* texture3 = nullptr,
                  Vector2* textureBump = nullptr);
    ~ScreenPolygon() override;

    // The current layout: the link to the mesh record.
    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Link(s.m_mesh);
    }

    // Files before 1.04 are read (and linked) by hand: the list states only
    // the current layout.
    void Load(SceneStream& stream, ObjectLink& link) override;
    void Link(SceneStream& stream, ObjectLink& link) override;
    Object* FindByName(const char* name) override;
    void FindAllByName(const char* name, std::vector<Object*>& found) override;

    // The mesh's effective states (when its render-state pass has run), then
    // the renderer's screen-polygon operation. Nothing without a mesh.
    void Draw(Renderer& renderer);

    TriMesh* GetMesh() const { return m_mesh.get(); }

    // The fan of a polygon of n corners: 3 (n - 2) indices, none (null) for
    // fewer than 3 corners.
    static std::int32_t* BuildFan(int corners);
    static int FanTriangles(int corners) { return corners > 2 ? corners - 2 : 0; }

private:
    // Files before 1.04 hold the polygon inline.
    static bool IsInlineLayout(const StreamVersion& version) { return version < StreamVersion(1, 4); }
    static int InlineStateLinks(const StreamVersion& version) { return version == StreamVersion(1, 3) ? 6 : 4; }
    void LoadInline(SceneStream& stream, ObjectLink& link);

    RefPointer<TriMesh> m_mesh;
};

} // namespace Tnx
