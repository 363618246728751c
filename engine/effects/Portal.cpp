/*
 * Draws what shows through a portal. The thread's portal pass counts region draws against a fixed
 * budget. An open, visible portal with an adjacent region adds one culling plane per edge through
 * the eye, draws that region, then removes exactly the planes it added.
 */
#include "engine/effects/Portal.h"

#include "engine/core/Camera.h"
#include "engine/core/Plane.h"
#include "engine/core/Renderer.h"
#include "engine/effects/ConvexRegion.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(Portal, Object)

// ---- Portal passes ---------------------------------------------------------------

namespace {

struct PassRecord {
    int depth = 0;
    int regionDraws = 0;
};

thread_local PassRecord t_pass;

} // namespace

PortalPass::PortalPass()
{
    // Only the outermost pass on a thread clears the budget; nested passes share it.
    if (t_pass.depth++ == 0) t_pass.regionDraws = 0;
}

PortalPass::~PortalPass() { --t_pass.depth; }

// With MAX_REGION_DRAWS 1024, the 1025th call within one pass returns false.
bool PortalPass::TakeRegionDraw()
{
    if (t_pass.regionDraws >= MAX_REGION_DRAWS) return false;
    ++t_pass.regionDraws;
    return true;
}

// ---- Portal ------------------------------------------------------------------------

Portal::Portal() = default;

Portal::Portal(std::vector<Vector3> modelVertices, ConvexRegion* adjacentRegion, bool open)
    : m_modelVertices(std::move(modelVertices)), m_worldVertices(m_modelVertices.size(), Vector3::ZERO),
      m_adjacentRegion(adjacentRegion), m_open(open)
{
}

Portal::~Portal() = default;

int Portal::GetMemorySize() const
{
    return Streamed::GetMemorySize() + static_cast<int>(2 * m_modelVertices.size() * sizeof(Vector3));
}

void Portal::UpdateWorldVertices(const Matrix3& rotate, const Vector3& translate, float scale)
{
    for (std::size_t i = 0; i < m_modelVertices.size(); ++i) {
        m_worldVertices[i] = (rotate * m_modelVertices[i]) * scale + translate;
    }
}

namespace {

// Takes the planes a portal added off the camera again, however its draw
// ends; the camera is held, whatever the draw does to the renderer.
class PlaneRestore {
public:
    // The plane count at construction is the level the destructor restores; it removes only planes
    // beyond it.
    explicit PlaneRestore(Camera& camera) : m_camera(&camera), m_quantity(camera.GetPlaneQuantity()) {}
    ~PlaneRestore()
    {
        for (int extra = m_camera->GetPlaneQuantity() - m_quantity; extra > 0; --extra) {
            m_camera->RemoveCullingPlane();
        }
    }
    PlaneRestore(const PlaneRestore&) = delete;
    PlaneRestore& operator=(const PlaneRestore&) = delete;

private:
    RefPointer<Camera> m_camera;
    int m_quantity;
};

} // namespace

void Portal::Draw(Renderer& renderer)
{
    if (!m_open || !m_adjacentRegion) return;
    Camera* camera = renderer.GetCamera();
    if (!camera) return;
    const int n = GetVertexQuantity();
    if (n < 3) return; // no area: nothing shows through it
    // The culling test comes before the pass starts, so a portal out of view takes nothing from
    // the budget.
    if (camera->IsCulled(n, m_worldVertices.data(), true)) return;

    PortalPass pass;
    if (!PortalPass::TakeRegionDraw()) return;
    // The positive side of each edge plane faces into the opening.
    PlaneRestore restore(*camera);
    const Vector3 eye = camera->GetLocation();
    for (int i = 0; i < n; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // Edge i joins vertex i to the one before it, wrapping vertex 0 to vertex n - 1.
        const auto before = static_cast<std::size_t>(i > 0 ? i - 1 : n - 1);
        camera->AddCullingPlane(Plane(eye, m_worldVertices[at], m_worldVertices[before]));
    }
    // The restorer is destroyed before the pass, so the planes go before the pass depth drops.
    m_adjacentRegion->Draw(renderer);
}

} // namespace Tnx
