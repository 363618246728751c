/*
 * Makes an avatar's dust: a procedurally drawn fleck texture, 32 alpha-blended particles that
 * carry it, and a controller. On each point-motion update the controller drifts, grows and
 * respawns the flecks around the avatar. The controller reads only the avatar's translation and
 * IsMoving. The destructor clears its avatar pointer, so a later update leaves the flecks as they
 * are.
 */
#include "client/scene/DustEffect.h"

#include "client/scene/Avatar.h"
#include "engine/core/Image.h"
#include "engine/core/Math.h"
#include "engine/effects/Texture.h"

#include <cmath>
#include <cstdint>
#include <memory>

namespace korvanth::client {

namespace {

// The flecks' colour around which the texels vary by up to 16.
constexpr float DUST_RED = 195.0f;
constexpr float DUST_GREEN = 147.0f;
constexpr float DUST_BLUE = 108.0f;
constexpr float DUST_VARIATION = 16.0f;
// The strongest alpha (the middle of a fleck).
constexpr float DUST_ALPHA = 64.0f;

// Where the flecks start and respawn: within this of the centre (x and y),
// this high above it, with a size from 2 to 10.
constexpr float SPREAD = 10.0f;
constexpr float LIFT = 3.5f;
constexpr float SMALLEST = 2.0f;
constexpr float SIZE_RANGE = 8.0f;
// The drift and growth per update, and the size at which a fleck respawns.
const Tnx::Vector3 DRIFT(0.01f, 0.01f, 0.03f);
constexpr float GROWTH = 1.007f;
constexpr float LARGEST = 15.0f;

// 32 x 32 texels, rows outermost, each a round fleck of radius 8 texels
// whose colour varies randomly: three draws per texel, red, green, blue.
Tnx::Image* MakeDustImage()
{
    const int size = DustEffect::TEXTURE_SIZE;
    // The buffer holds four bytes per texel (red, green, blue, alpha), and it is moved into the
    // Image at the end.
    auto pixels = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(4 * size * size));
    std::uint8_t* texel = pixels.get();
    // Both loops step by 2 from -32 up to 30, giving 32 rows of 32 texels.
    for (int a = -size; a < size; a += 2) {
        for (int i = -size; i < size; i += 2) {
            const float red = DUST_VARIATION * Tnx::Math::SymmetricRandom() + DUST_RED;
            const float green = DUST_VARIATION * Tnx::Math::SymmetricRandom() + DUST_GREEN;
            const float blue = DUST_VARIATION * Tnx::Math::SymmetricRandom() + DUST_BLUE;
            // Alpha is nonzero only where a*a + i*i < 256, which is radius 16 in loop units, or 8
            // texels. It falls from 64 at the centre to 0 at the rim. For example, a = 8 and i = 0
            // give q = 0.03125 and alpha = 64 * cos(pi/8), about 59.
            const float q = static_cast<float>(a * a + i * i) / 2048.0f;
            const float alpha = q < 0.125f ? DUST_ALPHA * std::cos(4.0f * Tnx::Math::PI * q) : 0.0f;
            *texel++ = static_cast<std::uint8_t>(red);
            *texel++ = static_cast<std::uint8_t>(green);
            *texel++ = static_cast<std::uint8_t>(blue);
            *texel++ = static_cast<std::uint8_t>(alpha);
        }
    }
    return new Tnx::Image(Tnx::Image::IT_RGBA8888, size, size, std::move(pixels), DustEffect::IMAGE_NAME);
}

} // namespace

// ---- DustParticles ------------------------------------------------------------

void DustParticles::Draw(Tnx::Renderer& renderer)
{
    Tnx::Particles::Draw(renderer);
    // The locations are already world positions, so the transform must be the identity again after
    // drawing.
    worldRotate = Tnx::Matrix3::IDENTITY;
    worldTranslate = Tnx::Vector3::ZERO;
}

// ---- DustSpriteController --------------------------------------------------------

DustSpriteController::DustSpriteController(Avatar* avatar) : m_avatar(avatar)
{
    SetName(DustEffect::CONTROLLER_NAME);
}

void DustSpriteController::UpdatePointMotion(float)
{
    if (!m_avatar)
        return;
    Tnx::Particles* particles = GetObject() ? GetObject()->CastTo<Tnx::Particles>() : nullptr;
    // The update needs both the location and the size arrays.
    if (!particles || !particles->GetVertices() || !particles->GetSizes())
        return;
    const Tnx::Vector3 at = m_avatar->localTranslate;
    const bool moving = m_avatar->IsMoving();
    Tnx::Vector3* locations = particles->GetVertices();
    float* sizes = particles->GetSizes();
    for (int i = 0; i < particles->ActiveInRange(); ++i) {
        locations[i] += DRIFT;
        // A fleck of size 0 respawns on every update, and 0 * 1.007 stays 0. Flecks spawned beside
        // a standing avatar therefore stay invisible until it walks.
        if (sizes[i] > LARGEST || sizes[i] == 0.0f) {
            const float x = at.x + SPREAD * Tnx::Math::SymmetricRandom();
            const float y = at.y + SPREAD * Tnx::Math::SymmetricRandom();
            locations[i] = Tnx::Vector3(x, y, at.z + LIFT);
            // A fleck starting at size 2 needs about ln(7.5)/ln(1.007), roughly 289 updates, to
            // pass 15. Over that time it rises about 8.7.
            sizes[i] = moving ? SIZE_RANGE * Tnx::Math::UnitRandom() + SMALLEST : 0.0f;
        }
        sizes[i] *= GROWTH;
    }
    // The bound is recomputed because every location moved.
    particles->ComputeModelBound();
}

// ---- DustEffect ------------------------------------------------------------------

DustEffect::~DustEffect()
{
    // The flecks may outlive the avatar in the scene graph, so the controller must stop pointing
    // at it.
    if (m_controller)
        m_controller->SetAvatar(nullptr);
    m_avatar = nullptr;
}

bool DustEffect::Create(Avatar* avatar)
{
    m_avatar = avatar;

    auto* texture = new Tnx::Texture;
    texture->image = MakeDustImage();
    // The texture is clamped at its edges and filtered linearly, with linear mipmaps.
    texture->uvMode = Tnx::Texture::WM_CLAMP_S_CLAMP_T;
    texture->filter = Tnx::Texture::FM_LINEAR;
    texture->mipmap = Tnx::Texture::MM_LINEAR;
    m_textures = new Tnx::TextureState;
    m_textures->Set(0, texture);
    m_blending = new Tnx::AlphaState;
    m_blending->blendEnabled = true;

    auto* locations = new Tnx::Vector3[FLECKS];
    auto* colors = new Tnx::ColorRGB[FLECKS];
    auto* sizes = new float[FLECKS];
    for (int i = 0; i < FLECKS; ++i) {
        const float x = SPREAD * Tnx::Math::SymmetricRandom();
        const float y = SPREAD * Tnx::Math::SymmetricRandom();
        // The first flecks lie around the scene origin in grey and reach the avatar only as they
        // respawn.
        locations[i] = Tnx::Vector3(x, y, LIFT);
        colors[i] = Tnx::ColorRGB(0.5f, 0.5f, 0.5f);
        sizes[i] = SIZE_RANGE * Tnx::Math::UnitRandom() + SMALLEST;
    }
    m_particles = new DustParticles(FLECKS, locations, nullptr, colors, sizes, true, false, false, false, false);
    m_particles->SetName(NODE_NAME);
    m_particles->SetRenderState(m_textures.get());
    m_particles->SetRenderState(m_blending.get());

    m_controller = new DustSpriteController(avatar);
    // The result of Create is the result of attaching the controller.
    return m_particles->AttachController(m_controller.get());
}

} // namespace korvanth::client
