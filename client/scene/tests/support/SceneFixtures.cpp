/*
 * Builds the test content through the engine API and writes it to disk. MakeMesh turns vertex,
 * texture and index vectors into a named TriMesh with normals computed from its triangles. MakeBox
 * and MakeGrid feed MakeMesh, and MakePart reuses a grid's triangles and overwrites its positions,
 * so a morph part with any square vertex count gets a matching layout. MakeGuy and MakeGuyEmotion
 * assemble nodes from these parts. SaveScene streams the nodes with the working folder moved to
 * the target file's folder, and WriteGuy and WriteScene name the files and throw through Require
 * when a save fails. The shadow picture is the engine image header text followed by raw pixel
 * bytes.
 */
#include "client/scene/tests/support/SceneFixtures.h"

#include "engine/core/SceneStream.h"
#include "engine/effects/Light.h"
#include "engine/effects/LightState.h"
#include "engine/effects/MaterialState.h"
#include "engine/effects/Texture.h"
#include "engine/effects/TextureState.h"
#include "platform/paths/Paths.h"
#include "platform/paths/ScopedWorkingFolder.h"
#include "platform/paths/tests/support/FileBytes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace korvanth::client::test {

using Tnx::RefPointer;
using Tnx::Vector2;
using Tnx::Vector3;

namespace {

// Turns a failed save into the std::runtime_error the fixture writers throw, naming the file that
// could not be written.
void Require(bool done, const std::filesystem::path& file)
{
    if (!done)
        throw std::runtime_error("cannot write the fixture " + file.string());
}

template <class T>
T* Copy(const std::vector<T>& values)
{
    // The TriMesh constructor takes raw arrays, so each vector is copied into a fresh new[] array
    // and the caller keeps no pointer to it.
    T* copy = new T[values.size()];
    std::copy(values.begin(), values.end(), copy);
    return copy;
}

RefPointer<Tnx::TriMesh> MakeMesh(const char* name, const std::vector<Vector3>& vertices,
                                  const std::vector<Vector2>& textures, const std::vector<std::int32_t>& triangles)
{
    // The triangle count is the index count divided by three; vertex and texture arrays must have
    // the same length.
    RefPointer<Tnx::TriMesh> mesh(new Tnx::TriMesh(static_cast<int>(vertices.size()), Copy(vertices), nullptr, nullptr,
                                                   Copy(textures), static_cast<int>(triangles.size() / 3),
                                                   Copy(triangles)));
    mesh->SetName(name);
    mesh->ComputeModelNormals();
    mesh->UpdateWorld(0.0f, true);
    return mesh;
}

// A side x side grid on the face: from (left, bottom), columns step across,
// rows step up.
std::vector<Vector3> FaceGrid(int side, float left, float across, float bottom, float up)
{
    std::vector<Vector3> vertices;
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column)
            vertices.emplace_back(left + across * static_cast<float>(column), GuyLayout::FACE_Y,
                                  bottom + up * static_cast<float>(row));
    }
    return vertices;
}

std::vector<Vector3> MouthVertices()
{
    // Three columns at x -2, 0, 2 and three rows at z 38, 39.5, 41, all at the face's y.
    return FaceGrid(GuyLayout::MOUTH_SIDE, -2.0f, 2.0f, GuyLayout::MOUTH_Z, 1.5f);
}

std::vector<Vector3> BrowVertices()
{
    // Two columns at x -3 and 3 and two rows at z 45 and 46.
    return FaceGrid(GuyLayout::BROW_SIDE, -3.0f, 6.0f, GuyLayout::BROW_Z, 1.0f);
}

// A part of grid shape side x side with the given vertices.
RefPointer<Tnx::TriMesh> MakePart(const std::string& name, const std::vector<Vector3>& vertices)
{
    // The vertices must be a square count in row order: 9 gives side 3 and 4 gives side 2.
    const int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(vertices.size()))));
    // The grid only supplies the triangles and texture coordinates; its unit-step positions are
    // overwritten on the next line.
    RefPointer<Tnx::TriMesh> grid = MakeGrid(name.c_str(), side, side, Vector3::ZERO, Vector3::UNIT_X, Vector3::UNIT_Z);
    std::copy(vertices.begin(), vertices.end(), grid->GetVertices());
    // The bound is recomputed because the positions changed after the mesh was built.
    grid->ComputeModelBound();
    grid->UpdateWorld(0.0f, true);
    return grid;
}

std::string ImageFileBytes(int type, int width, int height, const std::string& pixels)
{
    char header[64];
    // FILE_HEADER is a printf format that takes the type, width and height; the pixel bytes follow
    // the text directly.
    std::snprintf(header, sizeof header, Tnx::Image::FILE_HEADER, type, width, height);
    return header + pixels;
}

} // namespace

RefPointer<Tnx::TriMesh> MakeBox(const char* name, const Vector3& low, const Vector3& high)
{
    std::vector<Vector3> vertices;
    std::vector<Vector2> textures;
    for (int k = 0; k < 8; ++k) {
        // Bit 0 of k picks x, bit 1 picks y and bit 2 picks z, so k = 5 is (high.x, low.y,
        // high.z).
        vertices.emplace_back((k & 1) ? high.x : low.x, (k & 2) ? high.y : low.y, (k & 4) ? high.z : low.z);
        // u follows the x bit and v the y bit, so the ±z sides span the whole 0..1 square. On the
        // ±y sides v stays constant, and on the ±x sides u does.
        textures.emplace_back((k & 1) ? 1.0f : 0.0f, (k & 2) ? 1.0f : 0.0f);
    }
    // Each side as two triangles, counter-clockwise seen from outside.
    const std::vector<std::int32_t> triangles = {
        0, 2, 3, 0, 3, 1, // bottom (-z)
        4, 5, 7, 4, 7, 6, // top (+z)
        0, 1, 5, 0, 5, 4, // -y
        2, 6, 7, 2, 7, 3, // +y
        0, 4, 6, 0, 6, 2, // -x
        1, 3, 7, 1, 7, 5, // +x
    };
    return MakeMesh(name, vertices, textures, triangles);
}

RefPointer<Tnx::TriMesh> MakeGrid(const char* name, int columns, int rows, const Vector3& corner, const Vector3& across,
                                  const Vector3& up)
{
    std::vector<Vector3> vertices;
    std::vector<Vector2> textures;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            vertices.push_back(corner + across * static_cast<float>(column) + up * static_cast<float>(row));
            // Dividing by max(n - 1, 1) keeps a single column or row at coordinate 0 instead of
            // dividing by zero.
            textures.emplace_back(static_cast<float>(column) / static_cast<float>(std::max(columns - 1, 1)),
                                  static_cast<float>(row) / static_cast<float>(std::max(rows - 1, 1)));
        }
    }
    std::vector<std::int32_t> triangles;
    for (int row = 0; row + 1 < rows; ++row) {
        for (int column = 0; column + 1 < columns; ++column) {
            // Cell (row, column) uses a, its right neighbour b, c above a and d diagonal to it.
            // With columns 3, cell (1, 0) uses 3, 4, 6 and 7.
            const std::int32_t a = row * columns + column;
            const std::int32_t b = a + 1;
            const std::int32_t c = a + columns;
            const std::int32_t d = c + 1;
            // Two triangles per cell, a-b-d and a-d-c, wound the same way.
            triangles.insert(triangles.end(), {a, b, d, a, d, c});
        }
    }
    return MakeMesh(name, vertices, textures, triangles);
}

std::vector<Vector3> GuyPartVertices(const std::string& part)
{
    // Only these two part names have vertices; any other name yields an empty list.
    if (part == "morph_mouth")
        return MouthVertices();
    if (part == "morph_brow")
        return BrowVertices();
    return {};
}

RefPointer<Tnx::Node> MakeGuy()
{
    using L = GuyLayout;
    RefPointer<Tnx::Node> guy(new Tnx::Node(3, 1));
    guy->SetName("GUY");

    RefPointer<Tnx::TriMesh> body = MakeBox("body", Vector3(-L::BODY_HALF_WIDTH, -L::BODY_HALF_WIDTH, 0.0f),
                                            Vector3(L::BODY_HALF_WIDTH, L::BODY_HALF_WIDTH, L::BODY_HEIGHT));
    auto* material = new Tnx::MaterialState;
    material->diffuse = Tnx::ColorRGB(0.8f, 0.5f, 0.3f);
    body->SetRenderState(material);
    // A 2 x 2 skin picture, saved beside the avatar file under its name.
    auto pixels = std::make_unique<std::uint8_t[]>(12);
    // Bytes 0, 3, 6 and 9 (the first byte of each of the 4 RGB888 pixels) are 0xC0 and the rest
    // 0x60, which is 12 bytes in all.
    for (int k = 0; k < 12; ++k)
        pixels[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k % 3 == 0 ? 0xC0 : 0x60);
    auto* texture = new Tnx::Texture;
    texture->image = new Tnx::Image(Tnx::Image::IT_RGB888, 2, 2, std::move(pixels), "guy_skin.tnf");
    texture->apply = Tnx::Texture::AM_MODULATE;
    auto* textures = new Tnx::TextureState;
    textures->Set(0, texture);
    body->SetRenderState(textures);

    // Content comes with lights of its own, which the client removes.
    auto* lights = new Tnx::LightState;
    auto* light = new Tnx::AmbientLight;
    light->ambient = Tnx::ColorRGB(0.3f, 0.3f, 0.3f);
    lights->Attach(light);
    guy->SetRenderState(lights);

    // Children are attached in the order body, mouth, brow.
    guy->AttachChild(body.get());
    guy->AttachChild(MakePart("morph_mouth", MouthVertices()).get());
    guy->AttachChild(MakePart("morph_brow", BrowVertices()).get());
    // Updated after all three children are attached, so each child's world data is computed under
    // this node.
    guy->UpdateWorld(0.0f, true);
    return guy;
}

RefPointer<Tnx::Node> MakeGuyEmotion(const std::vector<std::string>& parts, const Vector3& offset)
{
    // The node is sized for one child per part named.
    RefPointer<Tnx::Node> emotion(new Tnx::Node(static_cast<int>(parts.size()), 1));
    emotion->SetName("GUY");
    for (const std::string& part : parts) {
        std::vector<Vector3> vertices = GuyPartVertices(part);
        // With SMILE_OFFSET, the mouth's first vertex (-2, -4.5, 38) becomes (-2, -5.5, 40).
        for (Vector3& vertex : vertices)
            vertex += offset;
        emotion->AttachChild(MakePart(part, vertices).get());
    }
    emotion->UpdateWorld(0.0f, true);
    return emotion;
}

bool SaveScene(const std::filesystem::path& file, const std::vector<Tnx::Object*>& objects)
{
    // Creates the missing folders first, because the scope guard below needs the file's folder to
    // exist.
    std::filesystem::create_directories(file.parent_path());
    const std::string path = platform::paths::ToInternal(file.string());
    // The working folder stays at the file's folder until this function returns, which is after
    // SaveFile has written any named images beside the file.
    const platform::paths::ScopedWorkingFolder here(path);
    Tnx::SceneStream stream;
    for (Tnx::Object* object : objects)
        stream.InsertTopLevel(object);
    return stream.SaveFile(path);
}

GuyFiles WriteGuy(const std::filesystem::path& avatarsFolder, const std::string& name)
{
    GuyFiles files;
    files.folder = avatarsFolder / name;
    // Only the avatar file carries "01_", the mark the avatar catalogue and the buddy avatar
    // choice look for. The emotion files lack it, so they are never listed as avatars.
    files.avatar = files.folder / ("01_" + name + ".TNX");
    files.smile = files.folder / (name + "_SMILE.TNX");
    files.wave = files.folder / (name + "_WAVE.TNX");
    files.odd = files.folder / (name + "_ODD.TNX");
    // ReadContentDescription takes the first line of this file as the avatar's name in the
    // catalogue.
    files.description = files.folder / "desc.txt";

    Require(SaveScene(files.avatar, {MakeGuy().get()}), files.avatar);
    Require(SaveScene(files.smile, {MakeGuyEmotion({"morph_mouth"}, SMILE_OFFSET).get()}), files.smile);
    Require(SaveScene(files.wave, {MakeGuyEmotion({"morph_mouth", "morph_brow"}, WAVE_OFFSET).get()}), files.wave);
    // The brow is moved by ODD_OFFSET, and a 2 x 2 mouth at y -5, z 38..39 stands in for the
    // avatar's 3 x 3 mouth, so its vertex count (4) differs from the avatar's (9).
    RefPointer<Tnx::Node> odd = MakeGuyEmotion({"morph_brow"}, ODD_OFFSET);
    odd->AttachChild(
        MakePart("morph_mouth", {Vector3(0, -5, 38), Vector3(1, -5, 38), Vector3(0, -5, 39), Vector3(1, -5, 39)})
            .get());
    Require(SaveScene(files.odd, {odd.get()}), files.odd);
    platform::paths::test::WriteAll(files.description, name + "\n");
    return files;
}

std::uint8_t ShadowAlphaByte(int x, int y, int width, int height)
{
    // The pixel centre's offset from the image centre as a fraction of the size, in -0.5..0.5.
    const double dx = (x + 0.5) / width - 0.5;
    const double dy = (y + 0.5) / height - 0.5;
    // r is 0 at the centre and 1 at the inscribed circle's edge, with the corners clamped to 1.
    // For a 4 x 4 picture, pixel (0, 0) gives r = 1 and byte 0, and pixel (1, 1) gives r ≈ 0.354
    // and byte 165.
    const double r = std::min(1.0, 2.0 * std::sqrt(dx * dx + dy * dy));
    return static_cast<std::uint8_t>(std::lround(255.0 * (1.0 - r)));
}

void WriteShadowAlpha(const std::filesystem::path& file, int type, int width, int height)
{
    const int size = Tnx::Image::BytesPerPixel(type);
    std::string pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::string pixel(static_cast<std::size_t>(size), '\x11');
            // A type with fewer than three bytes per pixel has no byte 2, so every byte of it
            // stays 0x11.
            if (size > 2)
                pixel[2] = static_cast<char>(ShadowAlphaByte(x, y, width, height));
            pixels += pixel;
        }
    }
    platform::paths::test::WriteAll(file, ImageFileBytes(type, width, height, pixels));
}

RefPointer<Tnx::Node> MakeGroundModel()
{
    using G = GroundLayout;
    RefPointer<Tnx::Node> model(new Tnx::Node(3, 1));
    model->SetName("model");
    // A 2 x 2 vertex grid is a single quad of two triangles, with corners at ±1000 in x and y.
    model->AttachChild(MakeGrid("ground", 2, 2, Vector3(-G::GROUND_HALF, -G::GROUND_HALF, 0.0f),
                                Vector3(2 * G::GROUND_HALF, 0, 0), Vector3(0, 2 * G::GROUND_HALF, 0))
                           .get());
    model->AttachChild(MakeBox("step", Vector3(G::STEP_LOW_X, -G::STEP_HALF_Y, 0.0f),
                               Vector3(G::STEP_HIGH_X, G::STEP_HALF_Y, G::STEP_TOP))
                           .get());
    model->AttachChild(MakeBox("wall", Vector3(-G::WALL_HALF_X, G::WALL_SOUTH_Y, 0.0f),
                               Vector3(G::WALL_HALF_X, G::WALL_NORTH_Y, G::WALL_TOP))
                           .get());
    model->UpdateWorld(0.0f, true);
    model->UpdateRenderStates();
    return model;
}

void WriteScene(const std::filesystem::path& scenesFolder, const std::string& name, float spacing,
                const std::vector<std::string>& segments)
{
    RefPointer<Tnx::Node> scene(new Tnx::Node);
    scene->SetName(name.c_str());
    scene->AttachChild(MakeGroundModel().get());
    // The scene goes into its own folder: <scenes>/<name>/<name>.TNX.
    const std::filesystem::path file = scenesFolder / name / (name + ".TNX");
    Require(SaveScene(file, {scene.get()}), file);
    // std::to_string writes six decimals, so spacing 50 gives the first line "<name>=50.000000".
    std::string text = name + "=" + std::to_string(spacing) + "\n";
    for (const std::string& segment : segments)
        text += segment + "\n";
    platform::paths::test::WriteAll(scenesFolder / name / (name + ".SPN"), text);
}

} // namespace korvanth::client::test
