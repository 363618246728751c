/*
 * Generates the two sample scenes, plaza and skycity, each in its own subfolder. WriteScenes walks
 * the static Scenes table, creates each folder and hands it to WritePlaza or WriteCity. Those
 * build a node tree of ground, walls, props, ad boards and lamps from MeshBuilder blocks and
 * canvas pictures. Each writer saves the scene file with its pictures through SaveScene first,
 * then writes the walk-path text named in the table and an ad_textures.txt listing the ad nodes,
 * and stops at the first failure. Half, WallHeight and WallThickness size the square both scenes
 * share.
 */
#include "tools/mkcontent/SceneContent.h"

#include "engine/effects/AlphaState.h"
#include "engine/effects/Light.h"
#include "engine/effects/LightState.h"
#include "engine/geometry/BezierMesh.h"
#include "engine/geometry/BezierRectangle.h"
#include "platform/paths/Paths.h"
#include "tools/mkcontent/MeshBuilder.h"

#include <cmath>

namespace korvanth::mkcontent {

using Tnx::ColorRGB;
using Tnx::Vector2;
using Tnx::Vector3;

namespace {

// The walkable square spans -Half..Half in x and y; the walls stand just outside it.
constexpr float Half = 1000.0f; // the scenes' half width
constexpr float WallHeight = 320.0f;
constexpr float WallThickness = 40.0f;

// A picture of noisy tiles: base colour, joint colour, tile size in pixels.
Canvas Tiles(int size, Rgba base, Rgba joint, int tile, int seed)
{
    Canvas canvas(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Noise is sampled at half resolution, so each value covers a 2 x 2 pixel block, and
            // the factor lies between 0.85 and 1.15.
            const float n = 0.85f + 0.3f * Noise(x / 2, y / 2, seed);
            // Joints fall on every column and row that is a multiple of `tile`; with tile equal to
            // size, as for the hedge (32) and the asphalt (64), only row 0 and column 0 are
            // joints, one line per repeat of the picture.
            const bool isJoint = (x % tile) == 0 || (y % tile) == 0;
            canvas.Set(x, y, Shade(isJoint ? joint : base, n));
        }
    }
    return canvas;
}

// Rows of lit and dark windows on a facade colour.
Canvas Facade(int size, Rgba wall, Rgba window, int seed)
{
    Canvas canvas(size, size, wall);
    // The constructor's fill is overwritten pixel by pixel with the wall colour shaded between 0.9
    // and 1.1.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            canvas.Set(x, y, Shade(wall, 0.9f + 0.2f * Noise(x, y, seed)));
    // A 4 x 4 grid of cells with a window half a cell wide, centred by the quarter-cell offset; at
    // size 64, cells are 16 pixels and windows 8 pixels inset by 4.
    const int cell = size / 4;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // A different seed keeps the lit pattern apart from the wall noise; unlit windows get
            // 35 percent of the window colour.
            const bool lit = Noise(column, row, seed + 7) > 0.5f;
            canvas.FillRect(column * cell + cell / 4, row * cell + cell / 4, cell / 2, cell / 2,
                            lit ? window : Shade(window, 0.35f));
        }
    }
    return canvas;
}

// An ad board's picture before the first ad arrives.
Canvas AdPlaceholder(Rgba background, Rgba stripe)
{
    Canvas canvas(64, 32, background);
    // Stripes start at x = -32, left of the picture, so slanted lines also cover its left edge;
    // each runs from y 32 to y 0 while moving 24 to the right, one every 12 pixels.
    for (int x = -32; x < 64; x += 12)
        canvas.Line(static_cast<float>(x), 32.0f, static_cast<float>(x) + 24.0f, 0.0f, 4.0f, stripe);
    canvas.Bevel(2, 1.3f, 0.6f);
    return canvas;
}

Tnx::RefPointer<Tnx::TriMesh> Textured(MeshParts& parts, const char* name, Tnx::Image* image, const ColorRGB& material)
{
    // Textured must be set before Build, or the coordinates are dropped; the texture repeats, and
    // ambient is 80 percent of the diffuse colour.
    parts.SetTextured(true);
    Tnx::RefPointer<Tnx::TriMesh> mesh = parts.Build(name);
    AttachTexture(*mesh, MakeTexture(image).get());
    AttachMaterial(*mesh, material, 0.8f * material);
    return mesh;
}

Tnx::RefPointer<Tnx::TriMesh> Plain(MeshParts& parts, const char* name, const ColorRGB& colour)
{
    Tnx::RefPointer<Tnx::TriMesh> mesh = parts.Build(name);
    AttachMaterial(*mesh, colour, 0.8f * colour);
    return mesh;
}

// The ground: a square of cells (so a downward pick always finds a face
// near the probe) with a tiled picture.
Tnx::RefPointer<Tnx::TriMesh> Ground(const char* name, Tnx::Image* image, const ColorRGB& colour)
{
    MeshParts parts;
    const int cells = 8;
    // 8 cells of 250 units per side; each cell's coordinates span 2, so the picture repeats 16
    // times across the square.
    const float step = 2.0f * Half / static_cast<float>(cells);
    for (int j = 0; j < cells; ++j) {
        for (int i = 0; i < cells; ++i) {
            const float x0 = -Half + step * static_cast<float>(i);
            const float y0 = -Half + step * static_cast<float>(j);
            const float u0 = static_cast<float>(i) * 2.0f;
            const float v0 = static_cast<float>(j) * 2.0f;
            // Corners run counter-clockwise seen from above, so the normals point +z.
            parts.Quad({x0, y0, 0.0f}, {x0 + step, y0, 0.0f}, {x0 + step, y0 + step, 0.0f}, {x0, y0 + step, 0.0f},
                       Vector2(u0, v0), Vector2(u0 + 2, v0), Vector2(u0 + 2, v0 + 2), Vector2(u0, v0 + 2));
        }
    }
    return Textured(parts, name, image, colour);
}

// Four tall walls around the square.
Tnx::RefPointer<Tnx::TriMesh> Walls(const char* name, Tnx::Image* image, const ColorRGB& colour)
{
    MeshParts parts;
    const float z = WallHeight / 2.0f;
    // The two boxes along x are 2080 long and cover the corners; the two along y fill only the
    // 2000 between them. Centred at half height, each wall stands on z = 0.
    const float length = 2.0f * Half + 2.0f * WallThickness;
    const float uv = 1.0f / 160.0f;
    parts.Box({0.0f, Half + WallThickness / 2, z}, {length, WallThickness, WallHeight}, uv);
    parts.Box({0.0f, -Half - WallThickness / 2, z}, {length, WallThickness, WallHeight}, uv);
    parts.Box({Half + WallThickness / 2, 0.0f, z}, {WallThickness, 2.0f * Half, WallHeight}, uv);
    parts.Box({-Half - WallThickness / 2, 0.0f, z}, {WallThickness, 2.0f * Half, WallHeight}, uv);
    return Textured(parts, name, image, colour);
}

// An ad board on a post facing +y (toward the square's middle when it
// stands at the -y wall).
Tnx::RefPointer<Tnx::Node> AdBoard(const char* name, const Vector3& at, Tnx::Image* picture)
{
    Tnx::RefPointer<Tnx::Node> group = new Tnx::Node(2, 1);
    group->SetName((std::string(name) + "_stand").c_str());
    MeshParts post;
    // The post is centred at 60 with height 120, so it stands on `at`; the board's centre sits 150
    // up and 10 toward +y, and its 300 x 150 face spans z 75..225.
    post.Box(at + Vector3(0.0f, 0.0f, 60.0f), {16.0f, 16.0f, 120.0f});
    group->AttachChild(Plain(post, (std::string(name) + "_post").c_str(), ColorRGB(0.35f, 0.35f, 0.4f)).get());
    MeshParts board;
    const float w = 150.0f;
    const float h = 75.0f;
    const Vector3 c = at + Vector3(0.0f, 10.0f, 150.0f);
    // This winding gives a +y normal; the picture is clamped rather than repeated so it appears
    // once, and white diffuse and ambient add no tint.
    board.Quad(c + Vector3(w, 0.0f, -h), c + Vector3(-w, 0.0f, -h), c + Vector3(-w, 0.0f, h), c + Vector3(w, 0.0f, h),
               Vector2(1, 1), Vector2(0, 1), Vector2(0, 0), Vector2(1, 0));
    board.SetTextured(true);
    Tnx::RefPointer<Tnx::TriMesh> mesh = board.Build(name);
    AttachTexture(*mesh, MakeTexture(picture, false).get());
    AttachMaterial(*mesh, ColorRGB(1.0f, 1.0f, 1.0f), ColorRGB(1.0f, 1.0f, 1.0f));
    group->AttachChild(mesh.get());
    return group;
}

// A lamp post with a spot light shining down from its head.
Tnx::RefPointer<Tnx::Node> LampPost(const char* name, const Vector3& at)
{
    Tnx::RefPointer<Tnx::Node> lamp = new Tnx::Node(2, 1);
    lamp->SetName(name);
    MeshParts pole;
    pole.Cylinder(at, 5.0f, 180.0f, 8);
    lamp->AttachChild(Plain(pole, (std::string(name) + "_pole").c_str(), ColorRGB(0.2f, 0.2f, 0.25f)).get());
    MeshParts head;
    // The head spans z 180..196 and rests on the 180-high pole; the light at 175 sits just below
    // it, pointing straight down.
    head.Box(at + Vector3(0.0f, 0.0f, 188.0f), {24.0f, 24.0f, 16.0f});
    Tnx::RefPointer<Tnx::TriMesh> headMesh = head.Build((std::string(name) + "_head").c_str());
    AttachMaterial(*headMesh, ColorRGB(1.0f, 0.9f, 0.6f), ColorRGB(1.0f, 0.9f, 0.6f), ColorRGB(0.6f, 0.5f, 0.3f));
    lamp->AttachChild(headMesh.get());

    auto* spot = new Tnx::SpotLight;
    spot->SetName((std::string(name) + "_light").c_str());
    spot->location = at + Vector3(0.0f, 0.0f, 175.0f);
    spot->direction = -Vector3::UNIT_Z;
    spot->SetAngle(0.6f);
    spot->exponent = 2.0f;
    spot->ambient = ColorRGB(0.0f, 0.0f, 0.0f);
    spot->diffuse = ColorRGB(1.0f, 0.85f, 0.5f);
    spot->specular = ColorRGB(0.2f, 0.2f, 0.2f);
    // The light starts switched off; the lamp node's LightState carries it.
    spot->on = false;
    auto* lights = new Tnx::LightState;
    lights->Attach(spot);
    lamp->SetRenderState(lights);
    return lamp;
}

// A dish on a 3 x 3 net: the rim high, the middle low.
Tnx::RefPointer<Tnx::BezierMesh> FountainBowl(const Vector3& at)
{
    auto* points = new Vector3[9];
    auto* colours = new ColorRGB[9];
    auto* uvs = new Vector2[9];
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            const int k = 3 * j + i;
            const bool middle = i == 1 && j == 1;
            // Control points are row-major (k = 3j + i) on a 220 x 220 square with 110 spacing;
            // the middle drops 40 below `at` while the rim rises 45 above, and the patch's index
            // list 0..8 follows the same order.
            points[k] = at + Vector3(-110.0f + 110.0f * static_cast<float>(i), -110.0f + 110.0f * static_cast<float>(j),
                                     middle ? -40.0f : 45.0f);
            colours[k] = middle ? ColorRGB(0.3f, 0.5f, 0.8f) : ColorRGB(0.75f, 0.75f, 0.7f);
            uvs[k] = Vector2(0.5f * static_cast<float>(i), 0.5f * static_cast<float>(j));
        }
    }
    std::vector<Tnx::RefPointer<Tnx::BezierPatch>> patches;
    patches.emplace_back(new Tnx::BezierRectangle2(new std::int32_t[9]{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    Tnx::RefPointer<Tnx::BezierMesh> bowl(new Tnx::BezierMesh(9, points, true, colours, uvs, std::move(patches)));
    bowl->SetName("fountain_bowl");
    bowl->SetTessellationLevel(3);
    AttachMaterial(*bowl, ColorRGB(0.75f, 0.75f, 0.7f), ColorRGB(0.6f, 0.6f, 0.6f));
    return bowl;
}

std::string Number(float value)
{
    // Rounds to the nearest integer, halves away from zero: 369.55 becomes "370".
    return std::to_string(static_cast<int>(std::lround(value)));
}

// A closed loop through the points as walk-path segments.
std::string WalkPathText(const std::string& name, int spacing, const std::vector<Vector2>& loop)
{
    // The header is "name=spacing", then one "ax:ay,bx:by" line per edge, the last joining the
    // final point back to the first; an empty loop writes only the header.
    std::string text = name + "=" + std::to_string(spacing) + "\n";
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const Vector2& a = loop[i];
        const Vector2& b = loop[(i + 1) % loop.size()];
        text += Number(a.x) + ":" + Number(a.y) + "," + Number(b.x) + ":" + Number(b.y) + "\n";
    }
    return text;
}

bool WriteText(const std::string& path, const std::string& text)
{
    return platform::paths::WriteFileAtomic(path, text);
}

bool WritePlaza(const std::string& folder, const SceneInfo& info)
{
    Tnx::RefPointer<Tnx::Node> root = new Tnx::Node(12, 2);
    root->SetName("plaza");

    // Each picture is named so SaveScene writes it beside the scene file; distinct seeds keep the
    // tilings' noise different.
    Tnx::RefPointer<Tnx::Image> stone =
        MakeImage("plaza_stone.tnf", Tnx::Image::IT_RGB888, Tiles(64, {190, 180, 160}, {120, 110, 100}, 16, 11));
    Tnx::RefPointer<Tnx::Image> brick =
        MakeImage("plaza_brick.tnf", Tnx::Image::IT_RGB888, Tiles(64, {170, 90, 70}, {200, 190, 180}, 8, 12));
    Tnx::RefPointer<Tnx::Image> hedge =
        MakeImage("plaza_hedge.tnf", Tnx::Image::IT_RGB888, Tiles(32, {60, 130, 50}, {40, 100, 40}, 32, 13));

    root->AttachChild(Ground("plaza_ground", stone.get(), ColorRGB(1.0f, 1.0f, 1.0f)).get());
    root->AttachChild(Walls("plaza_walls", brick.get(), ColorRGB(1.0f, 1.0f, 1.0f)).get());

    MeshParts pillar;
    // The cap spans z 260..280, resting on the 260-high column.
    pillar.Cylinder({-600.0f, -600.0f, 0.0f}, 45.0f, 260.0f, 12);
    pillar.Box({-600.0f, -600.0f, 270.0f}, {120.0f, 120.0f, 20.0f});
    root->AttachChild(Plain(pillar, "plaza_pillar", ColorRGB(0.85f, 0.82f, 0.75f)).get());

    root->AttachChild(FountainBowl({0.0f, -700.0f, 20.0f}).get());
    MeshParts basin;
    basin.Box({0.0f, -700.0f, 10.0f}, {60.0f, 60.0f, 20.0f});
    root->AttachChild(Plain(basin, "fountain_base", ColorRGB(0.6f, 0.6f, 0.6f)).get());

    // A glass pane in a frame: its picture has an alpha channel, so the
    // client draws it with the transparent objects.
    MeshParts frame;
    // The bars span z 0..10 and 180..190, the posts x 410..420 and 620..630; the pane fills the
    // opening 420..620 by 10..180.
    frame.Box({520.0f, -640.0f, 5.0f}, {220.0f, 20.0f, 10.0f});
    frame.Box({520.0f, -640.0f, 185.0f}, {220.0f, 20.0f, 10.0f});
    frame.Box({415.0f, -640.0f, 95.0f}, {10.0f, 20.0f, 180.0f});
    frame.Box({625.0f, -640.0f, 95.0f}, {10.0f, 20.0f, 180.0f});
    root->AttachChild(Plain(frame, "window_frame", ColorRGB(0.3f, 0.25f, 0.2f)).get());
    Canvas glassPicture(32, 32, Rgba{150, 200, 230, 110});
    glassPicture.Bevel(3, 1.2f, 0.8f);
    Tnx::RefPointer<Tnx::Image> glass = MakeImage("plaza_glass.tnf", Tnx::Image::IT_RGBA8888, glassPicture);
    MeshParts pane;
    // The pane is built twice with opposite windings, one face toward -y and one toward +y, so the
    // glass shows from both sides.
    pane.Quad({420.0f, -640.0f, 10.0f}, {620.0f, -640.0f, 10.0f}, {620.0f, -640.0f, 180.0f}, {420.0f, -640.0f, 180.0f},
              Vector2(0, 1), Vector2(1, 1), Vector2(1, 0), Vector2(0, 0));
    pane.Quad({620.0f, -640.0f, 10.0f}, {420.0f, -640.0f, 10.0f}, {420.0f, -640.0f, 180.0f}, {620.0f, -640.0f, 180.0f},
              Vector2(1, 1), Vector2(0, 1), Vector2(0, 0), Vector2(1, 0));
    root->AttachChild(Textured(pane, "window1", glass.get(), ColorRGB(1.0f, 1.0f, 1.0f)).get());

    // A hedge whose blending state keeps it among the opaque objects (its
    // name says so).
    MeshParts hedgeBox;
    hedgeBox.Box({-450.0f, -760.0f, 30.0f}, {300.0f, 60.0f, 60.0f}, 1.0f / 60.0f);
    Tnx::RefPointer<Tnx::TriMesh> hedgeMesh = Textured(hedgeBox, "polySurface1", hedge.get(), ColorRGB(1, 1, 1));
    auto* blend = new Tnx::AlphaState;
    blend->blendEnabled = true;
    hedgeMesh->SetRenderState(blend);
    root->AttachChild(hedgeMesh.get());

    // adNodes needs at least two entries; the posts stand 40 in front of the -y wall's inner face
    // at -1000, and the boards face +y into the square.
    root->AttachChild(
        AdBoard(info.adNodes[0].c_str(), {-300.0f, -960.0f, 0.0f},
                MakeImage("plaza_ad_1.tnf", Tnx::Image::IT_RGB888, AdPlaceholder({40, 60, 140}, {230, 200, 60})).get())
            .get());
    root->AttachChild(
        AdBoard(info.adNodes[1].c_str(), {300.0f, -960.0f, 0.0f},
                MakeImage("plaza_ad_2.tnf", Tnx::Image::IT_RGB888, AdPlaceholder({140, 40, 60}, {240, 240, 240})).get())
            .get());
    root->AttachChild(LampPost("lamp_1", {-560.0f, -250.0f, 0.0f}).get());
    root->AttachChild(LampPost("lamp_2", {560.0f, -250.0f, 0.0f}).get());

    // A failed save returns before either text file is written.
    if (!SaveScene(root.get(), folder, info.file))
        return false;

    std::vector<Vector2> octagon;
    for (int k = 0; k < 8; ++k) {
        // Eight vertices of radius 400 at 45-degree steps offset by 22.5 degrees, so the sides
        // face ±x and ±y; the first vertex (369.55, 153.07) is written as "370:153".
        const float a = 0.7853982f * static_cast<float>(k) + 0.3926991f;
        octagon.emplace_back(400.0f * std::cos(a), 400.0f * std::sin(a));
    }
    std::string slots;
    for (const std::string& node : info.adNodes)
        slots += node + ",468x60\n";
    // && short-circuits: if the walk path fails, ad_textures.txt is not written.
    return WriteText(folder + "\\" + info.walkPath, WalkPathText("plaza", 60, octagon)) &&
           WriteText(folder + "\\ad_textures.txt", slots);
}

bool WriteCity(const std::string& folder, const SceneInfo& info)
{
    Tnx::RefPointer<Tnx::Node> root = new Tnx::Node(16, 2);
    root->SetName("skycity");

    Tnx::RefPointer<Tnx::Image> asphalt =
        MakeImage("city_asphalt.tnf", Tnx::Image::IT_RGB888, Tiles(64, {70, 70, 78}, {200, 190, 90}, 64, 21));
    Tnx::RefPointer<Tnx::Image> concrete =
        MakeImage("city_concrete.tnf", Tnx::Image::IT_RGB888, Tiles(64, {150, 150, 160}, {110, 110, 120}, 32, 22));
    Tnx::RefPointer<Tnx::Image> facadeA =
        MakeImage("city_facade_a.tnf", Tnx::Image::IT_RGB888, Facade(64, {90, 110, 150}, {250, 230, 150}, 23));
    Tnx::RefPointer<Tnx::Image> facadeB =
        MakeImage("city_facade_b.tnf", Tnx::Image::IT_RGB888, Facade(64, {160, 120, 100}, {200, 230, 250}, 24));

    root->AttachChild(Ground("city_street", asphalt.get(), ColorRGB(1.0f, 1.0f, 1.0f)).get());
    root->AttachChild(Walls("city_walls", concrete.get(), ColorRGB(0.9f, 0.9f, 0.95f)).get());

    // A block of buildings around a crossroads; the streets stay open.
    MeshParts blockA;
    MeshParts blockB;
    int index = 0;
    // i and j take -1 and 1, giving four blocks centred at (±520, ±520); each 440 wide spans
    // 300..740 from the axes, leaving streets 600 wide along both.
    for (int j = -1; j <= 1; j += 2) {
        for (int i = -1; i <= 1; i += 2) {
            const float x = 520.0f * static_cast<float>(i);
            const float y = 520.0f * static_cast<float>(j);
            // Heights grow 180, 250, 320, 390 in loop order; even indexes, the blocks at x -520,
            // go into blockA and those at x +520 into blockB, so each pair shares one facade.
            const float height = 180.0f + 70.0f * static_cast<float>(index);
            MeshParts& parts = (index % 2 == 0) ? blockA : blockB;
            // At 1/110 each 440-wide face shows the facade four times across.
            parts.Box({x, y, height / 2.0f}, {440.0f, 440.0f, height}, 1.0f / 110.0f);
            ++index;
        }
    }
    root->AttachChild(Textured(blockA, "city_block_a", facadeA.get(), ColorRGB(1, 1, 1)).get());
    root->AttachChild(Textured(blockB, "city_block_b", facadeB.get(), ColorRGB(1, 1, 1)).get());

    // The 300-wide boards at x ±160 span -310..-10 and 10..310, so they do not overlap.
    root->AttachChild(
        AdBoard(info.adNodes[0].c_str(), {-160.0f, -960.0f, 0.0f},
                MakeImage("city_ad_1.tnf", Tnx::Image::IT_RGB888, AdPlaceholder({20, 120, 90}, {250, 250, 250})).get())
            .get());
    root->AttachChild(
        AdBoard(info.adNodes[1].c_str(), {160.0f, -960.0f, 0.0f},
                MakeImage("city_ad_2.tnf", Tnx::Image::IT_RGB888, AdPlaceholder({200, 120, 20}, {40, 40, 40})).get())
            .get());
    root->AttachChild(LampPost("city_lamp_1", {-150.0f, -150.0f, 0.0f}).get());
    root->AttachChild(LampPost("city_lamp_2", {150.0f, 150.0f, 0.0f}).get());

    if (!SaveScene(root.get(), folder, info.file))
        return false;

    // A loop around the crossroads, in the streets.
    const std::vector<Vector2> loop = {{-200.0f, -200.0f}, {200.0f, -200.0f}, {200.0f, 200.0f}, {-200.0f, 200.0f}};
    std::string slots;
    for (const std::string& node : info.adNodes)
        slots += node + ",468x60\n";
    return WriteText(folder + "\\" + info.walkPath, WalkPathText("skycity", 50, loop)) &&
           WriteText(folder + "\\ad_textures.txt", slots);
}

} // namespace

const std::vector<SceneInfo>& Scenes()
{
    // Built once on first call; each entry gives the subfolder, scene file, walk-path file and the
    // ad node names both writers read as adNodes[0] and [1].
    static const std::vector<SceneInfo> scenes = {
        {"plaza", "PLAZA.TNX", "PLAZA.SPN", {"ad_board_1", "ad_board_2"}},
        {"skycity", "SKYCITY.TNX", "SKYCITY.SPN", {"city_ad_left", "city_ad_right"}},
    };
    return scenes;
}

bool WriteScenes(const std::string& scenesFolder)
{
    for (const SceneInfo& scene : Scenes()) {
        const std::string folder = scenesFolder + "\\" + scene.folder;
        if (!platform::paths::CreateDirectory(folder))
            return false;
        // Any folder other than "plaza" goes to WriteCity; the loop stops at the first failure,
        // and scenes already written stay.
        const bool written = scene.folder == "plaza" ? WritePlaza(folder, scene) : WriteCity(folder, scene);
        if (!written)
            return false;
    }
    return true;
}

} // namespace korvanth::mkcontent
