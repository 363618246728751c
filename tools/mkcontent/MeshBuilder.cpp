/*
 * Builds engine meshes, images, textures and render states from plain geometry and canvases, and
 * saves finished scenes. MeshParts collects vertices, flat normals, texture coordinates and
 * triangle indices in parallel vectors through Quad, Triangle, Box and Cylinder, and Build copies
 * them into the arrays a TriMesh is constructed from. MakeGrid and PaintFlat create or retouch
 * meshes directly, MakeImage and MakeTexture turn a Canvas into a texture, and the Attach
 * functions hang render states on any Spatial. SaveScene writes a tree while the working folder
 * points at the target, and Noise supplies repeatable values for shading pictures.
 */
#include "tools/mkcontent/MeshBuilder.h"

#include "engine/core/SceneStream.h"
#include "engine/effects/MaterialState.h"
#include "engine/effects/TextureState.h"
#include "platform/paths/Paths.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace korvanth::mkcontent {

using Tnx::Vector2;
using Tnx::Vector3;

void MeshParts::Quad(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, const Vector2& t0,
                     const Vector2& t1, const Vector2& t2, const Vector2& t3)
{
    // The normal is the cross product of the first two edges from p0, so the winding decides which
    // side it faces; all four corners share it, which keeps the face flat-shaded.
    Vector3 normal = (p1 - p0).Cross(p2 - p0);
    normal.Unitize();
    // Indices are offset by the vertices already stored, so each face refers only to its own new
    // vertices and corners are never shared between faces.
    const auto base = static_cast<std::int32_t>(m_vertices.size());
    for (const Vector3& p : {p0, p1, p2, p3}) {
        m_vertices.push_back(p);
        m_normals.push_back(normal);
    }
    // Coordinates are stored even for an untextured mesh, and Triangle adds (0, 0) ones, so m_uvs
    // always stays as long as m_vertices and Build can index it by vertex.
    for (const Vector2& t : {t0, t1, t2, t3})
        m_uvs.push_back(t);
    for (std::int32_t i : {0, 1, 2, 0, 2, 3})
        m_triangles.push_back(base + i);
}

void MeshParts::Triangle(const Vector3& p0, const Vector3& p1, const Vector3& p2)
{
    Vector3 normal = (p1 - p0).Cross(p2 - p0);
    normal.Unitize();
    const auto base = static_cast<std::int32_t>(m_vertices.size());
    for (const Vector3& p : {p0, p1, p2}) {
        m_vertices.push_back(p);
        m_normals.push_back(normal);
        m_uvs.push_back(Vector2(0.0f, 0.0f));
    }
    for (std::int32_t i : {0, 1, 2})
        m_triangles.push_back(base + i);
}

void MeshParts::Box(const Vector3& c, const Vector3& size, float uvScale)
{
    const float x0 = c.x - size.x / 2, x1 = c.x + size.x / 2;
    const float y0 = c.y - size.y / 2, y1 = c.y + size.y / 2;
    const float z0 = c.z - size.z / 2, z1 = c.z + size.z / 2;
    // With the default uvScale of 0 every coordinate is (0, 0); otherwise a face runs from 0 to
    // its edge length times the scale, e.g. a wall face 2080 long and 320 high at 1/160 gets u
    // 0..13 and v 0..2.
    const float u = uvScale;
    auto uv = [u](float a, float b) { return Vector2(a * u, b * u); };
    // Each face counter-clockwise seen from outside.
    // clang-format off
    Quad({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, uv(0, 0), uv(size.x, 0), uv(size.x, size.z), uv(0, size.z));  // -y
    Quad({x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, uv(0, 0), uv(size.x, 0), uv(size.x, size.z), uv(0, size.z));  // +y
    Quad({x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, uv(0, 0), uv(size.y, 0), uv(size.y, size.z), uv(0, size.z));  // +x
    Quad({x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, uv(0, 0), uv(size.y, 0), uv(size.y, size.z), uv(0, size.z));  // -x
    Quad({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, uv(0, 0), uv(size.x, 0), uv(size.x, size.y), uv(0, size.y));  // +z
    Quad({x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}, uv(0, 0), uv(size.x, 0), uv(size.x, size.y), uv(0, size.y));  // -z
    // clang-format on
}

void MeshParts::Cylinder(const Vector3& base, float radius, float height, int segments)
{
    // One full turn split evenly; each segment adds a side quad and a top and a bottom triangle,
    // 10 vertices and 4 triangles, so 8 segments give 80 vertices.
    const float step = 6.2831853f / static_cast<float>(segments);
    for (int k = 0; k < segments; ++k) {
        const float a0 = step * static_cast<float>(k);
        const float a1 = step * static_cast<float>(k + 1);
        const Vector3 r0(radius * std::cos(a0), radius * std::sin(a0), 0.0f);
        const Vector3 r1(radius * std::cos(a1), radius * std::sin(a1), 0.0f);
        const Vector3 up(0.0f, 0.0f, height);
        const float u0 = static_cast<float>(k) / static_cast<float>(segments);
        const float u1 = static_cast<float>(k + 1) / static_cast<float>(segments);
        Quad(base + r0, base + r1, base + r1 + up, base + r0 + up, Vector2(u0, 0), Vector2(u1, 0), Vector2(u1, 1),
             Vector2(u0, 1));
        // The top cap goes centre, r0, r1, giving a +z normal; the bottom cap reverses to centre,
        // r1, r0 for a -z normal, so both face outward.
        Triangle(base + up, base + r0 + up, base + r1 + up);
        Triangle(base, base + r1, base + r0);
    }
}

Tnx::RefPointer<Tnx::TriMesh> MeshParts::Build(const char* name) const
{
    // Every array is a fresh copy, so the MeshParts stays unchanged and can be built again; the
    // arrays are handed to the TriMesh constructor.
    const int count = VertexCount();
    auto* vertices = new Vector3[static_cast<std::size_t>(count)];
    auto* normals = new Vector3[static_cast<std::size_t>(count)];
    // Without SetTextured(true) no coordinate array is passed and the collected coordinates are
    // dropped.
    Vector2* uvs = m_textured ? new Vector2[static_cast<std::size_t>(count)] : nullptr;
    for (int i = 0; i < count; ++i) {
        vertices[i] = m_vertices[static_cast<std::size_t>(i)];
        normals[i] = m_normals[static_cast<std::size_t>(i)];
        if (uvs != nullptr)
            uvs[i] = m_uvs[static_cast<std::size_t>(i)];
    }
    auto* triangles = new std::int32_t[m_triangles.size()];
    std::memcpy(triangles, m_triangles.data(), m_triangles.size() * sizeof(std::int32_t));
    Tnx::RefPointer<Tnx::TriMesh> mesh =
        new Tnx::TriMesh(count, vertices, normals, nullptr, uvs, static_cast<int>(m_triangles.size() / 3), triangles);
    mesh->SetName(name);
    return mesh;
}

Tnx::RefPointer<Tnx::TriMesh> MakeGrid(const char* name, int columns, int rows,
                                       const std::function<Vector3(int i, int j)>& at)
{
    // Vertex (i, j) lives at index j * columns + i; e.g. 3 columns by 2 rows give 6 vertices and 2
    // * 2 * 1 = 4 triangles.
    const int count = columns * rows;
    auto* vertices = new Vector3[static_cast<std::size_t>(count)];
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i)
            vertices[j * columns + i] = at(i, j);
    const int triangleCount = 2 * (columns - 1) * (rows - 1);
    auto* triangles = new std::int32_t[static_cast<std::size_t>(3 * triangleCount)];
    int t = 0;
    for (int j = 0; j + 1 < rows; ++j) {
        for (int i = 0; i + 1 < columns; ++i) {
            // a is the cell corner (i, j), b is (i + 1, j), c the diagonal (i + 1, j + 1) and d is
            // (i, j + 1); the cell is split along a-c.
            const std::int32_t a = j * columns + i;
            const std::int32_t b = a + 1;
            const std::int32_t c = a + columns + 1;
            const std::int32_t d = a + columns;
            for (std::int32_t index : {a, b, c, a, c, d})
                triangles[t++] = index;
        }
    }
    Tnx::RefPointer<Tnx::TriMesh> mesh =
        new Tnx::TriMesh(count, vertices, nullptr, nullptr, nullptr, triangleCount, triangles);
    mesh->ComputeModelNormals();
    mesh->SetName(name);
    return mesh;
}

void PaintFlat(Tnx::Geometry& mesh, const Vector2& uv)
{
    const int count = mesh.GetVertexQuantity();
    auto* uvs = new Vector2[static_cast<std::size_t>(count)];
    for (int i = 0; i < count; ++i)
        uvs[i] = uv;
    // Every other vertex array is passed back as it was, so only the unit-0 coordinates change.
    mesh.SetVertexData(count, mesh.GetVertices(), mesh.GetNormals(), mesh.GetColors(), uvs, mesh.GetTextures(1),
                       mesh.GetTextures(2), mesh.GetTextures(3), mesh.GetTextures(Tnx::Geometry::BUMP_UNIT));
}

Tnx::RefPointer<Tnx::Image> MakeImage(const char* name, int type, const Canvas& canvas)
{
    // Each canvas pixel is four bytes and the first bytesPerPixel of them are copied: RGB888 keeps
    // red, green and blue and drops alpha, RGBA8888 keeps all four. E.g. pixel 2 in RGB888 fills
    // bytes 6..8 from canvas bytes 8..10.
    const int bytesPerPixel = Tnx::Image::BytesPerPixel(type);
    const std::size_t count = static_cast<std::size_t>(canvas.Width()) * static_cast<std::size_t>(canvas.Height());
    auto pixels = std::make_unique<std::uint8_t[]>(count * static_cast<std::size_t>(bytesPerPixel));
    const std::vector<std::uint8_t>& rgba = canvas.Bytes();
    for (std::size_t i = 0; i < count; ++i)
        for (int k = 0; k < bytesPerPixel; ++k)
            pixels[i * static_cast<std::size_t>(bytesPerPixel) + static_cast<std::size_t>(k)] =
                rgba[i * 4 + static_cast<std::size_t>(k)];
    return Tnx::RefPointer<Tnx::Image>(new Tnx::Image(type, canvas.Width(), canvas.Height(), std::move(pixels), name));
}

Tnx::RefPointer<Tnx::Texture> MakeTexture(Tnx::Image* image, bool repeat)
{
    Tnx::RefPointer<Tnx::Texture> texture = new Tnx::Texture;
    texture->image = image;
    texture->apply = Tnx::Texture::AM_MODULATE;
    texture->filter = Tnx::Texture::FM_LINEAR;
    texture->uvMode = repeat ? Tnx::Texture::WM_WRAP_S_WRAP_T : Tnx::Texture::WM_CLAMP_S_CLAMP_T;
    texture->mipmap = repeat ? Tnx::Texture::MM_LINEAR_LINEAR : Tnx::Texture::MM_NONE;
    if (image != nullptr && image->GetName() != nullptr)
        texture->SetName((std::string(image->GetName()) + "_texture").c_str());
    return texture;
}

void AttachTexture(Tnx::Spatial& object, Tnx::Texture* texture)
{
    auto* state = new Tnx::TextureState;
    state->Set(0, texture);
    object.SetRenderState(state);
}

void AttachMaterial(Tnx::Spatial& object, const Tnx::ColorRGB& diffuse, const Tnx::ColorRGB& ambient,
                    const Tnx::ColorRGB& emissive)
{
    auto* material = new Tnx::MaterialState;
    material->diffuse = diffuse;
    material->ambient = ambient;
    material->emissive = emissive;
    material->specular = Tnx::ColorRGB(0.1f, 0.1f, 0.1f);
    material->shininess = 8.0f;
    object.SetRenderState(material);
}

bool SaveScene(Tnx::Object* root, const std::string& folder, const std::string& fileName)
{
    // The folder is switched so the scene file and the pictures written beside it land in
    // `folder`; if switching fails, nothing is written and the current folder stays.
    const std::string previous = platform::paths::GetWorkingFolder();
    if (!platform::paths::SetWorkingFolder(folder))
        return false;
    Tnx::SceneStream stream;
    stream.InsertTopLevel(root);
    const bool saved = stream.SaveFile(fileName);
    // The root is taken out of the stream after saving, and the previous folder comes back
    // whatever SaveFile returned.
    stream.RemoveAllTopLevel();
    platform::paths::SetWorkingFolder(previous);
    return saved;
}

float Noise(int x, int y, int seed)
{
    // Unsigned products wrap modulo 2^32, so negative coordinates and seeds hash too, and equal
    // (x, y, seed) always give equal values.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // The low 16 bits over 65535 give a value from 0 to 1 inclusive.
    return static_cast<float>(h & 0xFFFF) / 65535.0f;
}

} // namespace korvanth::mkcontent
