#pragma once
// Internal classes of the device layer shared by the device and its back
// ends. Not for use outside platform/d3d8.

#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/DeviceLayer.h"
#include "platform/d3d8/Recorder.h"
#include "platform/d3d8/ShadowState.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace d3d8::detail {

enum class LiveKind { Adapter, Device, VertexBuffer, IndexBuffer, Texture, Font };
void CountLive(LiveKind kind, int delta);

class Texture;
class VertexBuffer;
class IndexBuffer;

// What a draw call asks for, checked against the buffers by the device.
struct DrawRequest {
    D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
    bool indexed = false;
    UINT primitiveCount = 0;
    UINT vertexCount = 0;       // vertices (DrawPrimitive) or indices (indexed) read
    UINT startVertex = 0;
    UINT minIndex = 0;
    UINT numVertices = 0;
    UINT startIndex = 0;
    VertexBuffer* vertices = nullptr;
    IndexBuffer* indices = nullptr;
};

class BackendImpl {
public:
    virtual ~BackendImpl() = default;
    virtual HRESULT Start(const D3DPRESENT_PARAMETERS& params) = 0;
    virtual HRESULT Reset(const D3DPRESENT_PARAMETERS& params) = 0;
    virtual HRESULT Clear(const ShadowState& state, DWORD count, const D3DRECT* rects, DWORD flags,
                          D3DCOLOR color, float z, DWORD stencil) = 0;
    virtual HRESULT Draw(const ShadowState& state, const DrawRequest& request) = 0;
    virtual HRESULT Present() = 0;
    virtual bool ReadBackBuffer(Picture& picture) = 0;
    virtual HRESULT DrawTextQuads(const ShadowState& state, Texture& atlas,
                                  const std::vector<TextQuad>& quads, D3DCOLOR color) = 0;
    // Frees the back end's copy of a texture that is being destroyed.
    virtual void ForgetTexture(Texture& texture) = 0;
    // Returns once everything drawn so far is done.
    virtual void Finish() {}
};

std::unique_ptr<BackendImpl> MakeGlBackend();
std::unique_ptr<BackendImpl> MakeRecordBackend(std::shared_ptr<Recorder> recorder);

// Shared by a device and every resource it created, so that a resource
// released after its device still finds its back end.
struct DeviceCore {
    std::unique_ptr<BackendImpl> backend;
    std::shared_ptr<Recorder> recorder;  // recording back end only
};

template <class Interface>
class Counted : public Interface {
public:
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    ULONG m_refs = 1;
};

// Names objects for the call record ("Texture#3"); the record shows the
// destruction of a named object as "Release(Texture#3)".
void NameObject(const IUnknown* object, const char* kind);
void RetireObject(const IUnknown* object, Recorder* recorder);
// The object's name in the call record ("object" when it has none).
std::string ObjectName(const IUnknown* object);

// Plain memory behind a vertex or index buffer, locked whole or in part.
template <class Interface, LiveKind Kind>
class Buffer : public Counted<Interface> {
public:
    Buffer(std::shared_ptr<DeviceCore> core, UINT length, const char* kind)
        : m_core(std::move(core)), m_bytes(length, 0)
    {
        CountLive(Kind, 1);
        NameObject(this, kind);
    }
    ~Buffer() override
    {
        RetireObject(this, m_core->recorder.get());
        CountLive(Kind, -1);
    }

    // Locks and unlocks are recorded and can be scripted to fail; a
    // scripted success still locks, so the caller gets real memory.
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override
    {
        if (Recorder* recorder = m_core->recorder.get()) {
            recorder->Log("Lock", {ObjectName(this), std::to_string(offset), std::to_string(size), HexText(flags)});
            if (std::optional<HRESULT> scripted = recorder->TakeScripted("Lock"); scripted && FAILED(*scripted))
                return *scripted;
        }
        if (!data || m_locked || offset > m_bytes.size())
            return D3DERR_INVALIDCALL;
        if (size == 0)
            size = static_cast<UINT>(m_bytes.size() - offset);
        if (size > m_bytes.size() - offset)
            return D3DERR_INVALIDCALL;
        *data = m_bytes.data() + offset;
        m_locked = true;
        return S_OK;
    }

    HRESULT Unlock() override
    {
        if (Recorder* recorder = m_core->recorder.get()) {
            recorder->Log("Unlock", {ObjectName(this)});
            if (std::optional<HRESULT> scripted = recorder->TakeScripted("Unlock"); scripted && FAILED(*scripted))
                return *scripted;
        }
        if (!m_locked)
            return D3DERR_INVALIDCALL;
        m_locked = false;
        return S_OK;
    }

    const std::vector<BYTE>& Bytes() const { return m_bytes; }
    bool Locked() const { return m_locked; }

private:
    std::shared_ptr<DeviceCore> m_core;
    std::vector<BYTE> m_bytes;
    bool m_locked = false;
};

class VertexBuffer final : public Buffer<IDirect3DVertexBuffer8, LiveKind::VertexBuffer> {
public:
    VertexBuffer(std::shared_ptr<DeviceCore> core, UINT length)
        : Buffer(std::move(core), length, "VertexBuffer")
    {
    }
};

class IndexBuffer final : public Buffer<IDirect3DIndexBuffer8, LiveKind::IndexBuffer> {
public:
    IndexBuffer(std::shared_ptr<DeviceCore> core, UINT length, D3DFORMAT format)
        : Buffer(std::move(core), length, "IndexBuffer"), m_format(format)
    {
    }

    D3DFORMAT Format() const { return m_format; }
    // Index i as a number.
    DWORD IndexAt(UINT i) const;
    UINT IndexCount() const;

private:
    D3DFORMAT m_format;
};

class Texture final : public Counted<IDirect3DTexture8> {
public:
    Texture(std::shared_ptr<DeviceCore> core, UINT width, UINT height, UINT levels, D3DFORMAT format, bool hidden);
    ~Texture() override;
    DWORD SetPriority(DWORD priority) override;
    DWORD GetPriority() override { return m_priority; }
    DWORD GetLevelCount() override { return static_cast<DWORD>(m_levels.size()); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    struct Level {
        UINT width;
        UINT height;
        std::vector<DWORD> pixels;  // 0xAARRGGBB, top row first
    };
    const std::vector<Level>& Levels() const { return m_levels; }
    D3DFORMAT Format() const { return m_format; }
    bool HasAlpha() const { return m_format == D3DFMT_A8R8G8B8 || m_format == D3DFMT_A8; }
    // Grows whenever a level was unlocked (written).
    std::uint64_t Revision() const { return m_revision; }

    // The back end's copy.
    std::uint32_t backendName = 0;
    std::uint64_t backendRevision = 0;

private:
    std::shared_ptr<DeviceCore> m_core;
    std::vector<Level> m_levels;
    D3DFORMAT m_format;
    DWORD m_priority = 0;
    int m_lockedLevel = -1;
    std::uint64_t m_revision = 1;
};

// The device object behind an IDirect3DDevice8 of this layer (Device.cpp).
class Device;
// A device on a started back end.
IDirect3DDevice8* NewDevice(std::shared_ptr<DeviceCore> core, const D3DCAPS8& caps,
                            const D3DPRESENT_PARAMETERS& params);
// Whether a device can be made or reset with these parameters.
bool ValidPresentParameters(const D3DPRESENT_PARAMETERS& params);
Device* AsDevice(IDirect3DDevice8* device);
const ShadowState& StateOf(Device& device);
DeviceCore& CoreOf(Device& device);
// A texture the layer makes for itself (checked, not recorded as a device
// call), and text drawn from an atlas inside a scene.
HRESULT NewTextureOn(Device& device, UINT width, UINT height, UINT levels, D3DFORMAT format,
                     IDirect3DTexture8** texture, bool hidden);
HRESULT TextQuadsOn(Device& device, IDirect3DTexture8* atlas, const std::vector<TextQuad>& quads, D3DCOLOR color);
Texture* AsTexture(IDirect3DBaseTexture8* texture);

// The adapter object of a back end (Adapter.cpp); recorder is the recording
// back end's, null for drawing.
IDirect3D8* NewAdapter(Backend backend, std::shared_ptr<Recorder> recorder);

} // namespace d3d8::detail
