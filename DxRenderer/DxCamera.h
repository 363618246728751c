#pragma once
// The camera the renderer draws with: every change of frustum, viewport or
// frame is sent to the device at once, as a projection matrix, a viewport in
// pixels and a view matrix. The engine's camera looks along its direction
// axis in a right-handed frame while the device looks down +z, so both
// matrices are built right-handed and have their z terms negated.
//
// A camera read from a scene file has no device; its changes are kept but
// sent nowhere.

#include "DxRenderer/ComPointer.h"
#include "DxRenderer/DxRenderer.h"
#include "engine/core/Camera.h"
#include "engine/core/FieldList.h"
#include "platform/d3d8/D3D8.h"

namespace Tnx {

class DxCamera : public Streamed<DxCamera, Camera> {
    TNX_DECLARE_TYPE
public:
    // The stream constructor's camera: Camera's defaults, a 0 x 0 target and
    // no device.
    DxCamera();
    // Takes a reference to the renderer's device and sends projection,
    // viewport and view, in that order. (Inline, so that the camera's own
    // unit needs nothing of the renderer's.)
    DxCamera(DxRenderer& renderer, float width, float height) : DxCamera(renderer.GetDevice(), width, height) {}
    ~DxCamera() override;

    // Only the target size changes; the device sees it with the next
    // viewport change.
    void OnResize(int width, int height) override;
    void OnFrustumChanged() override;
    void OnViewportChanged() override;
    void OnFrameChanged() override;

    float GetWidth() const { return m_width; }
    float GetHeight() const { return m_height; }
    IDirect3DDevice8* GetDevice() const { return m_device.Get(); }

    // The streamed fields after Camera's: the target size. The print tree
    // shows none of them (a header line over Camera's tree).
    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Field(nullptr, s.m_width);
        v.Field(nullptr, s.m_height);
    }

private:
    DxCamera(IDirect3DDevice8* device, float width, float height);

    float m_width = 0.0f;
    float m_height = 0.0f;
    ComPointer<IDirect3DDevice8> m_device;
};

} // namespace Tnx
