// Kept free of the renderer's device code (only the device interface and the
// matrix helpers), so the scene loader's fuzz build can take this unit alone.

#include "DxRenderer/DxCamera.h"

#include "DxRenderer/DxException.h"
#include "platform/d3dx8/D3DX8.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(DxCamera, Camera)

namespace {

constexpr const char* UNIT = "TnxDxCamera";
#define DX_CHECK(callName, expression) TNX_DX_CHECK(UNIT, callName, expression)

// Truncated toward zero; out-of-range products (and NaN) are brought to the
// ends of the device's range first.
DWORD Pixels(float value)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= 4294967295.0f)
        return 0xFFFFFFFFu;
    return static_cast<DWORD>(value);
}

} // namespace

DxCamera::DxCamera() = default;

DxCamera::DxCamera(IDirect3DDevice8* device, float width, float height)
    : m_width(width), m_height(height), m_device(ComPointer<IDirect3DDevice8>::Share(device))
{
    OnFrustumChanged();
    OnViewportChanged();
    OnFrameChanged();
}

DxCamera::~DxCamera() = default;

void DxCamera::OnResize(int width, int height)
{
    Camera::OnResize(width, height);
    m_width = static_cast<float>(width);
    m_height = static_cast<float>(height);
}

void DxCamera::OnFrustumChanged()
{
    Camera::OnFrustumChanged();
    if (!m_device)
        return;
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveOffCenterRH(&projection, m_frustumLeft, m_frustumRight, m_frustumBottom, m_frustumTop,
                                     m_frustumNear, m_frustumFar);
    for (int column = 0; column < 4; ++column)
        projection.m[2][column] = -projection.m[2][column];
    DX_CHECK("SetTransform", m_device->SetTransform(D3DTS_PROJECTION, &projection));
}

void DxCamera::OnViewportChanged()
{
    Camera::OnViewportChanged();
    if (!m_device)
        return;
    // Y comes from the bottom fraction.
    D3DVIEWPORT8 viewport{};
    viewport.X = Pixels(m_portLeft * m_width);
    viewport.Y = Pixels(m_portBottom * m_height);
    viewport.Width = Pixels((m_portRight - m_portLeft) * m_width);
    viewport.Height = Pixels((m_portTop - m_portBottom) * m_height);
    viewport.MinZ = 0.0f;
    viewport.MaxZ = 1.0f;
    DX_CHECK("SetViewport", m_device->SetViewport(&viewport));
}

void DxCamera::OnFrameChanged()
{
    Camera::OnFrameChanged();
    if (!m_device)
        return;
    const D3DXVECTOR3 eye(m_location.x, m_location.y, m_location.z);
    const D3DXVECTOR3 at(m_location.x + m_direction.x, m_location.y + m_direction.y, m_location.z + m_direction.z);
    const D3DXVECTOR3 up(m_up.x, m_up.y, m_up.z);
    D3DXMATRIX view;
    D3DXMatrixLookAtRH(&view, &eye, &at, &up);
    for (int row = 0; row < 4; ++row)
        view.m[row][2] = -view.m[row][2];
    DX_CHECK("SetTransform", m_device->SetTransform(D3DTS_VIEW, &view));
}

} // namespace Tnx
