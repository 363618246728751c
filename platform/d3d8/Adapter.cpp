// The adapter object: display mode, capabilities and device creation, each
// checked and, on the recording back end, recorded.

#include "platform/d3d8/DeviceImpl.h"

#include <string>

namespace d3d8::detail {

// The IDirect3D8 shared by both back ends. m_backend chooses the back end each new device gets.
// When m_recorder is set, it logs every call and may answer it with a scripted result before any
// check runs.
class Adapter final : public Counted<IDirect3D8> {
public:
    Adapter(Backend backend, std::shared_ptr<Recorder> recorder) : m_backend(backend), m_recorder(std::move(recorder))
    {
        CountLive(LiveKind::Adapter, 1);
        NameObject(this, "Direct3D");
    }
    ~Adapter() override
    {
        RetireObject(this, m_recorder.get());
        CountLive(LiveKind::Adapter, -1);
    }

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override
    {
        // Logging comes first, so even a call that is later rejected shows up in the record; a
        // scripted result then stands in for the whole method.
        if (m_recorder) {
            m_recorder->Log("GetAdapterDisplayMode", {std::to_string(adapter)});
            if (auto hr = m_recorder->TakeScripted("GetAdapterDisplayMode"))
                return *hr;
        }
        // Only the default adapter exists; any other number, or a null output, is an invalid call.
        if (adapter != D3DADAPTER_DEFAULT || !mode)
            return D3DERR_INVALIDCALL;
        *mode = Config().displayMode;
        return S_OK;
    }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override
    {
        if (m_recorder) {
            m_recorder->Log("GetDeviceCaps", {std::to_string(adapter), DevTypeText(type)});
            if (auto hr = m_recorder->TakeScripted("GetDeviceCaps"))
                return *hr;
        }
        if (adapter != D3DADAPTER_DEFAULT || !caps)
            return D3DERR_INVALIDCALL;
        // A reference or software device is a well-formed request the adapter cannot serve, so it
        // gets NOTAVAILABLE rather than INVALIDCALL.
        if (type != D3DDEVTYPE_HAL)
            return D3DERR_NOTAVAILABLE;
        *caps = Config().caps;
        return S_OK;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND window, DWORD behavior, D3DPRESENT_PARAMETERS* params,
                         IDirect3DDevice8** device) override
    {
        if (m_recorder) {
            m_recorder->Log("CreateDevice", {std::to_string(adapter), DevTypeText(type), window ? "window" : "NULL",
                                             HexText(behavior), params ? PresentText(*params) : "NULL"});
            if (auto hr = m_recorder->TakeScripted("CreateDevice")) {
                if (device)
                    *device = nullptr;
                return *hr;
            }
        }
        if (!device || !params)
            return D3DERR_INVALIDCALL;
        *device = nullptr;
        if (adapter != D3DADAPTER_DEFAULT)
            return D3DERR_INVALIDCALL;
        if (type != D3DDEVTYPE_HAL)
            return D3DERR_NOTAVAILABLE;
        const DWORD processing = behavior & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                             D3DCREATE_MIXED_VERTEXPROCESSING);
        // Exactly one processing bit must be set. x & (x - 1) clears the lowest set bit, so 0x40
        // gives 0 and passes, while 0x60 gives 0x40 and is rejected.
        if (processing == 0 || (processing & (processing - 1)) != 0)
            return D3DERR_INVALIDCALL;
        if (!ValidPresentParameters(*params))
            return D3DERR_INVALIDCALL;
        // The two windows conflict only when both are given and differ; if only one is given, it
        // becomes the device window.
        if (params->hDeviceWindow && params->hDeviceWindow != window && window)
            return D3DERR_INVALIDCALL;
        // Defaults go into a copy, so the caller's parameters stay as they were passed.
        D3DPRESENT_PARAMETERS pp = *params;
        if (!pp.hDeviceWindow)
            pp.hDeviceWindow = window;
        if (pp.BackBufferFormat == D3DFMT_UNKNOWN)
            pp.BackBufferFormat = D3DFMT_X8R8G8B8;

        auto core = std::make_shared<DeviceCore>();
        core->recorder = m_recorder;
        // Every device core keeps the adapter's recorder; Backend::Record also hands it to the
        // record back end, and any other value gets OpenGL.
        core->backend = m_backend == Backend::Record ? MakeRecordBackend(m_recorder) : MakeGlBackend();
        const HRESULT hr = core->backend->Start(pp);
        // On a failed start the new core is dropped when the function returns, and *device stays
        // null.
        if (FAILED(hr))
            return hr;
        *device = NewDevice(core, Config().caps, pp);
        return S_OK;
    }

private:
    const RecordConfig& Config()
    {
        static const RecordConfig glConfig = RecordConfig::Default();
        // Without a recorder, every adapter reads one default configuration built on first use;
        // with a recorder, display mode and caps come from the recorder's configuration.
        return m_recorder ? m_recorder->Config() : glConfig;
    }

    static std::string DevTypeText(D3DDEVTYPE type)
    {
        // Only HAL is spelled out; other types are logged as their number, so D3DDEVTYPE_REF reads
        // "2".
        return type == D3DDEVTYPE_HAL ? "D3DDEVTYPE_HAL" : std::to_string(type);
    }

    static std::string PresentText(const D3DPRESENT_PARAMETERS& p)
    {
        // A 640 x 480 windowed request with one back buffer, swap effect 1 and no depth buffer
        // reads "640x480 <format name> count 1 swap 1 windowed".
        return std::to_string(p.BackBufferWidth) + "x" + std::to_string(p.BackBufferHeight) + " " +
               FormatName(p.BackBufferFormat) + " count " + std::to_string(p.BackBufferCount) + " swap " +
               std::to_string(p.SwapEffect) + (p.Windowed ? " windowed" : " fullscreen") +
               (p.EnableAutoDepthStencil ? " depth " + FormatName(p.AutoDepthStencilFormat) : std::string(""));
    }

    Backend m_backend;
    std::shared_ptr<Recorder> m_recorder;
};

IDirect3D8* NewAdapter(Backend backend, std::shared_ptr<Recorder> recorder)
{
    return new Adapter(backend, std::move(recorder));
}

} // namespace d3d8::detail
