#pragma once
// The viewer: frustum (camera space), viewport (fractions of the render
// target), frame (location and left, up, direction axes) and the planes the
// scene is culled against. Planes 0-5 are the frustum's (left, right, bottom,
// top, far, near), 6-31 user planes; the inside of a plane is its positive
// side, and bit i of the active-plane mask belongs to plane i.
//
// Every setter goes through a virtual notification so a device camera sees
// each change. Only a frame change (or Refresh) rebuilds the frustum planes:
// after a frustum change the coefficients are new, but the world planes keep
// the previous frustum until then.

#include "engine/core/BoundingSphere.h"
#include "engine/core/FieldList.h"
#include "engine/core/Matrix3.h"
#include "engine/core/Object.h"
#include "engine/core/Plane.h"
#include "engine/core/Vector3.h"

#include <cstdint>

namespace Tnx {

class Camera : public Streamed<Camera, Object> {
    TNX_DECLARE_TYPE
public:
    static constexpr int MAX_PLANES = 32;
    static constexpr int FRUSTUM_PLANES = 6;
    enum PlaneIndex { LEFT_PLANE, RIGHT_PLANE, BOTTOM_PLANE, TOP_PLANE, FAR_PLANE, NEAR_PLANE };

    Camera();

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        for (auto* value : {&s.m_frustumNear, &s.m_frustumFar, &s.m_frustumLeft, &s.m_frustumRight, &s.m_frustumTop,
                            &s.m_frustumBottom}) {
            v.Field(nullptr, *value);
        }
        v.Show("frustum =", [&s] {
            return FormatText("n: %f, f:%f, l:%f, r:%f, t:%f, b:%f", s.m_frustumNear, s.m_frustumFar, s.m_frustumLeft,
                              s.m_frustumRight, s.m_frustumTop, s.m_frustumBottom);
        });
        for (auto* value : {&s.m_portLeft, &s.m_portRight, &s.m_portTop, &s.m_portBottom}) v.Field(nullptr, *value);
        v.Show("viewport =", [&s] {
            return FormatText("l: %f, r:%f, t:%f, b:%f", s.m_portLeft, s.m_portRight, s.m_portTop, s.m_portBottom);
        });
        v.Field("location =", s.m_location);
        v.Field("left vec =", s.m_left);
        v.Field("up vec =", s.m_up);
        v.Field("direction vec =", s.m_direction);
        // The array holds 32 planes and the first six are the frustum's.
        v.Field(nullptr, s.m_planeQuantity);
        v.Check(
            [&s] { return s.m_planeQuantity >= FRUSTUM_PLANES && s.m_planeQuantity <= MAX_PLANES; },
            [&s] { return "a camera has " + std::to_string(s.m_planeQuantity) + " culling planes (6 to 32 allowed)"; });
        for (int i = 0; i < s.m_planeQuantity && i < MAX_PLANES; ++i) v.Field(nullptr, s.m_planes[i]);
    }

    // Notifications; the base class recomputes its side-plane coefficients
    // (frustum) and world planes (frame).
    virtual void OnResize(int width, int height);
    virtual void OnFrustumChanged();
    virtual void OnViewportChanged();
    virtual void OnFrameChanged();

    void SetFrustum(float nearValue, float farValue, float left, float right, float top, float bottom);
    void SetFrustumNear(float nearValue);
    void SetFrustumFar(float farValue);
    // Vertical field of view in degrees.
    void SetPerspective(float fovDegrees, float aspect, float nearValue, float farValue);
    void GetFrustum(float& nearValue, float& farValue, float& left, float& right, float& top, float& bottom) const;
    float GetFrustumNear() const { return m_frustumNear; }
    float GetFrustumFar() const { return m_frustumFar; }
    float GetFrustumLeft() const { return m_frustumLeft; }
    float GetFrustumRight() const { return m_frustumRight; }
    float GetFrustumTop() const { return m_frustumTop; }
    float GetFrustumBottom() const { return m_frustumBottom; }
    // Squared cosine of the half-angle of the cone around D enclosing the
    // frustum.
    float GetFrustumHalfAngleCosSquared() const;

    void SetViewport(float left, float right, float top, float bottom);
    void GetViewport(float& left, float& right, float& top, float& bottom) const;

    void SetFrame(const Vector3& location, const Vector3& left, const Vector3& up, const Vector3& direction);
    // Axes are the matrix's columns 0, 1, 2 (left, up, direction).
    void SetFrame(const Vector3& location, const Matrix3& axes);
    void SetLocation(const Vector3& location);
    void SetAxes(const Vector3& left, const Vector3& up, const Vector3& direction);
    void SetAxes(const Matrix3& axes);
    const Vector3& GetLocation() const { return m_location; }
    const Vector3& GetLeft() const { return m_left; }
    const Vector3& GetUp() const { return m_up; }
    const Vector3& GetDirection() const { return m_direction; }

    // The three notifications, frustum, viewport, frame.
    void Refresh();

    // User planes (world space). Add beyond 32 and Remove at 6 are ignored;
    // Add leaves the mask as it is.
    void AddCullingPlane(const Plane& plane);
    void RemoveCullingPlane();
    int GetPlaneQuantity() const { return m_planeQuantity; }
    const Plane& GetPlane(int index) const { return m_planes[index]; }

    std::uint32_t GetPlaneState() const { return m_planeState; }
    void SetPlaneState(std::uint32_t state) { m_planeState = state; }

    // True when the bound lies wholly outside an active plane. Planes the
    // bound lies wholly inside are switched off in the mask for the subtree
    // below; the caller saves and restores the mask around the subtree.
    bool IsCulled(const BoundingSphere& bound);
    // True when every point lies outside one plane (the near plane skipped
    // on request); the mask is neither read nor written.
    bool IsCulled(int count, const Vector3* points, bool ignoreNearPlane) const;

    // The world ray through window pixel (x, y) (y growing downward) of a
    // width x height window; false outside the viewport or for an empty
    // window.
    bool ComputePickRay(int x, int y, int width, int height, Vector3& origin, Vector3& direction) const;

protected:
    float m_frustumNear = 1.0f;
    float m_frustumFar = 2.0f;
    float m_frustumLeft = -0.5f;
    float m_frustumRight = 0.5f;
    float m_frustumTop = 0.5f;
    float m_frustumBottom = -0.5f;
    float m_portLeft = 0.0f;
    float m_portRight = 1.0f;
    float m_portTop = 1.0f;
    float m_portBottom = 0.0f;
    Vector3 m_location = Vector3::ZERO;
    Vector3 m_left = Vector3::UNIT_X;
    Vector3 m_up = Vector3::UNIT_Y;
    Vector3 m_direction = Vector3::UNIT_Z;

    // Side-plane coefficient pairs (along the side axis, along D).
    float m_coeffL[2] = {0.0f, 0.0f};
    float m_coeffR[2] = {0.0f, 0.0f};
    float m_coeffB[2] = {0.0f, 0.0f};
    float m_coeffT[2] = {0.0f, 0.0f};

    std::uint32_t m_planeState = 0xFFFFFFFFu;
    int m_planeQuantity = FRUSTUM_PLANES;
    Plane m_planes[MAX_PLANES];
};

} // namespace Tnx
