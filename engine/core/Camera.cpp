/*
 * Holds the camera's frustum, frame and culling math. A frustum change turns each side extent into
 * a pair of unit coefficients. A frame change combines those pairs with the axes to build the six
 * world frustum planes, so culling sees a new frustum only once the frame notification has run.
 * User planes follow the six in one array; the sphere test narrows the active-plane mask, while
 * the point test leaves it alone.
 */
#include "engine/core/Camera.h"

#include "engine/core/Math.h"
#include "engine/core/SceneStream.h"

#include <cmath>

namespace Tnx {

TNX_IMPLEMENT_TYPE(Camera, Object)

Camera::Camera()
{
    // Within the constructor these are Camera's own notifications; a derived
    // camera refreshes itself once it is built.
    OnFrustumChanged();
    OnViewportChanged();
    OnFrameChanged();
}

// ---- Notifications -------------------------------------------------------------

void Camera::OnResize(int, int) {}

// For extent s the side normal is (n·axis − s·D)/√(n² + s²), negated for right and top so each
// points inward. Example with near 1 and left −0.5: inv ≈ 0.894 and the coefficients are (0.894,
// 0.447); a point at depth 1 and offset x along the left axis is on the positive side only when x
// > −0.5.
void Camera::OnFrustumChanged()
{
    const float n2 = m_frustumNear * m_frustumNear;
    auto pair = [this, n2](float side, float coefficient[2], float sign) {
        const float inv = 1.0f / std::sqrt(n2 + side * side);
        coefficient[0] = sign * m_frustumNear * inv;
        coefficient[1] = -sign * side * inv;
    };
    pair(m_frustumLeft, m_coeffL, 1.0f);
    pair(m_frustumRight, m_coeffR, -1.0f);
    pair(m_frustumBottom, m_coeffB, 1.0f);
    pair(m_frustumTop, m_coeffT, -1.0f);
}

void Camera::OnViewportChanged() {}

// Side planes pass through the eye, since their constant is normal·location. The far plane faces
// −D with constant −(D·E + far) and the near plane faces D with D·E + near, so depth from the eye
// must lie between near and far.
void Camera::OnFrameChanged()
{
    const float dDotE = m_direction.Dot(m_location);
    auto side = [this](Plane& plane, const Vector3& axis, const float coefficient[2]) {
        plane.normal = axis * coefficient[0] + m_direction * coefficient[1];
        plane.constant = plane.normal.Dot(m_location);
    };
    side(m_planes[LEFT_PLANE], m_left, m_coeffL);
    side(m_planes[RIGHT_PLANE], m_left, m_coeffR);
    side(m_planes[BOTTOM_PLANE], m_up, m_coeffB);
    side(m_planes[TOP_PLANE], m_up, m_coeffT);
    m_planes[FAR_PLANE].normal = -m_direction;
    m_planes[FAR_PLANE].constant = -(dDotE + m_frustumFar);
    m_planes[NEAR_PLANE].normal = m_direction;
    m_planes[NEAR_PLANE].constant = dDotE + m_frustumNear;
}

void Camera::Refresh()
{
    OnFrustumChanged();
    OnViewportChanged();
    OnFrameChanged();
}

// ---- Frustum, viewport, frame --------------------------------------------------------

void Camera::SetFrustum(float nearValue, float farValue, float left, float right, float top, float bottom)
{
    m_frustumNear = nearValue;
    m_frustumFar = farValue;
    m_frustumLeft = left;
    m_frustumRight = right;
    m_frustumTop = top;
    m_frustumBottom = bottom;
    OnFrustumChanged();
}

void Camera::SetFrustumNear(float nearValue)
{
    m_frustumNear = nearValue;
    OnFrustumChanged();
}

void Camera::SetFrustumFar(float farValue)
{
    m_frustumFar = farValue;
    OnFrustumChanged();
}

void Camera::SetPerspective(float fovDegrees, float aspect, float nearValue, float farValue)
{
    // Example: fov 90, aspect 4/3 and near 1 give a half height of tan 45° = 1 and a half width of
    // 1.333.
    const float halfHeight = std::tan(Math::DEG_TO_RAD * fovDegrees * 0.5f) * nearValue;
    const float halfWidth = aspect * halfHeight;
    m_frustumNear = nearValue;
    m_frustumFar = farValue;
    m_frustumTop = halfHeight;
    m_frustumBottom = -halfHeight;
    m_frustumRight = halfWidth;
    m_frustumLeft = -halfWidth;
    OnFrustumChanged();
}

void Camera::GetFrustum(float& nearValue, float& farValue, float& left, float& right, float& top, float& bottom) const
{
    nearValue = m_frustumNear;
    farValue = m_frustumFar;
    left = m_frustumLeft;
    right = m_frustumRight;
    top = m_frustumTop;
    bottom = m_frustumBottom;
}

float Camera::GetFrustumHalfAngleCosSquared() const
{
    // The corner farthest from D uses the larger-magnitude extent on each axis; with the defaults
    // (near 1, extents ±0.5) the result is 1/1.5 ≈ 0.667.
    const float h = std::fabs(m_frustumRight) > std::fabs(m_frustumLeft) ? m_frustumRight : m_frustumLeft;
    const float v = std::fabs(m_frustumTop) > std::fabs(m_frustumBottom) ? m_frustumTop : m_frustumBottom;
    const float n2 = m_frustumNear * m_frustumNear;
    return n2 / (n2 + h * h + v * v);
}

void Camera::SetViewport(float left, float right, float top, float bottom)
{
    m_portLeft = left;
    m_portRight = right;
    m_portTop = top;
    m_portBottom = bottom;
    OnViewportChanged();
}

void Camera::GetViewport(float& left, float& right, float& top, float& bottom) const
{
    left = m_portLeft;
    right = m_portRight;
    top = m_portTop;
    bottom = m_portBottom;
}

void Camera::SetFrame(const Vector3& location, const Vector3& left, const Vector3& up, const Vector3& direction)
{
    m_location = location;
    m_left = left;
    m_up = up;
    m_direction = direction;
    OnFrameChanged();
}

void Camera::SetFrame(const Vector3& location, const Matrix3& axes)
{
    SetFrame(location, axes.GetColumn(0), axes.GetColumn(1), axes.GetColumn(2));
}

void Camera::SetLocation(const Vector3& location)
{
    m_location = location;
    OnFrameChanged();
}

void Camera::SetAxes(const Vector3& left, const Vector3& up, const Vector3& direction)
{
    m_left = left;
    m_up = up;
    m_direction = direction;
    OnFrameChanged();
}

void Camera::SetAxes(const Matrix3& axes)
{
    SetAxes(axes.GetColumn(0), axes.GetColumn(1), axes.GetColumn(2));
}

// ---- Culling -------------------------------------------------------------------

void Camera::AddCullingPlane(const Plane& plane)
{
    if (m_planeQuantity < MAX_PLANES) m_planes[m_planeQuantity++] = plane;
}

void Camera::RemoveCullingPlane()
{
    if (m_planeQuantity > FRUSTUM_PLANES) --m_planeQuantity;
}

bool Camera::IsCulled(const BoundingSphere& bound)
{
    // Runs from the last user plane down to plane 0; a clear bit means an ancestor found the bound
    // wholly inside that plane. A result of 2 culls, 1 clears the bit, and anything else keeps it.
    for (int i = m_planeQuantity - 1; i >= 0; --i) {
        const std::uint32_t bit = 1u << i;
        if ((m_planeState & bit) == 0) continue;
        const int side = bound.ClassifyAgainstPlane(m_planes[i]);
        if (side == 2) return true;
        if (side == 1) m_planeState &= ~bit;
    }
    return false;
}

bool Camera::IsCulled(int count, const Vector3* points, bool ignoreNearPlane) const
{
    for (int i = m_planeQuantity - 1; i >= 0; --i) {
        if (ignoreNearPlane && i == NEAR_PLANE) continue;
        bool allOutside = true;
        // With count zero no point is tested, so the first plane examined reports culled.
        for (int p = 0; p < count && allOutside; ++p) allOutside = m_planes[i].ClassifyPoint(points[p]) == 2;
        if (allOutside) return true;
    }
    return false;
}

bool Camera::ComputePickRay(int x, int y, int width, int height, Vector3& origin, Vector3& direction) const
{
    if (width <= 0 || height <= 0) return false;
    // Flipped into fractions: column 0 of a 640-wide window gives px = 639/640 ≈ 0.998, near the
    // right extent, which is the positive end along the left axis; row 0 gives py near 1, the top
    // extent.
    const float px = static_cast<float>(width - 1 - x) / static_cast<float>(width);
    if (px < m_portLeft || px > m_portRight) return false;
    const float py = static_cast<float>(height - 1 - y) / static_cast<float>(height);
    if (py < m_portBottom || py > m_portTop) return false;
    origin = m_location;
    direction = m_direction * m_frustumNear + m_left * ((1.0f - px) * m_frustumLeft + px * m_frustumRight) +
                m_up * ((1.0f - py) * m_frustumBottom + py * m_frustumTop);
    direction.Unitize(1e-6f);
    return true;
}

} // namespace Tnx
