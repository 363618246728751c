#pragma once
// The soft shadow under an avatar: a low, black, textured dome (one quadratic
// Bezier rectangle) whose alpha comes from the picture "shadow_alpha.tnf" of
// the avatars folder. It hangs under the avatar node; the avatar's ground
// probe keeps it at ground height every frame, so that only the middle of
// the dome rises above the ground.
//
// The node is held counted here as well as by the avatar, so whichever lets
// go first, nothing dangles.

#include "engine/core/RefPointer.h"
#include "engine/geometry/BezierMesh.h"

#include <string>

namespace korvanth::client {

class ShadowSprite {
public:
    // The picture every avatar's shadow reads, in the avatars folder.
    static constexpr const char* ALPHA_FILE = "shadow_alpha.tnf";
    // The names of the shadow mesh and of the picture made for it.
    static constexpr const char* NODE_NAME = "shadow";
    static constexpr const char* IMAGE_NAME = "shadow.tnf";

    ShadowSprite() = default;
    ShadowSprite(const ShadowSprite&) = delete;
    ShadowSprite& operator=(const ShadowSprite&) = delete;

    // Builds the "shadow" mesh: the 3 x 3 control net for the height,
    // tessellated at level 4, blending on, the alpha picture as a texture in
    // unit 0, turned a quarter about x (the net's y becomes the avatar's up
    // axis), scale 5, 30 above the avatar's origin; world and states
    // updated. When the picture cannot be made (no file, an empty image or
    // one of 16-bit pixels) the mesh has no texture and stays force-culled:
    // a blending dome without its picture would be an opaque white blob.
    Tnx::BezierMesh* Build();

    // Null before Build.
    Tnx::BezierMesh* GetNode() const { return m_node.get(); }
    // False when the picture could not be made (the shadow stays hidden).
    bool HasTexture() const { return m_textured; }
    float GetHeight() const { return m_height; }

private:
    Tnx::RefPointer<Tnx::BezierMesh> m_node;
    float m_height = -5.0f;
    bool m_textured = false;
};

} // namespace korvanth::client
