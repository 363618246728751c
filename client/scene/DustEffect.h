#pragma once
// The dust an avatar's feet kick up: 32 camera-facing flecks with a small
// procedural texture, hanging in the scene's transparent objects (not under
// the avatar), moved by a controller that keeps respawning them around the
// walking avatar, where they drift up and grow until they pass size 15.
// Around a standing avatar they respawn at size 0, so none show.
//
// The flecks are created around the scene origin; they come to the avatar as
// they respawn.

#include "engine/core/Particles.h"
#include "engine/core/RefPointer.h"
#include "engine/effects/AlphaState.h"
#include "engine/effects/ParticleController.h"
#include "engine/effects/TextureState.h"

namespace korvanth::client {

class Avatar;

// The flecks. Their locations are world positions: after drawing, the world
// transform is the identity again. No type record of its own (it reports
// Particles'); never written to scene files.
class DustParticles : public Tnx::Particles {
public:
    using Tnx::Particles::Particles;
    // Particles::Draw, then the world rotation the identity and the world
    // translation zero.
    void Draw(Tnx::Renderer& renderer) override;
};

// Moves the flecks with their avatar (the system motion stays none). No
// type record of its own (it reports ParticleController's); never written
// to scene files.
class DustSpriteController : public Tnx::ParticleController {
public:
    explicit DustSpriteController(Avatar* avatar);

    // Every fleck drifts by (0.01, 0.01, 0.03); one of size 0 or above 15
    // respawns within 10 (x and y) of the avatar, 3.5 above it, of size 2 to
    // 10 while the avatar moves and 0 while it stands; then every fleck grows
    // by 0.7 %. The model bound follows. Nothing without an avatar.
    void UpdatePointMotion(float time) override;

    Avatar* GetAvatar() const { return m_avatar; }
    void SetAvatar(Avatar* avatar) { m_avatar = avatar; }

private:
    Avatar* m_avatar;
};

class DustEffect {
public:
    static constexpr int FLECKS = 32;
    static constexpr int TEXTURE_SIZE = 32;
    static constexpr const char* NODE_NAME = "flecks";
    static constexpr const char* CONTROLLER_NAME = "dust_sprite_controller";
    static constexpr const char* IMAGE_NAME = "dust.tnf";

    DustEffect() = default;
    DustEffect(const DustEffect&) = delete;
    DustEffect& operator=(const DustEffect&) = delete;
    // The controller stops following the avatar: the flecks may outlive it
    // in the scene graph.
    ~DustEffect();

    // Makes the dust texture, then the flecks (the random draws in that
    // order) with the texture and blending, and attaches the controller for
    // the avatar. The result is that of attaching the controller.
    bool Create(Avatar* avatar);

    // Null before Create.
    DustParticles* GetParticles() const { return m_particles.get(); }
    DustSpriteController* GetController() const { return m_controller.get(); }
    Avatar* GetAvatar() const { return m_avatar; }

private:
    Avatar* m_avatar = nullptr;
    Tnx::RefPointer<DustParticles> m_particles;
    Tnx::RefPointer<Tnx::TextureState> m_textures;
    Tnx::RefPointer<Tnx::AlphaState> m_blending;
    Tnx::RefPointer<DustSpriteController> m_controller;
};

} // namespace korvanth::client
