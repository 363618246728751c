// The recording back end: exact call lists, scripted results, capabilities,
// draw snapshots, reference counting and the checks both back ends share.

#include "platform/d3d8/Recorder.h"
#include "platform/d3d8/tests/support/DeviceTestSupport.h"

#include <sys/wait.h>
#include <unistd.h>

using namespace d3d8::test;

namespace {

// Fixture: each test runs with a recorder started in SetUp. TearDown stops it and requires that no
// layer object is still alive, so every test must release all it makes before it ends.
class Recording : public ::testing::Test {
protected:
    void SetUp() override { recorder = d3d8::StartRecording(); }
    void TearDown() override
    {
        d3d8::StopRecording();
        EXPECT_EQ(d3d8::GetLiveObjects().Total(), 0);
    }
    std::shared_ptr<d3d8::Recorder> recorder;
};

} // namespace

TEST_F(Recording, CreationAndAFrameGiveTheExactCallList)
{
    {
        // With a recording active, Direct3DCreate8 gives the recording back end, as the RecorderOf
        // check below confirms.
        Ref<IDirect3D8> d3d(Direct3DCreate8(D3D_SDK_VERSION));
        ASSERT_TRUE(d3d);
        D3DDISPLAYMODE mode{};
        ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), S_OK);
        D3DPRESENT_PARAMETERS pp = PresentParameters(396, 297);
        // The back-buffer format is taken from the adapter's display mode. The expected text shows
        // D3DFMT_X8R8G8B8 for it.
        pp.BackBufferFormat = mode.Format;
        Ref<IDirect3DDevice8> dev;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, dev.out()),
                  S_OK);
        EXPECT_EQ(d3d8::RecorderOf(dev.p), recorder.get());
        dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        // A float render state travels as raw bits; the record prints it back as the float 2.5.
        dev->SetRenderState(D3DRS_FOGSTART, FloatBits(2.5f));
        dev->SetTextureStageState(4, D3DTSS_COLOROP, D3DTOP_DISABLE);
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT);
        dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION | 2);
        dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT4 | D3DTTFF_PROJECTED);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF7F3FFF, 1.0f, 0);
        dev->BeginScene();
        dev->EndScene();
        dev->Present(nullptr, nullptr, nullptr, nullptr);
    }
    // In the record, flags are printed as named bits joined by "|", with any numeric rest added
    // after them (CAMERASPACEPOSITION|2). Null pointers show as NULL, and unnamed flag words show
    // in 8-digit hex.
    const std::vector<std::string> expected = {
        "Direct3DCreate8(220)",
        "GetAdapterDisplayMode(0)",
        "CreateDevice(0, D3DDEVTYPE_HAL, NULL, 0x00000020, 396x297 D3DFMT_X8R8G8B8 count 1 swap 2 windowed depth "
        "D3DFMT_D24S8)",
        "SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE)",
        "SetRenderState(D3DRS_FOGSTART, 2.5)",
        "SetTextureStageState(4, D3DTSS_COLOROP, D3DTOP_DISABLE)",
        "SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE|D3DTA_COMPLEMENT)",
        "SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION|2)",
        "SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT4|D3DTTFF_PROJECTED)",
        "Clear(0, NULL, D3DCLEAR_TARGET|D3DCLEAR_ZBUFFER|D3DCLEAR_STENCIL, 0xFF7F3FFF, 1, 0)",
        "BeginScene()",
        "EndScene()",
        "Present(NULL, NULL, NULL, NULL)",
    };
    std::vector<std::string> calls = recorder->CallTexts();
    // The two extra entries are the releases made at the end of the scope above. Only their
    // prefixes are compared, since each object's number follows "#".
    ASSERT_EQ(calls.size(), expected.size() + 2);
    // The device goes before the adapter object that made it.
    EXPECT_EQ(calls[expected.size()].rfind("Release(Device#", 0), 0u) << calls[expected.size()];
    EXPECT_EQ(calls[expected.size() + 1].rfind("Release(Direct3D#", 0), 0u) << calls[expected.size() + 1];
    // Drops those two release lines so the rest compare exactly.
    calls.resize(expected.size());
    EXPECT_EQ(calls, expected);
}

TEST_F(Recording, ScriptedResultsComeBackInTurn)
{
    TestDevice dev(d3d8::Backend::Record, 64, 64);
    // Results queued for a call name are used one per call. Once the queue is empty, the call
    // returns its normal result: the fifth call gets S_OK.
    recorder->ScriptResults("TestCooperativeLevel",
                            {D3DERR_DEVICELOST, D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET, S_OK});
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(dev->TestCooperativeLevel(), S_OK);
    EXPECT_EQ(dev->TestCooperativeLevel(), S_OK);

    // The third vertex buffer fails; the others are made.
    recorder->FailCall("CreateVertexBuffer", 3, E_OUTOFMEMORY);
    std::vector<IDirect3DVertexBuffer8*> buffers;
    for (int i = 0; i < 4; ++i) {
        // The out pointer starts non-null so the test can see that a failed create sets it to
        // null.
        IDirect3DVertexBuffer8* vb = reinterpret_cast<IDirect3DVertexBuffer8*>(1);
        const HRESULT hr = dev->CreateVertexBuffer(36, D3DUSAGE_WRITEONLY, D3DFVF_XYZ, D3DPOOL_MANAGED, &vb);
        EXPECT_EQ(hr, i == 2 ? E_OUTOFMEMORY : S_OK) << i;
        EXPECT_EQ(vb == nullptr, i == 2) << i;
        if (vb)
            buffers.push_back(vb);
    }
    EXPECT_EQ(recorder->CallCount("CreateVertexBuffer"), 4);
    for (auto* vb : buffers)
        vb->Release();

    recorder->ScriptResults("Present", {D3DERR_DEVICELOST});
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // std::nullopt lets that call behave normally. The second call returns E_FAIL and does not
    // store its value, so the read below finds FALSE.
    recorder->ScriptResults("SetRenderState", {std::nullopt, E_FAIL});
    EXPECT_EQ(dev->SetRenderState(D3DRS_LIGHTING, FALSE), S_OK);
    EXPECT_EQ(dev->SetRenderState(D3DRS_LIGHTING, TRUE), E_FAIL);
    // Starts at 7 so the check proves GetRenderState wrote a value.
    DWORD lighting = 7;
    dev->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, static_cast<DWORD>(FALSE));  // the failed call changed nothing
}

TEST_F(Recording, BufferLocksAreRecordedAndCanBeScriptedToFail)
{
    TestDevice dev(d3d8::Backend::Record, 16, 16);
    Ref<IDirect3DVertexBuffer8> vb;
    Ref<IDirect3DIndexBuffer8> ib;
    ASSERT_EQ(dev->CreateVertexBuffer(36, D3DUSAGE_WRITEONLY, D3DFVF_XYZ, D3DPOOL_MANAGED, vb.out()), S_OK);
    ASSERT_EQ(dev->CreateIndexBuffer(6, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, ib.out()), S_OK);
    // Drops the creation calls so that only the lock and unlock texts are left to compare.
    recorder->ClearCalls();
    BYTE* p = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p, 0), S_OK);
    ASSERT_EQ(vb->Unlock(), S_OK);
    ASSERT_EQ(ib->Lock(0, 6, &p, 0), S_OK);
    ASSERT_EQ(ib->Unlock(), S_OK);
    const std::vector<std::string> calls = recorder->CallTexts();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].rfind("Lock(VertexBuffer#", 0), 0u) << calls[0];
    // A lock's text ends with offset, size and flags. The vertex lock's size of 0 is recorded as
    // given.
    EXPECT_NE(calls[0].find(", 0, 0, 0x00000000)"), std::string::npos) << calls[0];
    EXPECT_EQ(calls[1].rfind("Unlock(VertexBuffer#", 0), 0u) << calls[1];
    EXPECT_EQ(calls[2].rfind("Lock(IndexBuffer#", 0), 0u) << calls[2];
    EXPECT_NE(calls[2].find(", 0, 6, 0x00000000)"), std::string::npos) << calls[2];

    // The second lock from now fails (the index buffer of a draw) and leaves
    // the buffer unlocked; a failing unlock comes back as well.
    recorder->FailCall("Lock", 2, E_OUTOFMEMORY);
    ASSERT_EQ(vb->Lock(0, 0, &p, 0), S_OK);
    EXPECT_EQ(vb->Unlock(), S_OK);
    EXPECT_EQ(ib->Lock(0, 6, &p, 0), E_OUTOFMEMORY);
    EXPECT_EQ(ib->Unlock(), D3DERR_INVALIDCALL);
    recorder->ScriptResults("Unlock", {E_FAIL});
    ASSERT_EQ(ib->Lock(0, 6, &p, 0), S_OK);
    EXPECT_EQ(ib->Unlock(), E_FAIL);
    EXPECT_EQ(recorder->CallCount("Lock"), 5);
}

TEST_F(Recording, AdapterFailuresAndCapabilitiesAreConfigurable)
{
    // Capabilities are set in the recorder's config before the adapter is made, and GetDeviceCaps
    // reports them back.
    recorder->Config().caps.MaxSimultaneousTextures = 4;
    recorder->Config().caps.TextureOpCaps = 0;
    recorder->Config().caps.StencilCaps = D3DSTENCILCAPS_KEEP;
    Ref<IDirect3D8> d3d(Direct3DCreate8(D3D_SDK_VERSION));
    D3DCAPS8 caps{};
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), S_OK);
    EXPECT_EQ(caps.MaxSimultaneousTextures, 4u);
    EXPECT_EQ(caps.TextureOpCaps, 0u);
    EXPECT_EQ(caps.StencilCaps, D3DSTENCILCAPS_KEEP);

    recorder->ScriptResults("GetAdapterDisplayMode", {D3DERR_NOTAVAILABLE});
    D3DDISPLAYMODE mode{};
    EXPECT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3DERR_NOTAVAILABLE);
    recorder->ScriptResults("CreateDevice", {D3DERR_NOTAVAILABLE});
    D3DPRESENT_PARAMETERS pp = PresentParameters(8, 8);
    // Non-null start, so the check below shows that the failed CreateDevice clears the out
    // pointer.
    IDirect3DDevice8* dev = reinterpret_cast<IDirect3DDevice8*>(1);
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(dev, nullptr);
    recorder->ScriptResults("Direct3DCreate8", {E_FAIL});
    EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION), nullptr);
    // The script held one entry and it is used up, so this null comes from the wrong version
    // number passed.
    EXPECT_EQ(Direct3DCreate8(120), nullptr);
}

TEST_F(Recording, DrawSnapshotsHoldVerticesIndicesAndState)
{
    TestDevice dev(d3d8::Backend::Record, 64, 64);
    D3DMATRIX world = d3d8::IdentityMatrix();
    // A world translation of x=3, so the snapshot can be checked for the transform in force at the
    // draw.
    world._41 = 3.0f;
    dev->SetTransform(D3DTS_WORLD, &world);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    VertexData d;
    for (int i = 0; i < 4; ++i)
        d.Pos(float(i), 0, 0);
    // Four XYZ vertices, 12 bytes each (three floats).
    BindVertices(dev.get(), d, D3DFVF_XYZ, 12);
    BindIndices(dev.get(), {0, 1, 2, 2, 1, 3});
    dev->BeginScene();
    ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), S_OK);
    // Points 1..3 of the four vertices, not indexed.
    ASSERT_EQ(dev->DrawPrimitive(D3DPT_POINTLIST, 1, 3), S_OK);
    dev->EndScene();
    // Each successful draw stores a snapshot: the primitive type, a copy of the indices and vertex
    // bytes, and the shadow state at the time of the draw.
    ASSERT_EQ(recorder->Draws().size(), 2u);
    const d3d8::DrawSnapshot& s = recorder->Draws()[0];
    EXPECT_EQ(s.type, D3DPT_TRIANGLELIST);
    EXPECT_EQ(s.indices, (std::vector<WORD>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(s.vertices, d.bytes);
    EXPECT_EQ(s.state.fvf, D3DFVF_XYZ);
    EXPECT_EQ(s.state.streamStride, 12u);
    EXPECT_EQ(s.state.world._41, 3.0f);
    EXPECT_EQ(s.state.renderStates[D3DRS_CULLMODE], static_cast<DWORD>(D3DCULL_CW));
    EXPECT_FALSE(recorder->Draws()[1].indexed);
    EXPECT_EQ(recorder->Draws()[1].startVertex, 1u);
    const std::vector<std::string> draws = {"DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2)",
                                            "DrawPrimitive(D3DPT_POINTLIST, 1, 3)"};
    // A name filter returns only the texts of those calls, in call order.
    EXPECT_EQ(recorder->CallTexts({"DrawIndexedPrimitive", "DrawPrimitive"}), draws);

    // Past its limits the record keeps counting but stops growing.
    recorder->ClearCalls();
    // BeginScene, three draws and EndScene make 5 calls: 3 kept, 2 dropped. Of the 3 draws, 1
    // snapshot is kept and 2 are dropped. CallCount ignores both ClearCalls and the limits: 1
    // earlier DrawPrimitive plus 3 gives 4.
    recorder->Config().callLimit = 3;
    recorder->Config().drawLimit = 1;
    dev->BeginScene();
    for (int i = 0; i < 3; ++i)
        dev->DrawPrimitive(D3DPT_POINTLIST, 0, 1);
    dev->EndScene();
    EXPECT_EQ(recorder->Calls().size(), 3u);
    EXPECT_EQ(recorder->DroppedCalls(), 2u);
    EXPECT_EQ(recorder->Draws().size(), 1u);
    EXPECT_EQ(recorder->DroppedDraws(), 2u);
    EXPECT_EQ(recorder->CallCount("DrawPrimitive"), 4);
}

TEST_F(Recording, BoundObjectsStayAliveUntilUnboundAndCountsReturnToZero)
{
    {
        TestDevice dev(d3d8::Backend::Record, 16, 16);
        IDirect3DVertexBuffer8* vb = nullptr;
        ASSERT_EQ(dev->CreateVertexBuffer(36, D3DUSAGE_WRITEONLY, D3DFVF_XYZ, D3DPOOL_MANAGED, &vb), S_OK);
        dev->SetStreamSource(0, vb, 12);
        // SetStreamSource took a reference, so releasing the test's reference leaves 1.
        EXPECT_EQ(vb->Release(), 1u);  // the device's reference remains
        EXPECT_EQ(d3d8::GetLiveObjects().vertexBuffers, 1);
        dev->SetStreamSource(0, nullptr, 0);
        // Unbinding drops the last reference and the buffer is destroyed.
        EXPECT_EQ(d3d8::GetLiveObjects().vertexBuffers, 0);

        Ref<IDirect3DTexture8> texture(MakeTexture(dev.get(), 4, 4, std::vector<DWORD>(16, 0)));
        dev->SetTexture(0, texture.p);
        dev->SetTexture(1, texture.p);
        // The Ref holds 1 and the two stages add one each, so AddRef gives 4. After unbinding
        // stage 1 it gives 3.
        EXPECT_EQ(texture->AddRef(), 4u);
        texture->Release();
        dev->SetTexture(1, nullptr);
        EXPECT_EQ(texture->AddRef(), 3u);
        texture->Release();
        // Residency priorities are kept and recorded.
        EXPECT_EQ(texture->SetPriority(0x80000000u), 0u);
        EXPECT_EQ(texture->GetPriority(), 0x80000000u);
        EXPECT_EQ(recorder->CallCount("SetPriority"), 1);
        const int released = recorder->CallCount("Release");
        // Stream 0 is already empty, so unbinding it again issues no Release.
        dev->SetStreamSource(0, nullptr, 0);
        EXPECT_EQ(recorder->CallCount("Release"), released);

        // A device reference held elsewhere (a camera) keeps the device.
        dev->AddRef();
        // The Release returns 1, the TestDevice's own reference.
        EXPECT_EQ(dev->Release(), 1u);
        // Released while something is still bound: the device lets go of it.
        IDirect3DIndexBuffer8* ib = nullptr;
        dev->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib);
        dev->SetIndices(ib, 0);
        // The device now holds the buffer's only reference. When TestDevice releases the device at
        // the end of the scope, the device must release ib as well, or TearDown finds a live
        // object.
        ib->Release();
        EXPECT_EQ(d3d8::GetLiveObjects().indexBuffers, 1);
        EXPECT_EQ(d3d8::GetLiveObjects().devices, 1);
    }
    // Tear-down checks that nothing is left.
}

TEST_F(Recording, DrawsThatWouldReadOutsideTheirBuffersAreRefused)
{
    TestDevice dev(d3d8::Backend::Record, 16, 16);
    VertexData d;
    for (int i = 0; i < 3; ++i)
        d.Pos(0, 0, 0);
    BindVertices(dev.get(), d, D3DFVF_XYZ, 12);
    BindIndices(dev.get(), {0, 1, 3});
    // Outside a scene.
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    dev->BeginScene();
    EXPECT_EQ(dev->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), S_OK);
    // One triangle from vertex 1 needs vertices 1..3, and only 0..2 exist. A count of 0 is refused
    // too.
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1), D3DERR_INVALIDCALL);  // vertex 3 of 3
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0), D3DERR_INVALIDCALL);
    // Index 3 falls outside the range of 3 vertices from 0, and a range of 4 runs past the
    // 3-vertex buffer. One line from index 0 reads indices 0 and 1 and is allowed. From start
    // index 2 it would need indices 2 and 3, but the buffer holds three.
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3DERR_INVALIDCALL);  // index 3
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_LINELIST, 0, 3, 0, 1), S_OK);
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_LINELIST, 0, 3, 2, 1), D3DERR_INVALIDCALL);  // past the end
    // A stride smaller than the format's vertex.
    IDirect3DVertexBuffer8* vb = nullptr;
    // A stride of 8 is shorter than the 12-byte XYZ vertex of the format still selected, so the
    // draw is refused.
    ASSERT_EQ(dev->CreateVertexBuffer(48, 0, 0, D3DPOOL_MANAGED, &vb), S_OK);
    dev->SetStreamSource(0, vb, 8);
    vb->Release();
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_POINTLIST, 0, 1), D3DERR_INVALIDCALL);
    dev->EndScene();
    EXPECT_EQ(dev->EndScene(), D3DERR_INVALIDCALL);
    // Only the two successful draws were snapshotted.
    EXPECT_EQ(recorder->Draws().size(), 2u);

    // Formats, viewports and states outside what the device has.
    EXPECT_EQ(dev->SetVertexShader(0x004), D3DERR_INVALIDCALL);
    // X 8 plus width 9 ends at 17, past the 16-pixel-wide back buffer.
    D3DVIEWPORT8 vp{8, 0, 9, 16, 0.0f, 1.0f};
    EXPECT_EQ(dev->SetViewport(&vp), D3DERR_INVALIDCALL);
    // Op 99, stage 8, light 8 and transform type 257 are all refused.
    EXPECT_EQ(dev->SetTextureStageState(0, D3DTSS_COLOROP, 99), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_DISABLE), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->LightEnable(8, TRUE), D3DERR_INVALIDCALL);
    const D3DMATRIX identity = d3d8::IdentityMatrix();
    EXPECT_EQ(dev->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(257), &identity), D3DERR_INVALIDCALL);
}

TEST_F(Recording, ResetRestoresDefaultsAndUnbinds)
{
    TestDevice dev(d3d8::Backend::Record, 16, 16);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    Ref<IDirect3DTexture8> texture(MakeTexture(dev.get(), 1, 1, {0}));
    dev->SetTexture(0, texture.p);
    D3DPRESENT_PARAMETERS pp = PresentParameters(32, 24);
    // Reset puts states back to their defaults (cull CCW, stage 1 disabled, stage 0 modulate) and
    // unbinds textures. The texture's count falls back to the Ref's 1, so AddRef gives 2. The
    // viewport follows the new back-buffer size.
    ASSERT_EQ(dev->Reset(&pp), S_OK);
    d3d8::ShadowState s;
    ASSERT_TRUE(d3d8::GetShadowState(dev.get(), s));
    EXPECT_EQ(s.renderStates[D3DRS_CULLMODE], static_cast<DWORD>(D3DCULL_CCW));
    EXPECT_EQ(s.stageStates[1][D3DTSS_COLOROP], static_cast<DWORD>(D3DTOP_DISABLE));
    EXPECT_EQ(s.stageStates[0][D3DTSS_COLOROP], static_cast<DWORD>(D3DTOP_MODULATE));
    EXPECT_EQ(s.textures[0], nullptr);
    EXPECT_EQ(s.viewport.Width, 32u);
    EXPECT_EQ(s.viewport.Height, 24u);
    EXPECT_EQ(texture->AddRef(), 2u);
    texture->Release();
}

TEST(BackendChoice, TheEnvironmentSettingChoosesTheRecordingBackEnd)
{
    // SelectedBackend reads the variable on each call. "record" picks the recorder; "gl" and an
    // unset variable both give Gl.
    ASSERT_EQ(setenv("KORVANTH_DEVICE", "record", 1), 0);
    EXPECT_EQ(d3d8::SelectedBackend(), d3d8::Backend::Record);
    {
        Ref<IDirect3D8> d3d(Direct3DCreate8(D3D_SDK_VERSION));
        D3DPRESENT_PARAMETERS pp = PresentParameters(396, 297);
        Ref<IDirect3DDevice8> dev;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, dev.out()),
                  S_OK);
        ASSERT_NE(d3d8::RecorderOf(dev.p), nullptr);
        EXPECT_EQ(d3d8::RecorderOf(dev.p)->CallCount("CreateDevice"), 1);
        d3d8::Picture picture;
        // The record back end has no pixels to read back, so ReadBackBuffer reports failure.
        EXPECT_FALSE(d3d8::ReadBackBuffer(dev.p, picture));
    }
    // Ends the recording that the environment choice brought in, before the variable is switched.
    d3d8::StopRecording();
    ASSERT_EQ(setenv("KORVANTH_DEVICE", "gl", 1), 0);
    EXPECT_EQ(d3d8::SelectedBackend(), d3d8::Backend::Gl);
    unsetenv("KORVANTH_DEVICE");
    EXPECT_EQ(d3d8::SelectedBackend(), d3d8::Backend::Gl);
}

// A program that ends by exit with its device still alive releases the device
// after the layer's own statics have gone; that release still retires the
// device's name (a freed name table would be written to).
TEST(RecordingAtExit, ADeviceReleasedAfterMainStillRetiresItsName)
{
    // The child exits with objects still alive, so that happens in its own process. The parent
    // only checks its exit status.
    const pid_t child = ::fork();
    if (child == 0) {
        struct HeldToTheEnd {
            IDirect3DDevice8* device = nullptr;
            IDirect3D8* d3d = nullptr;
            ~HeldToTheEnd()
            {
                if (device != nullptr)
                    device->Release();
                if (d3d != nullptr)
                    d3d->Release();
            }
        };
        // Made before the layer names its first object, so gone after it.
        static HeldToTheEnd held;
        d3d8::StartRecording();
        held.d3d = Direct3DCreate8(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp = PresentParameters(16, 16);
        if (held.d3d == nullptr ||
            held.d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                                   &held.device) != S_OK)
            ::_exit(3);
        // std::exit runs static destructors, so the held device and adapter are released after the
        // layer's statics are gone.
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Passes only on a normal exit with status 0; a crash in a destructor would show as a signal
    // instead.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}
