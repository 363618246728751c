/*
 * Builds the avatar content: for each avatar in a fixed table, a model of flat-coloured boxes
 * whose colours all come from one generated strip picture, one small scene per emotion holding
 * only the mouth and brow grids bent by that emotion's FaceShape, and a description file, followed
 * by one shared shadow fall-off picture. The mouth and brow grids come from the same two functions
 * for the base model, where they get the neutral shape, and for every emotion. Each emotion part
 * therefore has the same name and vertex layout as the part it replaces. FaceShapeOf is also read
 * when the emoticon pictures are drawn, so a face bends the same way on the panel as on the
 * avatar.
 */
#include "tools/mkcontent/AvatarContent.h"

#include "engine/core/Image.h"
#include "platform/paths/Paths.h"
#include "tools/mkcontent/MeshBuilder.h"

#include <cmath>
#include <memory>

namespace korvanth::mkcontent {

using Tnx::ColorRGB;
using Tnx::Vector3;

namespace {

using Expression = FaceShape;

// All four values are zero. This is the base model's face and the face for any emotion name
// missing from the table.
const Expression Neutral{0.0f, 0.0f, 0.0f, 0.0f};

} // namespace

FaceShape FaceShapeOf(const std::string& emotion)
{
    // The fields are in the order curve, open, raise, tilt. The names must match EmotionNames
    // exactly, because a name missing here falls back to Neutral without any error.
    static const std::vector<std::pair<std::string, Expression>> table = {
        {"smile", {1.0f, 0.0f, 0.5f, 0.0f}},          {"thefinger", {-0.3f, 0.0f, -0.5f, -1.5f}},
        {"thumbsup", {0.8f, 0.2f, 0.8f, 0.0f}},       {"tongue", {0.2f, 1.0f, 0.3f, 0.0f}},
        {"wink", {0.6f, 0.0f, 0.2f, 0.8f}},           {"embarrassed", {0.3f, 0.0f, 1.0f, 1.0f}},
        {"opensmile", {1.0f, 1.2f, 1.0f, 0.0f}},      {"puppy", {-0.5f, 0.2f, 1.5f, 1.5f}},
        {"sad", {-1.0f, 0.0f, 0.5f, 1.5f}},           {"shocked", {0.0f, 2.0f, 2.5f, 0.0f}},
        {"angry", {-0.8f, 0.3f, -1.0f, -2.0f}},       {"confused", {0.0f, 0.3f, 0.8f, -0.8f}},
        {"crying", {-1.2f, 0.8f, 1.0f, 2.0f}},        {"devilish", {1.0f, 0.3f, -0.5f, -2.0f}},
        {"disappointed", {-0.6f, 0.0f, -0.3f, 0.5f}},
    };
    // A linear, case-sensitive search, so "Smile" gets the neutral face.
    for (const auto& [name, expression] : table) {
        if (name == emotion)
            return expression;
    }
    return Neutral;
}

namespace {

constexpr float FaceY = -8.6f; // just in front of the head's front face

// The mouth: 5 x 2 vertices, lower lip then upper lip.
Tnx::RefPointer<Tnx::TriMesh> Mouth(const Expression& e)
{
    // Column i runs across the face and row j picks the lip; the callback returns each vertex's
    // position.
    return MakeGrid("morph_mouth", 5, 2, [&e](int i, int j) {
        // The columns sit at x -5, -2.5, 0, 2.5 and 5, so t runs from -1 at one corner to 1 at the
        // other.
        const float x = -5.0f + 2.5f * static_cast<float>(i);
        const float t = x / 5.0f;
        // The lip line rises by curve * 3 at the corners and not at all in the middle. For smile
        // (curve 1), the corners sit at z 68 and the middle at 65.
        const float centre = 65.0f + e.curve * t * t * 3.0f;
        // Half the gap between the lips, widest in the middle. For opensmile (open 1.2) it is 2.8
        // in the middle and 1.9 at the corners; with open 0 it is 1 everywhere, so the lips never
        // meet.
        const float half = 1.0f + e.open * 1.5f * (1.0f - 0.5f * t * t);
        return Vector3(x, FaceY, j == 0 ? centre - half : centre + half);
    });
}

// The brows: 6 x 2 vertices across the forehead.
Tnx::RefPointer<Tnx::TriMesh> Brow(const Expression& e)
{
    // Six columns sit at x -7, -4.2, -1.4, 1.4, 4.2 and 7. Row 1 lies 1.5 above row 0 and gives
    // the brow its thickness.
    return MakeGrid("morph_brow", 6, 2, [&e](int i, int j) {
        const float x = -7.0f + 2.8f * static_cast<float>(i);
        const float inner = 1.0f - std::fabs(x) / 7.0f; // 1 at the middle, 0 at the ends
        // Tilt lowers the end columns by half its value and raises the two middle columns (inner
        // 0.8) by 0.3 of it. For sad (raise 0.5, tilt 1.5), the ends sit at 74.25 and the middle
        // columns at 75.45.
        const float z = 74.5f + e.raise + e.tilt * (inner - 0.5f);
        return Vector3(x, FaceY, j == 0 ? z : z + 1.5f);
    });
}

// Lowers ASCII letters only; every other byte passes through unchanged.
std::string LowerCase(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The avatar's colours live in one picture, a row of flat cells, one per
// part; every vertex of a part sits on its cell's centre. (The client turns
// an avatar's materials grey when it adjusts their lighting, so the colour
// cannot live in the materials.)
enum Cell { SkinCell, ShirtCell, TrousersCell, HairCell, EyesCell, MouthCell, BrowCell, ShoesCell, CellCount };
// Each cell is 16 x 16 pixels, so the whole strip is 128 x 16.
constexpr int CellSize = 16;

const Rgba EyesColour{20, 20, 30, 255};
const Rgba MouthColour{150, 30, 35, 255};
const Rgba ShoesColour{35, 30, 28, 255};

// Cell k of 8 maps to u = (k + 0.5) / 8, for example 0.0625 for SkinCell, with v always 0.5. That
// point is eight pixels from every neighbouring cell.
Tnx::Vector2 CellCentre(Cell cell)
{
    return Tnx::Vector2((static_cast<float>(cell) + 0.5f) / static_cast<float>(CellCount), 0.5f);
}

// "<name>skin.tnf": picture names are shared by every scene and avatar, so
// each avatar's is its own.
Tnx::RefPointer<Tnx::Texture> SkinTexture(const AvatarInfo& avatar)
{
    // The colours are listed in Cell order, because the cell index picks both this colour and the
    // texture coordinate. The brows use the hair colour darkened to 0.8.
    const Rgba colours[CellCount] = {avatar.skin, avatar.shirt, avatar.trousers,          avatar.hair,
                                     EyesColour,  MouthColour,  Shade(avatar.hair, 0.8f), ShoesColour};
    // FillRect blends by alpha, and every colour here is opaque, so each cell gets exactly its
    // colour.
    Canvas canvas(CellSize * CellCount, CellSize);
    for (int cell = 0; cell < CellCount; ++cell)
        canvas.FillRect(cell * CellSize, 0, CellSize, CellSize, colours[cell]);
    // The file name uses the lowered avatar name, for example "aguyskin.tnf" for AGUY.
    Tnx::RefPointer<Tnx::Image> image =
        MakeImage((LowerCase(avatar.name) + "skin.tnf").c_str(), Tnx::Image::IT_RGB888, canvas);
    return MakeTexture(image.get(), false);
}

// A part lit by a grey material (its colour comes from the picture).
void AddPart(Tnx::Node& root, Tnx::TriMesh& mesh, Cell cell)
{
    // Every vertex gets the same coordinate, so the part shows one flat colour from its cell.
    PaintFlat(mesh, CellCentre(cell));
    AttachMaterial(mesh, ColorRGB(0.8f, 0.8f, 0.8f), ColorRGB(0.6f, 0.6f, 0.6f));
    root.AttachChild(&mesh);
}

// Builds all boxes added to parts into one mesh with this name, then attaches it as above.
void AddPart(Tnx::Node& root, MeshParts& parts, const char* name, Cell cell)
{
    AddPart(root, *parts.Build(name), cell);
}

Tnx::RefPointer<Tnx::Node> AvatarModel(const AvatarInfo& avatar)
{
    Tnx::RefPointer<Tnx::Node> root = new Tnx::Node(9, 2);
    root->SetName(avatar.name.c_str());
    // The strip picture is attached once, at the root; the parts carry only grey materials and
    // coordinates into it.
    AttachTexture(*root, SkinTexture(avatar).get());
    // The build factor scales only the sideways positions and widths of legs, shoes, torso, arms
    // and hands. Head, hair, eyes, mouth and brows stay fixed, so the face grids fit the head for
    // any build.
    const float w = avatar.build;

    MeshParts legs;
    legs.Box({-5.0f * w, 0.0f, 19.5f}, {8.0f * w, 8.0f, 31.0f});
    legs.Box({5.0f * w, 0.0f, 19.5f}, {8.0f * w, 8.0f, 31.0f});
    AddPart(*root, legs, "legs", TrousersCell);

    MeshParts shoes;
    shoes.Box({-5.0f * w, -1.0f, 2.0f}, {9.0f * w, 11.0f, 4.0f});
    shoes.Box({5.0f * w, -1.0f, 2.0f}, {9.0f * w, 11.0f, 4.0f});
    AddPart(*root, shoes, "shoes", ShoesCell);

    MeshParts body;
    body.Box({0.0f, 0.0f, 48.0f}, {24.0f * w, 14.0f, 26.0f});
    body.Box({-15.0f * w, 0.0f, 48.0f}, {6.0f, 6.0f, 24.0f});
    body.Box({15.0f * w, 0.0f, 48.0f}, {6.0f, 6.0f, 24.0f});
    AddPart(*root, body, "body", ShirtCell);

    // Head, neck and hands.
    MeshParts skin;
    // Head, neck and both hands share one mesh because they all use the skin cell.
    skin.Box({0.0f, 0.0f, 70.0f}, {16.0f, 16.0f, 18.0f});
    skin.Box({0.0f, 0.0f, 62.5f}, {7.0f, 7.0f, 3.0f});
    skin.Box({-15.0f * w, 0.0f, 33.5f}, {5.0f, 5.0f, 5.0f});
    skin.Box({15.0f * w, 0.0f, 33.5f}, {5.0f, 5.0f, 5.0f});
    AddPart(*root, skin, "skin", SkinCell);

    MeshParts hair;
    hair.Box({0.0f, 1.0f, 80.0f}, {17.0f, 17.0f, 4.0f});
    hair.Box({0.0f, 8.0f, 73.0f}, {17.0f, 2.0f, 12.0f});
    AddPart(*root, hair, "hair", HairCell);

    MeshParts eyes;
    eyes.Box({-3.5f, -8.3f, 71.0f}, {2.5f, 1.0f, 2.5f});
    eyes.Box({3.5f, -8.3f, 71.0f}, {2.5f, 1.0f, 2.5f});
    AddPart(*root, eyes, "eyes", EyesCell);

    // These are the face grids in their neutral shape; each emotion file holds the same two grids
    // under the same names.
    AddPart(*root, *Mouth(Neutral), MouthCell);
    AddPart(*root, *Brow(Neutral), BrowCell);
    return root;
}

Tnx::RefPointer<Tnx::Node> EmotionModel(const AvatarInfo& avatar, const std::string& emotion)
{
    Tnx::RefPointer<Tnx::Node> root = new Tnx::Node(2, 1);
    // The node is named <name>_<emotion>, with the emotion exactly as passed in.
    root->SetName((avatar.name + "_" + emotion).c_str());
    const Expression e = FaceShapeOf(emotion);
    // The node holds only the two grids; no texture or material is attached here.
    root->AttachChild(Mouth(e).get());
    root->AttachChild(Brow(e).get());
    return root;
}

// Raises ASCII letters only; it builds file names such as AGUY_SMILE.TNX.
std::string UpperCase(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// The shadow's fall-off: RGB888, the blue byte falling from the middle.
bool WriteShadowAlpha(const std::string& folder)
{
    // At 64 pixels, dx and dy below run over pixel centres from -0.984 to 0.984.
    const int size = 64;
    auto pixels = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(size * size * 3));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - size / 2.0f) / (size / 2.0f);
            const float dy = (static_cast<float>(y) + 0.5f - size / 2.0f) / (size / 2.0f);
            const float d = std::sqrt(dx * dx + dy * dy);
            // The fall-off is squared inside the unit circle and zero outside it. The centre
            // pixels get about 0.956 (244) and the corners get 0.
            const float fall = d >= 1.0f ? 0.0f : (1.0f - d) * (1.0f - d);
            const std::size_t i = static_cast<std::size_t>((y * size + x) * 3);
            // Red and green stay zero; only the blue byte carries the fall-off.
            pixels[i] = 0;
            pixels[i + 1] = 0;
            pixels[i + 2] = static_cast<std::uint8_t>(std::lround(255.0f * fall));
        }
    }
    Tnx::RefPointer<Tnx::Image> image(
        new Tnx::Image(Tnx::Image::IT_RGB888, size, size, std::move(pixels), "shadow_alpha.tnf"));
    return image->SaveFile((folder + "\\shadow_alpha.tnf").c_str());
}

} // namespace

// The fields are name, description, the skin, shirt, trousers and hair colours, then build.
const std::vector<AvatarInfo>& Avatars()
{
    // clang-format off
    static const std::vector<AvatarInfo> avatars = {
        {"AGUY", "70s Guy", {225, 180, 140, 255}, {200, 120, 40, 255}, {90, 60, 40, 255}, {60, 35, 20, 255}, 1.0f},
        {"BALLER", "Basketballer", {150, 100, 70, 255}, {240, 130, 30, 255}, {230, 230, 230, 255}, {20, 20, 20, 255}, 1.1f},
        {"BREAKER", "Breaker", {200, 160, 120, 255}, {40, 90, 200, 255}, {50, 50, 60, 255}, {200, 30, 40, 255}, 0.95f},
        {"DIABLO", "Diablo", {200, 50, 40, 255}, {40, 20, 20, 255}, {30, 10, 10, 255}, {10, 10, 10, 255}, 1.05f},
    };
    // clang-format on
    return avatars;
}

// There are fifteen names, the same number as the emoticon pictures drawn. Each name also needs an
// entry in FaceShapeOf's table to get a non-neutral shape.
const std::vector<std::string>& EmotionNames()
{
    static const std::vector<std::string> names = {
        "smile", "thefinger", "thumbsup", "tongue",   "wink",   "embarrassed", "opensmile",    "puppy",
        "sad",   "shocked",   "angry",    "confused", "crying", "devilish",    "disappointed",
    };
    return names;
}

// For each avatar, writes the folder, the model, the emotion files and desc.txt, in that order.
// The first failure returns false and leaves whatever was already written; the shadow picture
// comes once, after all avatars.
bool WriteAvatars(const std::string& avatarsFolder)
{
    for (const AvatarInfo& avatar : Avatars()) {
        const std::string folder = avatarsFolder + "\\" + avatar.name;
        if (!platform::paths::CreateDirectory(folder))
            return false;
        Tnx::RefPointer<Tnx::Node> model = AvatarModel(avatar);
        if (!SaveScene(model.get(), folder, "01_" + avatar.name + ".TNX"))
            return false;
        for (const std::string& emotion : EmotionNames()) {
            Tnx::RefPointer<Tnx::Node> shape = EmotionModel(avatar, emotion);
            if (!SaveScene(shape.get(), folder, avatar.name + "_" + UpperCase(emotion) + ".TNX"))
                return false;
        }
        if (!platform::paths::WriteFileAtomic(folder + "\\desc.txt", avatar.description + "\n"))
            return false;
    }
    return WriteShadowAlpha(avatarsFolder);
}

// The draw order matters. Later rectangles blend over earlier ones, so the hair band on rows 2 and
// 3 covers the head's top row.
Canvas AvatarPicture(const AvatarInfo* avatar, bool highlighted)
{
    // A null avatar draws the same figure in greys.
    const Rgba skin = avatar ? avatar->skin : Rgba{190, 190, 190, 255};
    const Rgba shirt = avatar ? avatar->shirt : Rgba{150, 150, 150, 255};
    const Rgba trousers = avatar ? avatar->trousers : Rgba{110, 110, 110, 255};
    const Rgba hair = avatar ? avatar->hair : Rgba{90, 90, 90, 255};
    Canvas canvas(32, 32);
    canvas.VerticalGradient(highlighted ? Rgba{255, 250, 210, 255} : Rgba{235, 235, 240, 255},
                            highlighted ? Rgba{250, 220, 140, 255} : Rgba{200, 205, 215, 255});
    canvas.FillRect(12, 19, 3, 10, trousers);
    canvas.FillRect(17, 19, 3, 10, trousers);
    canvas.FillRect(10, 11, 12, 9, shirt);
    canvas.FillRect(7, 11, 3, 8, shirt);
    canvas.FillRect(22, 11, 3, 8, shirt);
    canvas.FillRect(12, 3, 8, 8, skin);
    canvas.FillRect(12, 2, 8, 2, hair);
    // A highlighted picture gets a brighter top-left edge (1.2 instead of 1.1); the bottom-right
    // edge darkens to 0.7 either way.
    canvas.Bevel(1, highlighted ? 1.2f : 1.1f, 0.7f);
    return canvas;
}

} // namespace korvanth::mkcontent
