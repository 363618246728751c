// The layer's own functions: choosing and recording the back end, the count
// of live objects and their names in the call record, reading a device's
// back buffer and state shadow, and Direct3DCreate8.

#include "platform/d3d8/DeviceImpl.h"

#include <array>
#include <cstdlib>
#include <map>
#include <string>

namespace d3d8 {

namespace detail {

namespace {
// Live-object counts, one slot per LiveKind; CountLive indexes it by the kind's cast value, while
// GetLiveObjects reads slots 0 to 5 by fixed position.
std::array<int, 6> g_live{};
// One serial shared by every kind of object, so the numbers in names never repeat in a process,
// even across kinds.
int g_objectSerial = 0;

// Names of objects for the call record ("Texture#3"), kept while they live.
// Never destroyed: objects that outlive main (a program ending by exit with
// its renderer alive) still retire their names.
std::map<const void*, std::string>& Names()
{
    static auto* names = new std::map<const void*, std::string>;
    return *names;
}

} // namespace

void NameObject(const IUnknown* object, const char* kind)
{
    // Each call takes the next serial, so a texture then a vertex buffer become "Texture#1" and
    // "VertexBuffer#2". A reused address gets its entry overwritten with the new name.
    Names()[object] = std::string(kind) + "#" + std::to_string(++g_objectSerial);
}

void RetireObject(const IUnknown* object, Recorder* recorder)
{
    // Objects that were never named, such as hidden textures, leave no trace here and log no
    // Release.
    auto it = Names().find(object);
    if (it == Names().end())
        return;
    // The Release line is logged before the erase because it needs the stored name.
    if (recorder)
        recorder->Log("Release", {it->second});
    Names().erase(it);
}

std::string ObjectName(const IUnknown* object)
{
    auto it = Names().find(object);
    // Unnamed objects fall back to the generic "object".
    return it == Names().end() ? std::string("object") : it->second;
}

void CountLive(LiveKind kind, int delta)
{
    g_live[static_cast<std::size_t>(kind)] += delta;
}

namespace {

// The recording that adapters of the recording back end share.
std::shared_ptr<Recorder>& ActiveRecording()
{
    // Empty while no recording is active, and every check of the recording tests this pointer.
    static std::shared_ptr<Recorder> recording;
    return recording;
}

} // namespace

} // namespace detail

using namespace detail;

Backend SelectedBackend()
{
    // An active recording overrides the environment, so callers of Direct3DCreate8 record while
    // one runs.
    if (ActiveRecording())
        return Backend::Record;
    const char* setting = std::getenv("KORVANTH_DEVICE");
    if (setting && std::string(setting) == "record")
        return Backend::Record;
    return Backend::Gl;
}

IDirect3D8* CreateDirect3D(Backend backend)
{
    std::shared_ptr<Recorder> recorder;
    if (backend == Backend::Record) {
        // A recording that already exists is reused, so every recording adapter made before
        // StopRecording logs into the same Recorder.
        if (!ActiveRecording())
            ActiveRecording() = std::make_shared<Recorder>();
        recorder = ActiveRecording();
    }
    return NewAdapter(backend, recorder);
}

std::shared_ptr<Recorder> StartRecording(RecordConfig config)
{
    // Replaces any recording already active rather than adding to it.
    ActiveRecording() = std::make_shared<Recorder>(config);
    return ActiveRecording();
}

void StopRecording()
{
    // After this, SelectedBackend goes back to the environment setting.
    ActiveRecording().reset();
}

Recorder* RecorderOf(IDirect3DDevice8* device)
{
    Device* d = AsDevice(device);
    // A pointer that AsDevice does not accept yields null rather than failing.
    return d ? CoreOf(*d).recorder.get() : nullptr;
}

LiveObjects GetLiveObjects()
{
    LiveObjects live;
    live.adapters = g_live[0];
    live.devices = g_live[1];
    live.vertexBuffers = g_live[2];
    live.indexBuffers = g_live[3];
    live.textures = g_live[4];
    live.fonts = g_live[5];
    return live;
}

void CountFont(int delta)
{
    CountLive(LiveKind::Font, delta);
}

bool ReadBackBuffer(IDirect3DDevice8* device, Picture& picture)
{
    Device* d = AsDevice(device);
    // Returns false for a pointer that is not a layer device, without asking any back end.
    return d && CoreOf(*d).backend->ReadBackBuffer(picture);
}

bool GetShadowState(IDirect3DDevice8* device, ShadowState& state)
{
    Device* d = AsDevice(device);
    if (!d)
        return false;
    state = StateOf(*d);
    return true;
}

HRESULT CreateUnrecordedTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT levels, D3DFORMAT format,
                                IDirect3DTexture8** texture, bool hidden)
{
    Device* d = AsDevice(device);
    if (!d) {
        // The out pointer is cleared on failure, as CreateTexture does.
        if (texture)
            *texture = nullptr;
        return D3DERR_INVALIDCALL;
    }
    return NewTextureOn(*d, width, height, levels, format, texture, hidden);
}

HRESULT DrawTextQuads(IDirect3DDevice8* device, IDirect3DTexture8* atlas, const std::vector<TextQuad>& quads,
                      D3DCOLOR color)
{
    Device* d = AsDevice(device);
    if (!d)
        return D3DERR_INVALIDCALL;
    return TextQuadsOn(*d, atlas, quads, color);
}

std::uint32_t Picture::Pixel(int x, int y) const
{
    // Coordinates outside the picture read as 0, which is transparent black.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    const std::uint8_t* p = rgba.data() + (std::size_t(y) * width + x) * 4;
    // Bytes R=0x11, G=0x22, B=0x33, A=0x44 pack to 0x44112233.
    return (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
}

} // namespace d3d8

IDirect3D8* Direct3DCreate8(UINT sdkVersion)
{
    using namespace d3d8;
    // The local copy keeps the recording alive for this call even if it is stopped meanwhile.
    std::shared_ptr<Recorder> recording = detail::ActiveRecording();
    if (recording) {
        recording->Log("Direct3DCreate8", {std::to_string(sdkVersion)});
        // Only a scripted failure refuses creation, and it does so before the version check; a
        // scripted success continues as usual.
        if (auto hr = recording->TakeScripted("Direct3DCreate8"); hr && FAILED(*hr))
            return nullptr;
    }
    if (sdkVersion != D3D_SDK_VERSION)
        return nullptr;
    // The call is logged even when the version does not match and nullptr follows.
    return CreateDirect3D(SelectedBackend());
}
