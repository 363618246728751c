#pragma once
// Building blocks of the generated scenes and avatars on the engine's own
// classes: meshes with normals (and texture coordinates where asked),
// pictures, textures, materials, and the saving of a scene file with its
// pictures beside it. Tests use the same blocks for their tiny fixtures.

#include "engine/core/ColorRGB.h"
#include "engine/core/Image.h"
#include "engine/core/Node.h"
#include "engine/core/RefPointer.h"
#include "engine/core/TriMesh.h"
#include "engine/core/Vector3.h"
#include "engine/effects/Texture.h"
#include "tools/mkcontent/Canvas.h"

#include <functional>
#include <string>
#include <vector>

namespace korvanth::mkcontent {

// One mesh under construction: faces are added as quads or triangles with a
// flat normal each; texture coordinates are kept when any face gives them.
class MeshParts {
public:
    // A quad p0 p1 p2 p3 (counter-clockwise seen from the side it faces),
    // with texture coordinates t0..t3 when `textured`.
    void Quad(const Tnx::Vector3& p0, const Tnx::Vector3& p1, const Tnx::Vector3& p2, const Tnx::Vector3& p3,
              const Tnx::Vector2& t0 = {}, const Tnx::Vector2& t1 = {}, const Tnx::Vector2& t2 = {},
              const Tnx::Vector2& t3 = {});
    void Triangle(const Tnx::Vector3& p0, const Tnx::Vector3& p1, const Tnx::Vector3& p2);
    // An axis-aligned box; `uvScale` > 0 gives each face texture
    // coordinates of its size times uvScale.
    void Box(const Tnx::Vector3& centre, const Tnx::Vector3& size, float uvScale = 0.0f);
    // A closed cylinder standing on `base` along +z.
    void Cylinder(const Tnx::Vector3& base, float radius, float height, int segments);
    void SetTextured(bool textured) { m_textured = textured; }

    int VertexCount() const { return static_cast<int>(m_vertices.size()); }
    // The mesh (normals always, texture coordinates when textured).
    Tnx::RefPointer<Tnx::TriMesh> Build(const char* name) const;

private:
    std::vector<Tnx::Vector3> m_vertices;
    std::vector<Tnx::Vector3> m_normals;
    std::vector<Tnx::Vector2> m_uvs;
    std::vector<std::int32_t> m_triangles;
    bool m_textured = false;
};

// A grid of `columns` x `rows` vertices; `at(i, j)` places vertex (i, j).
// Used for the avatars' deformable face parts, whose emotion shapes move the
// same vertices.
Tnx::RefPointer<Tnx::TriMesh> MakeGrid(const char* name, int columns, int rows,
                                       const std::function<Tnx::Vector3(int i, int j)>& at);

// Every vertex of `mesh` gets the texture coordinate `uv` in unit 0: the
// mesh shows the colour of that point of its picture.
void PaintFlat(Tnx::Geometry& mesh, const Tnx::Vector2& uv);

// A picture of the given type (RGB888 or RGBA8888) drawn on a canvas.
Tnx::RefPointer<Tnx::Image> MakeImage(const char* name, int type, const Canvas& canvas);
// A texture of the image, modulating the lit colour, linear filter; a
// repeating one (a tiled ground or wall) is mipmapped, so that it does not
// shimmer in the distance.
Tnx::RefPointer<Tnx::Texture> MakeTexture(Tnx::Image* image, bool repeat = true);

void AttachTexture(Tnx::Spatial& object, Tnx::Texture* texture);
void AttachMaterial(Tnx::Spatial& object, const Tnx::ColorRGB& diffuse, const Tnx::ColorRGB& ambient,
                    const Tnx::ColorRGB& emissive = Tnx::ColorRGB(0.0f, 0.0f, 0.0f));

// Writes `root` as the only top-level object of `folder`/`fileName`, with its
// named pictures beside it; the working folder is `folder` meanwhile. False
// when anything could not be written.
bool SaveScene(Tnx::Object* root, const std::string& folder, const std::string& fileName);

// A deterministic value noise in [0, 1] of the integer lattice point.
float Noise(int x, int y, int seed);

} // namespace korvanth::mkcontent
