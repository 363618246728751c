// The device: argument checks, reference counting with the binding rules,
// the state shadow and the call record of the recording back end; drawing
// itself is left to the back end.

#include "platform/d3d8/DeviceImpl.h"

#include <algorithm>
#include <array>
#include <string>

namespace d3d8::detail {

namespace {

// Counts mip levels down to 1x1. Each side halves separately and stops at 1. For 256x64 the sides
// run (128,32), (64,16), (32,8), (16,4), (8,2), (4,1), (2,1), (1,1), which gives 9 levels. Zero
// sides return 1, but NewTexture rejects them before calling this.
UINT FullMipChain(UINT width, UINT height)
{
    UINT levels = 1;
    while (width > 1 || height > 1) {
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
        ++levels;
    }
    return levels;
}

// Upper bound on each back buffer side, checked in ValidPresentParameters for both creation and
// Reset.
constexpr UINT MaxBackBufferSide = 8192;
constexpr UINT MaxTextureSide = 4096;
// Shared size cap for vertex and index buffers; their creation calls reject 0 and anything above
// this.
constexpr UINT MaxBufferBytes = 256u * 1024u * 1024u;
} // namespace

// Logs the call with its text arguments, then lets the recorder override it. Any scripted result
// is returned at once, success included, so the device does none of the call's checks or work:
// outputs stay as they were before the macro, nothing is stored, and the back end is not reached.
// Only devices on the recording back end have a recorder; on others the block is skipped.
#define D3D8_RECORD(name, ...)                                   \
    if (Recorder* rec_ = m_core->recorder.get()) {               \
        rec_->Log(name, {__VA_ARGS__});                          \
        if (std::optional<HRESULT> scripted_ = rec_->TakeScripted(name)) \
            return *scripted_;                                   \
    }

// Counted starts the reference count at 1, so the creator owns the first reference. Bound textures
// and buffers each hold one extra reference, taken through Rebind, until they are unbound, a Reset
// happens, or the device is destroyed.
class Device final : public Counted<IDirect3DDevice8> {
public:
    Device(std::shared_ptr<DeviceCore> core, const D3DCAPS8& caps, const D3DPRESENT_PARAMETERS& params)
        : m_core(std::move(core)), m_caps(caps), m_params(params)
    {
        // The shadow state starts from defaults sized to the back buffer. Reset rebuilds it the
        // same way.
        m_state = ShadowState::Defaults(params.BackBufferWidth, params.BackBufferHeight,
                                        params.EnableAutoDepthStencil != FALSE);
        CountLive(LiveKind::Device, 1);
        NameObject(this, "Device");
    }

    ~Device() override
    {
        // Drops the references that the bound stage textures, stream source and index buffer hold.
        // Each resource keeps its own share of m_core, so it can still reach the back end if it
        // outlives the device.
        UnbindAll();
        RetireObject(this, m_core->recorder.get());
        CountLive(LiveKind::Device, -1);
    }

    // Gives out a mutable reference, while StateOf gives other files only a const view.
    ShadowState& State() { return m_state; }
    DeviceCore& Core() { return *m_core; }

    HRESULT TestCooperativeLevel() override
    {
        D3D8_RECORD("TestCooperativeLevel");
        return S_OK;
    }

    HRESULT GetDeviceCaps(D3DCAPS8* caps) override
    {
        D3D8_RECORD("GetDeviceCaps");
        // A null pointer is rejected only after the call has been logged, so failed calls still
        // show up in the record.
        if (!caps)
            return D3DERR_INVALIDCALL;
        *caps = m_caps;
        return S_OK;
    }

    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override
    {
        D3D8_RECORD("Reset", params ? std::to_string(params->BackBufferWidth) + "x" +
                                          std::to_string(params->BackBufferHeight)
                                    : std::string("NULL"));
        // Reset is refused inside a scene. It is also refused when the new parameters would be
        // rejected at creation.
        if (!params || !ValidPresentParameters(*params) || m_inScene)
            return D3DERR_INVALIDCALL;
        // The back end goes first, so a failed reset leaves m_params, the bindings and the shadow
        // state as they were.
        const HRESULT hr = m_core->backend->Reset(*params);
        if (FAILED(hr))
            return hr;
        m_params = *params;
        // After a successful reset, every binding is released and all shadowed state returns to
        // defaults for the new size. The light-set flags are kept.
        UnbindAll();
        m_state = ShadowState::Defaults(params->BackBufferWidth, params->BackBufferHeight,
                                        params->EnableAutoDepthStencil != FALSE);
        return S_OK;
    }

    HRESULT Present(const RECT* source, const RECT* dest, HWND window, const void* region) override
    {
        D3D8_RECORD("Present", source ? "rect" : "NULL", dest ? "rect" : "NULL", window ? "window" : "NULL",
                    region ? "region" : "NULL");
        // Only a whole-buffer present to the device's own window is supported. Any rectangle,
        // window or region is rejected. No scene check is made here.
        if (source || dest || window || region)
            return D3DERR_INVALIDCALL;
        return m_core->backend->Present();
    }

    HRESULT BeginScene() override
    {
        D3D8_RECORD("BeginScene");
        // Scenes do not nest: a second BeginScene without an EndScene fails. Draw calls need
        // m_inScene to be true, as checked in CheckDraw.
        if (m_inScene)
            return D3DERR_INVALIDCALL;
        m_inScene = true;
        return S_OK;
    }

    HRESULT EndScene() override
    {
        D3D8_RECORD("EndScene");
        if (!m_inScene)
            return D3DERR_INVALIDCALL;
        m_inScene = false;
        return S_OK;
    }

    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override
    {
        D3D8_RECORD("Clear", std::to_string(count), rects ? "rects" : "NULL", ClearFlagsText(flags),
                    HexText(color), FloatText(z), std::to_string(stencil));
        // Rejected here are a rectangle count without rectangles, an empty flag set, and any flag
        // outside target, depth and stencil. A zero count with a non-null pointer is passed on.
        if ((count > 0 && !rects) || flags == 0 || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
            return D3DERR_INVALIDCALL;
        // Depth and stencil can only be cleared when the present parameters asked for an auto
        // depth-stencil buffer.
        if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_params.EnableAutoDepthStencil)
            return D3DERR_INVALIDCALL;
        // The negated range test also rejects a NaN depth value.
        if ((flags & D3DCLEAR_ZBUFFER) && !(z >= 0.0f && z <= 1.0f))
            return D3DERR_INVALIDCALL;
        return m_core->backend->Clear(m_state, count, rects, flags, color, z, stencil);
    }

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** texture) override
    {
        // The output is nulled before the macro, so a scripted result always leaves the caller
        // with a null texture.
        if (texture)
            *texture = nullptr;
        D3D8_RECORD("CreateTexture", std::to_string(width), std::to_string(height), std::to_string(levels),
                    HexText(usage), FormatName(format), PoolName(pool));
        // Pools above D3DPOOL_SYSTEMMEM are refused. Usage is only recorded, never checked or
        // kept.
        if (pool > D3DPOOL_SYSTEMMEM)
            return D3DERR_INVALIDCALL;
        return NewTexture(width, height, levels, format, texture);
    }

    // A texture made by the layer itself (fonts, texture loading): checked,
    // but not recorded as a device call.
    HRESULT NewTexture(UINT width, UINT height, UINT levels, D3DFORMAT format, IDirect3DTexture8** texture,
                       bool hidden = false)
    {
        if (!texture)
            return D3DERR_INVALIDCALL;
        *texture = nullptr;
        // Each side must be between 1 and MaxTextureSide. Only four formats are accepted, and
        // non-square or non-power-of-two sizes are allowed.
        if (width == 0 || height == 0 || width > MaxTextureSide || height > MaxTextureSide)
            return D3DERR_INVALIDCALL;
        if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8 && format != D3DFMT_R8G8B8 &&
            format != D3DFMT_A8)
            return D3DERR_INVALIDCALL;
        const UINT full = FullMipChain(width, height);
        // Zero levels, or more levels than the full chain has, both give the full chain. For
        // example, 64x64 with 10 levels asked gives 7.
        if (levels == 0 || levels > full)
            levels = full;
        *texture = new Texture(m_core, width, height, levels, format, hidden);
        return S_OK;
    }

    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** buffer) override
    {
        if (buffer)
            *buffer = nullptr;
        D3D8_RECORD("CreateVertexBuffer", std::to_string(length), UsageText(usage), FvfText(fvf), PoolName(pool));
        if (!buffer)
            return D3DERR_INVALIDCALL;
        *buffer = nullptr;
        // The layout is only used here to find the size of one vertex.
        VertexLayout layout;
        if (length == 0 || length > MaxBufferBytes || pool > D3DPOOL_SYSTEMMEM)
            return D3DERR_INVALIDCALL;
        // An FVF of 0 creates an untyped buffer. A non-zero FVF must be one that DescribeFvf
        // accepts, and the buffer must hold at least one vertex of that layout.
        if (fvf != 0 && (!DescribeFvf(fvf, layout) || length < static_cast<UINT>(layout.size)))
            return D3DERR_INVALIDCALL;
        *buffer = new VertexBuffer(m_core, length);
        return S_OK;
    }

    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** buffer) override
    {
        if (buffer)
            *buffer = nullptr;
        D3D8_RECORD("CreateIndexBuffer", std::to_string(length), UsageText(usage), FormatName(format),
                    PoolName(pool));
        if (!buffer)
            return D3DERR_INVALIDCALL;
        *buffer = nullptr;
        if (length == 0 || length > MaxBufferBytes || pool > D3DPOOL_SYSTEMMEM)
            return D3DERR_INVALIDCALL;
        // Only 16- and 32-bit index formats are accepted. The length is not checked against the
        // index size here.
        if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)
            return D3DERR_INVALIDCALL;
        *buffer = new IndexBuffer(m_core, length, format);
        return S_OK;
    }

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override
    {
        D3D8_RECORD("SetTransform", TransformName(state), matrix ? MatrixText(*matrix) : std::string("NULL"));
        // Unknown transform types map to null and fail, just like a null matrix does.
        D3DMATRIX* slot = TransformSlot(state);
        if (!slot || !matrix)
            return D3DERR_INVALIDCALL;
        *slot = *matrix;
        return S_OK;
    }

    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override
    {
        D3D8_RECORD("GetTransform", TransformName(state));
        D3DMATRIX* slot = TransformSlot(state);
        if (!slot || !matrix)
            return D3DERR_INVALIDCALL;
        *matrix = *slot;
        return S_OK;
    }

    HRESULT SetViewport(const D3DVIEWPORT8* vp) override
    {
        D3D8_RECORD("SetViewport", vp ? ViewportText(*vp) : std::string("NULL"));
        if (!vp)
            return D3DERR_INVALIDCALL;
        // The edges are summed in 64 bits so that a large X plus Width cannot wrap around and pass
        // the test. On an 800-wide buffer, X=100 with Width=700 gives right=800 and passes, while
        // X=101 gives 801 and fails.
        const std::uint64_t right = std::uint64_t(vp->X) + vp->Width;
        const std::uint64_t bottom = std::uint64_t(vp->Y) + vp->Height;
        // The viewport must be non-empty and fit inside the back buffer. MinZ and MaxZ must each
        // lie in [0,1], where the negated tests also reject NaN. The order of MinZ and MaxZ is not
        // checked.
        if (vp->Width == 0 || vp->Height == 0 || right > m_params.BackBufferWidth ||
            bottom > m_params.BackBufferHeight || !(vp->MinZ >= 0.0f && vp->MinZ <= 1.0f) ||
            !(vp->MaxZ >= 0.0f && vp->MaxZ <= 1.0f))
            return D3DERR_INVALIDCALL;
        m_state.viewport = *vp;
        return S_OK;
    }

    HRESULT GetViewport(D3DVIEWPORT8* vp) override
    {
        D3D8_RECORD("GetViewport");
        return CopyOut(vp, m_state.viewport);
    }

    HRESULT SetMaterial(const D3DMATERIAL8* material) override
    {
        D3D8_RECORD("SetMaterial", material ? MaterialText(*material) : std::string("NULL"));
        if (!material)
            return D3DERR_INVALIDCALL;
        m_state.material = *material;
        return S_OK;
    }

    HRESULT GetMaterial(D3DMATERIAL8* material) override
    {
        D3D8_RECORD("GetMaterial");
        return CopyOut(material, m_state.material);
    }

    HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override
    {
        D3D8_RECORD("SetLight", std::to_string(index), light ? LightText(*light) : std::string("NULL"));
        // Types below D3DLIGHT_POINT or above D3DLIGHT_DIRECTIONAL are rejected. The light's other
        // fields are stored as given.
        if (!light || index >= MaxLights || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL)
            return D3DERR_INVALIDCALL;
        m_state.lights[index] = *light;
        // Marks the index as holding a light. GetLight and GetLightEnable fail for indices that
        // were never set or enabled.
        m_lightSet[index] = true;
        return S_OK;
    }

    HRESULT GetLight(DWORD index, D3DLIGHT8* light) override
    {
        D3D8_RECORD("GetLight", std::to_string(index));
        if (!light || index >= MaxLights || !m_lightSet[index])
            return D3DERR_INVALIDCALL;
        *light = m_state.lights[index];
        return S_OK;
    }

    HRESULT LightEnable(DWORD index, BOOL enable) override
    {
        D3D8_RECORD("LightEnable", std::to_string(index), enable ? "TRUE" : "FALSE");
        if (index >= MaxLights)
            return D3DERR_INVALIDCALL;
        // Enabling or disabling a light that was never set first installs DefaultLight, so a later
        // GetLight on it succeeds.
        if (!m_lightSet[index]) {
            m_state.lights[index] = DefaultLight();
            m_lightSet[index] = true;
        }
        m_state.lightEnabled[index] = enable ? TRUE : FALSE;
        return S_OK;
    }

    HRESULT GetLightEnable(DWORD index, BOOL* enable) override
    {
        D3D8_RECORD("GetLightEnable", std::to_string(index));
        if (!enable || index >= MaxLights || !m_lightSet[index])
            return D3DERR_INVALIDCALL;
        *enable = m_state.lightEnabled[index];
        return S_OK;
    }

    HRESULT SetClipPlane(DWORD index, const float* plane) override
    {
        D3D8_RECORD("SetClipPlane", std::to_string(index),
                    plane ? FloatText(plane[0]) + " " + FloatText(plane[1]) + " " + FloatText(plane[2]) + " " +
                                FloatText(plane[3])
                          : std::string("NULL"));
        // The plane pointer must point to four floats, which are copied in as the plane's
        // coefficients.
        if (!plane || index >= MaxClipPlanes)
            return D3DERR_INVALIDCALL;
        std::copy(plane, plane + 4, m_state.clipPlanes[index].begin());
        return S_OK;
    }

    HRESULT GetClipPlane(DWORD index, float* plane) override
    {
        D3D8_RECORD("GetClipPlane", std::to_string(index));
        if (!plane || index >= MaxClipPlanes)
            return D3DERR_INVALIDCALL;
        // Planes that were never set return whatever ShadowState::Defaults put in them.
        std::copy(m_state.clipPlanes[index].begin(), m_state.clipPlanes[index].end(), plane);
        return S_OK;
    }

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        D3D8_RECORD("SetRenderState", RenderStateName(state), RenderStateValueText(state, value));
        // Only the state index is bounded. Values are stored unchecked, and back ends read them
        // from the shadow.
        if (state >= D3DRS_COUNT)
            return D3DERR_INVALIDCALL;
        m_state.renderStates[state] = value;
        return S_OK;
    }

    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override
    {
        D3D8_RECORD("GetRenderState", RenderStateName(state));
        if (state >= D3DRS_COUNT || !value)
            return D3DERR_INVALIDCALL;
        *value = m_state.renderStates[state];
        return S_OK;
    }

    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override
    {
        D3D8_RECORD("SetTexture", std::to_string(stage), texture ? ObjectName(texture) : std::string("NULL"));
        if (stage >= D3DMAXTEXTURESTAGES)
            return D3DERR_INVALIDCALL;
        // Only this layer's own textures can be bound. Any other object implementing the interface
        // fails the cast.
        if (texture && !AsTexture(texture))
            return D3DERR_INVALIDCALL;
        // The stage keeps its own reference and releases the previous texture. Binding null clears
        // the stage.
        Rebind(m_state.textures[stage], texture);
        return S_OK;
    }

    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override
    {
        D3D8_RECORD("GetTexture", std::to_string(stage));
        if (stage >= D3DMAXTEXTURESTAGES || !texture)
            return D3DERR_INVALIDCALL;
        *texture = m_state.textures[stage];
        // The caller receives a new reference and must Release it. An empty stage returns null
        // with S_OK.
        if (*texture)
            (*texture)->AddRef();
        return S_OK;
    }

    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override
    {
        D3D8_RECORD("SetTextureStageState", std::to_string(stage), StageStateName(type),
                    StageStateValueText(type, value));
        if (stage >= D3DMAXTEXTURESTAGES || type >= D3DTSS_COUNT)
            return D3DERR_INVALIDCALL;
        // Only the color and alpha operations are checked against KnownTextureOp. Other stage
        // states accept any value.
        if ((type == D3DTSS_COLOROP || type == D3DTSS_ALPHAOP) && !KnownTextureOp(value))
            return D3DERR_INVALIDCALL;
        m_state.stageStates[stage][type] = value;
        return S_OK;
    }

    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override
    {
        D3D8_RECORD("GetTextureStageState", std::to_string(stage), StageStateName(type));
        if (stage >= D3DMAXTEXTURESTAGES || type >= D3DTSS_COUNT || !value)
            return D3DERR_INVALIDCALL;
        *value = m_state.stageStates[stage][type];
        return S_OK;
    }

    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override
    {
        D3D8_RECORD("DrawPrimitive", PrimitiveName(type), std::to_string(start), std::to_string(count));
        DrawRequest request;
        request.type = type;
        request.primitiveCount = count;
        request.startVertex = start;
        // CheckDraw fills in vertexCount and the buffer pointers before the request reaches the
        // back end.
        const HRESULT hr = CheckDraw(request);
        if (FAILED(hr))
            return hr;
        return m_core->backend->Draw(m_state, request);
    }

    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                                 UINT count) override
    {
        D3D8_RECORD("DrawIndexedPrimitive", PrimitiveName(type), std::to_string(minIndex),
                    std::to_string(numVertices), std::to_string(startIndex), std::to_string(count));
        DrawRequest request;
        request.type = type;
        // For indexed draws, vertexCount comes to mean the number of indices read, not the number
        // of vertices.
        request.indexed = true;
        request.primitiveCount = count;
        request.minIndex = minIndex;
        request.numVertices = numVertices;
        request.startIndex = startIndex;
        const HRESULT hr = CheckDraw(request);
        if (FAILED(hr))
            return hr;
        return m_core->backend->Draw(m_state, request);
    }

    HRESULT SetVertexShader(DWORD fvf) override
    {
        D3D8_RECORD("SetVertexShader", FvfText(fvf));
        VertexLayout layout;
        // Only fixed-function FVF codes are accepted, so a handle that DescribeFvf rejects leaves
        // the current FVF unchanged.
        if (!DescribeFvf(fvf, layout))
            return D3DERR_INVALIDCALL;
        m_state.fvf = fvf;
        return S_OK;
    }

    HRESULT GetVertexShader(DWORD* fvf) override
    {
        D3D8_RECORD("GetVertexShader");
        return CopyOut(fvf, m_state.fvf);
    }

    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override
    {
        D3D8_RECORD("SetStreamSource", std::to_string(stream), buffer ? ObjectName(buffer) : std::string("NULL"),
                    std::to_string(stride));
        // Only stream 0 exists. A bound buffer must be one of this layer's vertex buffers and
        // needs a non-zero stride.
        if (stream != 0 || (buffer && !dynamic_cast<VertexBuffer*>(buffer)) || (buffer && stride == 0))
            return D3DERR_INVALIDCALL;
        Rebind(m_state.streamSource, buffer);
        // Unbinding resets the stride to 0, so a draw without a new SetStreamSource fails the
        // stride test in CheckDraw.
        m_state.streamStride = buffer ? stride : 0;
        return S_OK;
    }

    HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) override
    {
        D3D8_RECORD("SetIndices", buffer ? ObjectName(buffer) : std::string("NULL"),
                    std::to_string(baseVertexIndex));
        if (buffer && !dynamic_cast<IndexBuffer*>(buffer))
            return D3DERR_INVALIDCALL;
        Rebind(m_state.indices, buffer);
        // The base vertex index is stored even when the index buffer is null. CheckDraw adds it to
        // every index read.
        m_state.baseVertexIndex = baseVertexIndex;
        return S_OK;
    }

    HRESULT TextQuads(IDirect3DTexture8* atlas, const std::vector<TextQuad>& quads, D3DCOLOR color)
    {
        // Text goes straight onto the back buffer, inside a scene or after
        // it (a frame's overlay text comes between EndScene and Present).
        Texture* texture = AsTexture(atlas);
        if (!texture)
            return D3DERR_INVALIDCALL;
        // An empty quad list succeeds without calling the back end, but only once the atlas has
        // passed the texture check.
        if (quads.empty())
            return S_OK;
        return m_core->backend->DrawTextQuads(m_state, *texture, quads, color);
    }

    // Static so that the free function ValidPresentParameters can check parameters before a device
    // exists.
    static bool ValidPresentParameters(const D3DPRESENT_PARAMETERS& p)
    {
        if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0 || p.BackBufferWidth > MaxBackBufferSide ||
            p.BackBufferHeight > MaxBackBufferSide)
            return false;
        if (p.BackBufferFormat != D3DFMT_X8R8G8B8 && p.BackBufferFormat != D3DFMT_A8R8G8B8 &&
            p.BackBufferFormat != D3DFMT_UNKNOWN)
            return false;
        // At most one back buffer is allowed, with 0 also accepted, and no multisampling.
        if (p.BackBufferCount > 1 || p.MultiSampleType != D3DMULTISAMPLE_NONE)
            return false;
        if (p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY)
            return false;
        // When the auto depth-stencil buffer is asked for, D3DFMT_D24S8 is the only format
        // accepted for it.
        if (p.EnableAutoDepthStencil && p.AutoDepthStencilFormat != D3DFMT_D24S8)
            return false;
        return true;
    }

private:
    template <class T>
    static HRESULT CopyOut(T* out, const T& value)
    {
        if (!out)
            return D3DERR_INVALIDCALL;
        *out = value;
        return S_OK;
    }

    // Takes the new reference before dropping the old one. If the slot already holds an object
    // whose only reference is the device's, rebinding that same object raises its count to 2 and
    // then lowers it back to 1. Releasing first would delete it while it was still being bound.
    template <class T>
    static void Rebind(T*& slot, T* object)
    {
        if (object)
            object->AddRef();
        if (slot)
            slot->Release();
        slot = object;
    }

    void UnbindAll()
    {
        // The template argument is named explicitly because T cannot be deduced from nullptr.
        for (auto& t : m_state.textures)
            Rebind<IDirect3DBaseTexture8>(t, nullptr);
        Rebind<IDirect3DVertexBuffer8>(m_state.streamSource, nullptr);
        Rebind<IDirect3DIndexBuffer8>(m_state.indices, nullptr);
    }

    D3DMATRIX* TransformSlot(D3DTRANSFORMSTATETYPE state)
    {
        switch (state) {
        case D3DTS_WORLD: return &m_state.world;
        case D3DTS_VIEW: return &m_state.view;
        case D3DTS_PROJECTION: return &m_state.projection;
        default:
            // Relies on D3DTS_TEXTURE0 to D3DTS_TEXTURE7 being consecutive values, which maps them
            // to textureTransforms[0] through [7].
            if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7)
                return &m_state.textureTransforms[state - D3DTS_TEXTURE0];
            return nullptr;
        }
    }

    // The texture operations accepted for color and alpha stages. Any other D3DTOP value is
    // refused by SetTextureStageState.
    static bool KnownTextureOp(DWORD op)
    {
        switch (op) {
        case D3DTOP_DISABLE: case D3DTOP_SELECTARG1: case D3DTOP_SELECTARG2: case D3DTOP_MODULATE:
        case D3DTOP_MODULATE2X: case D3DTOP_MODULATE4X: case D3DTOP_ADD: case D3DTOP_ADDSIGNED:
        case D3DTOP_ADDSIGNED2X: case D3DTOP_SUBTRACT: case D3DTOP_BLENDTEXTUREALPHA:
        case D3DTOP_DOTPRODUCT3: case D3DTOP_LERP:
            return true;
        default:
            return false;
        }
    }

    // Vertices or indices read for a primitive count. For 4 primitives, a triangle list reads 12,
    // a strip or fan reads 6, and a line strip reads 5. Unknown types give 0, which CheckDraw
    // treats as invalid.
    static UINT VerticesOf(D3DPRIMITIVETYPE type, UINT primitives)
    {
        switch (type) {
        case D3DPT_POINTLIST: return primitives;
        case D3DPT_LINELIST: return primitives * 2;
        case D3DPT_LINESTRIP: return primitives + 1;
        case D3DPT_TRIANGLELIST: return primitives * 3;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN: return primitives + 2;
        default: return 0;
        }
    }

    // Every vertex and index a draw reads must lie inside its buffers.
    HRESULT CheckDraw(DrawRequest& request)
    {
        // Draws are allowed only inside a scene. The primitive-count cap keeps the triangle-list
        // product well within a UINT: at most 3,145,728.
        if (!m_inScene || request.primitiveCount == 0 || request.primitiveCount > 0x100000)
            return D3DERR_INVALIDCALL;
        request.vertexCount = VerticesOf(request.type, request.primitiveCount);
        if (request.vertexCount == 0)
            return D3DERR_INVALIDCALL;
        VertexLayout layout;
        auto* vb = dynamic_cast<VertexBuffer*>(m_state.streamSource);
        // The stream must hold one of this layer's vertex buffers that is not locked. The current
        // FVF must describe a layout, and the stride must be at least one vertex wide.
        if (!vb || vb->Locked() || !DescribeFvf(m_state.fvf, layout) ||
            m_state.streamStride < static_cast<UINT>(layout.size))
            return D3DERR_INVALIDCALL;
        const std::uint64_t stride = m_state.streamStride;
        const std::uint64_t bytes = vb->Bytes().size();
        // Vertex v fits when its last byte lies inside the buffer. With a stride of 32, a 32-byte
        // layout and a 96-byte buffer, v=2 ends at 96 and fits, while v=3 ends at 128 and fails.
        auto vertexInside = [&](std::uint64_t v) { return v * stride + std::uint64_t(layout.size) <= bytes; };
        // The vertex buffer is set before the indexed checks, but indices is only set once every
        // index has passed.
        request.vertices = vb;
        if (!request.indexed) {
            // A plain draw reads vertices from startVertex to startVertex+vertexCount-1. Only the
            // last one needs testing, and 64-bit math keeps the sum from wrapping.
            if (!vertexInside(std::uint64_t(request.startVertex) + request.vertexCount - 1))
                return D3DERR_INVALIDCALL;
            return S_OK;
        }
        auto* ib = dynamic_cast<IndexBuffer*>(m_state.indices);
        if (!ib || ib->Locked() || request.numVertices == 0)
            return D3DERR_INVALIDCALL;
        // All indices read, from startIndex up to startIndex+vertexCount, must lie inside the
        // index buffer.
        if (std::uint64_t(request.startIndex) + request.vertexCount > ib->IndexCount())
            return D3DERR_INVALIDCALL;
        const std::uint64_t low = request.minIndex;
        const std::uint64_t high = low + request.numVertices;
        for (UINT i = 0; i < request.vertexCount; ++i) {
            const std::uint64_t index = ib->IndexAt(request.startIndex + i);
            // Each index must fall in the range [minIndex, minIndex+numVertices), and its vertex,
            // after adding the base vertex index, must lie inside the vertex buffer. Every index
            // is read, so the check's cost grows with the draw size.
            if (index < low || index >= high || !vertexInside(index + m_state.baseVertexIndex))
                return D3DERR_INVALIDCALL;
        }
        request.indices = ib;
        return S_OK;
    }

    static std::string UsageText(DWORD usage)
    {
        return usage == D3DUSAGE_WRITEONLY ? "D3DUSAGE_WRITEONLY" : HexText(usage);
    }

    static std::string ViewportText(const D3DVIEWPORT8& v)
    {
        return std::to_string(v.X) + " " + std::to_string(v.Y) + " " + std::to_string(v.Width) + " " +
               std::to_string(v.Height) + " " + FloatText(v.MinZ) + " " + FloatText(v.MaxZ);
    }

    static std::string ColorValueText(const D3DCOLORVALUE& c)
    {
        std::string text = "(";
        text += FloatText(c.r) + " " + FloatText(c.g) + " " + FloatText(c.b) + " " + FloatText(c.a) + ")";
        return text;
    }

    static std::string MaterialText(const D3DMATERIAL8& m)
    {
        std::string text = "D";
        text += ColorValueText(m.Diffuse) + " A" + ColorValueText(m.Ambient) + " S" + ColorValueText(m.Specular) +
                " E" + ColorValueText(m.Emissive) + " P" + FloatText(m.Power);
        return text;
    }

    static std::string VectorText(const D3DVECTOR& v)
    {
        std::string text = "(";
        text += FloatText(v.x) + " " + FloatText(v.y) + " " + FloatText(v.z) + ")";
        return text;
    }

    static std::string LightText(const D3DLIGHT8& l)
    {
        static const char* const types[] = {"?", "D3DLIGHT_POINT", "D3DLIGHT_SPOT", "D3DLIGHT_DIRECTIONAL"};
        // Index 0 and any type above 3 both show as "?". That keeps the table lookup in range for
        // lights that SetLight would reject.
        return std::string(l.Type <= 3 ? types[l.Type] : "?") + " D" + ColorValueText(l.Diffuse) + " S" +
               ColorValueText(l.Specular) + " A" + ColorValueText(l.Ambient) + " P" + VectorText(l.Position) +
               " Dir" + VectorText(l.Direction) + " R" + FloatText(l.Range) + " F" + FloatText(l.Falloff) +
               " Att(" + FloatText(l.Attenuation0) + " " + FloatText(l.Attenuation1) + " " +
               FloatText(l.Attenuation2) + ") T" + FloatText(l.Theta) + " Phi" + FloatText(l.Phi);
    }

    std::shared_ptr<DeviceCore> m_core;
    // Handed out unchanged by GetDeviceCaps.
    D3DCAPS8 m_caps;
    // The present parameters currently in effect. They bound SetViewport and decide whether depth
    // and stencil clears are allowed.
    D3DPRESENT_PARAMETERS m_params;
    ShadowState m_state;
    // True for each light index that has been set through SetLight or LightEnable.
    std::array<bool, MaxLights> m_lightSet{};
    bool m_inScene = false;
};

Device* AsDevice(IDirect3DDevice8* device)
{
    // Returns null for any device object that was not made by this layer.
    return dynamic_cast<Device*>(device);
}

const ShadowState& StateOf(Device& device)
{
    return device.State();
}

DeviceCore& CoreOf(Device& device)
{
    return device.Core();
}

Texture* AsTexture(IDirect3DBaseTexture8* texture)
{
    return dynamic_cast<Texture*>(texture);
}

IDirect3DDevice8* NewDevice(std::shared_ptr<DeviceCore> core, const D3DCAPS8& caps, const D3DPRESENT_PARAMETERS& params)
{
    // The caller receives the device's first reference.
    return new Device(std::move(core), caps, params);
}

bool ValidPresentParameters(const D3DPRESENT_PARAMETERS& params)
{
    return Device::ValidPresentParameters(params);
}

HRESULT NewTextureOn(Device& device, UINT width, UINT height, UINT levels, D3DFORMAT format,
                     IDirect3DTexture8** texture, bool hidden)
{
    // Free functions give other files of the layer access to methods of a class that is defined
    // only in this file.
    return device.NewTexture(width, height, levels, format, texture, hidden);
}

HRESULT TextQuadsOn(Device& device, IDirect3DTexture8* atlas, const std::vector<TextQuad>& quads, D3DCOLOR color)
{
    return device.TextQuads(atlas, quads, color);
}

} // namespace d3d8::detail
