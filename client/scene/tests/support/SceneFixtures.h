#pragma once
// The content the avatar, emotion, shadow and buddy-mesh tests stand on,
// made through the engine API alone: a small avatar "GUY" with two morph
// parts and its emotion files, the shadow's alpha picture, a ground model
// with a step and a wall, and scenes with walk paths. Plain functions, so
// that a content generator can take them over.
//
// The avatar faces its own -y axis and stands on its origin.

#include "engine/core/Image.h"
#include "engine/core/Node.h"
#include "engine/core/TriMesh.h"

#include <filesystem>
#include <string>
#include <vector>

namespace korvanth::client::test {

// ---- meshes ----------------------------------------------------------------

// An axis-aligned box between two corners: 8 corners, 12 triangles facing
// out, texture coordinates 0..1 over each side's corners.
Tnx::RefPointer<Tnx::TriMesh> MakeBox(const char* name, const Tnx::Vector3& low, const Tnx::Vector3& high);
// A flat grid of columns x rows vertices from corner, stepping along across
// and up; two triangles per cell, texture coordinates 0..1.
Tnx::RefPointer<Tnx::TriMesh> MakeGrid(const char* name, int columns, int rows, const Tnx::Vector3& corner,
                                       const Tnx::Vector3& across, const Tnx::Vector3& up);

// ---- the avatar "GUY" ---------------------------------------------------------

// Where its parts stand (avatar space).
struct GuyLayout {
    // The body: a box from the feet up.
    static constexpr float BODY_HALF_WIDTH = 4.0f;
    static constexpr float BODY_HEIGHT = 50.0f;
    // The mouth: a 3 x 3 grid on the face (the -y side); the brow: a 2 x 2
    // grid above it.
    static constexpr int MOUTH_SIDE = 3;
    static constexpr int BROW_SIDE = 2;
    static constexpr float FACE_Y = -4.5f;
    static constexpr float MOUTH_Z = 38.0f;
    static constexpr float BROW_Z = 45.0f;
};

// The avatar model: a node "GUY" with a light state of one light, holding
// the body "body" (a box with a MaterialState and a textured skin, image
// "guy_skin.tnf"), "morph_mouth" and "morph_brow". No vertex colours (a
// ghost's material must show).
Tnx::RefPointer<Tnx::Node> MakeGuy();
// An emotion: a node holding the parts named, each the avatar's part with
// every vertex moved by offset.
Tnx::RefPointer<Tnx::Node> MakeGuyEmotion(const std::vector<std::string>& parts, const Tnx::Vector3& offset);
// The vertices of a part of the avatar model, as MakeGuy makes them.
std::vector<Tnx::Vector3> GuyPartVertices(const std::string& part);

// The offsets the emotion files move their parts by.
inline const Tnx::Vector3 SMILE_OFFSET{0.0f, -1.0f, 2.0f};
inline const Tnx::Vector3 WAVE_OFFSET{0.5f, -0.5f, -1.0f};
inline const Tnx::Vector3 ODD_OFFSET{0.0f, 0.0f, 1.0f};

// The files of one avatar folder.
struct GuyFiles {
    std::filesystem::path folder; // <avatars>/GUY
    std::filesystem::path avatar; // 01_GUY.TNX
    std::filesystem::path smile; // GUY_SMILE.TNX: the mouth moved
    std::filesystem::path wave; // GUY_WAVE.TNX: mouth and brow moved
    std::filesystem::path odd; // GUY_ODD.TNX: a mouth of 4 vertices
    std::filesystem::path description; // desc.txt
};
// Writes the avatar folder "GUY" (or another name) below avatarsFolder:
// the avatar file, the three emotion files, the skin image and desc.txt
// (first line: the name). Throws std::runtime_error when a file cannot be
// written (as every fixture writer here does).
GuyFiles WriteGuy(const std::filesystem::path& avatarsFolder, const std::string& name = "GUY");

// Saves the objects as a scene file, the working folder at the file's folder
// meanwhile (named images are written beside it). False when saving fails.
bool SaveScene(const std::filesystem::path& file, const std::vector<Tnx::Object*>& objects);

// ---- the shadow's alpha picture ---------------------------------------------

// A width x height engine image file of the type, every pixel's byte 2 (the
// blue of RGB888 and RGBA8888) falling from 255 at the centre to 0 at the
// rim; the other bytes 0x11. A 16-bit type gets the same bytes, two per
// pixel.
void WriteShadowAlpha(const std::filesystem::path& file, int type, int width, int height);
// The byte 2 WriteShadowAlpha gives pixel (x, y).
std::uint8_t ShadowAlphaByte(int x, int y, int width, int height);

// ---- the ground model ---------------------------------------------------------

struct GroundLayout {
    // A 2,000 x 2,000 ground quad at z = 0 around the origin.
    static constexpr float GROUND_HALF = 1000.0f;
    // A step: x 100..200, y -100..100, its top at z = 20.
    static constexpr float STEP_LOW_X = 100.0f;
    static constexpr float STEP_HIGH_X = 200.0f;
    static constexpr float STEP_HALF_Y = 100.0f;
    static constexpr float STEP_TOP = 20.0f;
    // A wall: x -400..400, y -420..-400, z 0..100 (south of the origin).
    static constexpr float WALL_HALF_X = 400.0f;
    static constexpr float WALL_NORTH_Y = -400.0f;
    static constexpr float WALL_SOUTH_Y = -420.0f;
    static constexpr float WALL_TOP = 100.0f;
};

// The scene model: "ground", "step" and "wall" under one node, world
// updated.
Tnx::RefPointer<Tnx::Node> MakeGroundModel();

// ---- scenes and walk paths ------------------------------------------------------

// A scene file (a node holding the ground quad) and beside it a walk-path
// file "<name>.SPN" with the lines given after "<name>=<spacing>".
void WriteScene(const std::filesystem::path& scenesFolder, const std::string& name, float spacing,
                const std::vector<std::string>& segments);

} // namespace korvanth::client::test
