// Construction, capabilities, frames, clears, the lost device, the
// fullscreen toggle, fonts, text and the cursor, on the recording back end.

#include "DxRenderer/tests/support/RendererTestSupport.h"

#include "platform/user32/User32.h"

#include <cmath>
#include <limits>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// Collects the window-manager calls made while it lives.
struct WindowCalls {
    // Each observed window-manager call as text, appended in call order.
    std::vector<std::string> calls;
    WindowCalls()
    {
        // The observer is installed on construction, so only calls made while this object lives
        // are captured; the lambda captures this, so the object must stay in place while it is
        // installed.
        platform::user32::SetCallObserver([this](const std::string& call) { calls.push_back(call); });
    }
    // An empty function removes the observer, so later tests never reach the captured pointer of a
    // destroyed object.
    ~WindowCalls() { platform::user32::SetCallObserver({}); }
};

// The calls of any font ("Font7.Begin" -> "Font.Begin").
std::vector<std::string> FontCalls(const Recording& recording)
{
    std::vector<std::string> calls;
    for (const d3d8::RecordedCall& call : recording->Calls()) {
        // Keeps only names that begin with "Font" and hold a dot; D3DXCreateFont begins with
        // "D3DX" and is left out, as are all device calls.
        if (call.name.rfind("Font", 0) != 0 || call.name.find('.') == std::string::npos)
            continue;
        // The copy keeps the arguments. Only the name before the dot is replaced, so calls of
        // different fonts compare equal.
        d3d8::RecordedCall generic = call;
        generic.name = "Font" + call.name.substr(call.name.find('.'));
        calls.push_back(generic.Text());
    }
    return calls;
}

// The calls a camera refresh and the default states leave: everything after
// the first call named `from`.
std::vector<std::string> CallsFrom(const Recording& recording, const std::string& from)
{
    std::vector<std::string> texts;
    bool found = false;
    for (const d3d8::RecordedCall& call : recording->Calls()) {
        // Once the first call named from is seen, found stays true, so that call and every later
        // one are kept; if no call has that name the result is empty.
        found = found || call.name == from;
        if (found)
            texts.push_back(call.Text());
    }
    return texts;
}

// The renderer sends these calls after creating the device and again after each reset, in this
// order. The stage 4 entry appears only with eight texture units, which the default caps report,
// as the capability rows show.
const std::vector<std::string> DEFAULT_STATES = {
    "SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE)",
    "SetRenderState(D3DRS_ALPHATESTENABLE, FALSE)",
    "SetRenderState(D3DRS_CULLMODE, D3DCULL_CW)",
    "SetRenderState(D3DRS_DITHERENABLE, FALSE)",
    "SetRenderState(D3DRS_FOGENABLE, FALSE)",
    "SetRenderState(D3DRS_LIGHTING, FALSE)",
    "SetMaterial(D(0.800000012 0.800000012 0.800000012 1) A(0.200000003 0.200000003 0.200000003 1) S(0 0 0 1) "
    "E(0 0 0 1) P1)",
    "SetRenderState(D3DRS_COLORVERTEX, TRUE)",
    "SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1)",
    "SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2)",
    "SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL)",
    "SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL)",
    "SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD)",
    "SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE)",
    "SetTexture(0, NULL)",
    "SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID)",
    "SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS)",
    "SetRenderState(D3DRS_ZWRITEENABLE, FALSE)",
    "SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE)",
    "SetTextureStageState(4, D3DTSS_COLOROP, D3DTOP_DISABLE)",
};

} // namespace

TEST(DxRendererDevice, ConstructionMakesTheDeviceFontCapabilitiesAndDefaultStatesInOrder)
{
    // The recording exists before construction, so every back-end call is captured, starting with
    // Direct3DCreate8.
    Recording recording;
    RefPointer<DxRenderer> renderer = MakeRenderer(396, 297);
    std::vector<std::string> expected = {
        "Direct3DCreate8(220)",
        "GetAdapterDisplayMode(0)",
        "CreateDevice(0, D3DDEVTYPE_HAL, NULL, 0x00000020, 396x297 D3DFMT_X8R8G8B8 count 1 swap 2 windowed depth "
        "D3DFMT_D24S8)",
        "D3DXCreateFont(\"Arial\" 18 400)",
        "GetDeviceCaps(0, D3DDEVTYPE_HAL)",
    };
    // The default states follow directly after GetDeviceCaps, with nothing in between.
    expected.insert(expected.end(), DEFAULT_STATES.begin(), DEFAULT_STATES.end());
    EXPECT_EQ(recording.Texts(), expected);
    EXPECT_EQ(renderer->GetWidth(), 396);
    EXPECT_EQ(renderer->GetHeight(), 297);
    // MakeRenderer gives a windowed device, as "windowed" in the expected CreateDevice text shows.
    EXPECT_TRUE(renderer->IsWindowed());
    EXPECT_STREQ(renderer->GetTypeInfo().GetName(), "TnxDxRenderer");

    // A fullscreen renderer asks for it.
    recording->ClearCalls();
    // The first argument true asks for fullscreen. The filtered text must show "fullscreen" with
    // the 64 by 48 size.
    RefPointer<DxRenderer> fullscreen = new DxRenderer(true, nullptr, 64, 48);
    EXPECT_FALSE(fullscreen->IsWindowed());
    EXPECT_EQ(recording.Texts({"CreateDevice"}),
              (std::vector<std::string>{"CreateDevice(0, D3DDEVTYPE_HAL, NULL, 0x00000020, 64x48 D3DFMT_X8R8G8B8 "
                                        "count 1 swap 2 fullscreen depth D3DFMT_D24S8)"}));
}

TEST(DxRendererDevice, CapabilityFlagsFollowTheDeviceCaps)
{
    // One row per caps variant: a label, a change applied to the default caps, the eight expected
    // flags in the order of the comment below, the expected unit count, and whether stage 4 is
    // disabled.
    struct Row {
        const char* what;
        void (*change)(D3DCAPS8&);
        // multitexture, border, combine, dot product, add, bump, shadow, reflection
        bool flags[8];
        int units;
        bool stage4Disabled;
    };
    // clang-format off
    const Row rows[] = {
        {"eight units with every bit", [](D3DCAPS8&) {}, {true, true, true, true, true, true, true, true}, 8, true},
        {"four units", [](D3DCAPS8& c) { c.MaxSimultaneousTextures = 4; },
         {true, true, true, true, true, true, true, true}, 4, false},
        {"one unit without the stencil bits",
         [](D3DCAPS8& c) {
             // One unit turns multitexture off. Together with zero stencil caps, the row also
             // expects bump mapping and both planar effects to be off.
             c.MaxSimultaneousTextures = 1;
             c.StencilCaps = 0;
         },
         {false, true, true, true, true, false, false, false}, 1, false},
        {"no texture operations", [](D3DCAPS8& c) { c.TextureOpCaps = 0; },
         {true, true, false, false, false, false, true, true}, 8, true},
        {"no colour-write enable, no border addressing",
         [](D3DCAPS8& c) {
             // Removing these two bits clears only clampToBorder and planarReflection in the
             // expected flags.
             c.PrimitiveMiscCaps &= ~D3DPMISCCAPS_COLORWRITEENABLE;
             c.TextureAddressCaps &= ~D3DPTADDRESSCAPS_BORDER;
         },
         {true, false, true, true, true, true, true, false}, 8, true},
        {"no blend operation, no add, no dot product",
         [](D3DCAPS8& c) {
             // This row expects dot product, add, bump map and both planar flags off, while
             // multitexture, border and combine stay on.
             c.PrimitiveMiscCaps &= ~D3DPMISCCAPS_BLENDOP;
             c.TextureOpCaps &= ~(D3DTEXOPCAPS_ADD | D3DTEXOPCAPS_DOTPRODUCT3);
         },
         {true, true, true, false, false, false, false, false}, 8, true},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts from fresh default caps, so no change carries over to the next row.
        d3d8::RecordConfig config = d3d8::RecordConfig::Default();
        row.change(config.caps);
        // The recording is built from the altered config before the renderer, so construction
        // reads the changed caps.
        Recording recording(config);
        RefPointer<DxRenderer> renderer = MakeRenderer();
        const Renderer::Capabilities& c = renderer->GetCapabilities();
        const bool flags[8] = {c.multitexture, c.clampToBorder, c.combine,      c.dotProduct,
                               c.addOperation, c.bumpMap,       c.planarShadow, c.planarReflection};
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(flags[i], row.flags[i]) << "flag " << i;
        EXPECT_EQ(renderer->GetTextureUnitCount(), row.units);
        // These are all calls from the first texture stage state on. Stage 4 is expected to be
        // disabled only in the rows that report eight units.
        const std::vector<std::string> stage4 =
            CallsFrom(recording, "SetTextureStageState"); // the texture state's, then maybe stage 4
        const bool disabled = std::find(stage4.begin(), stage4.end(),
                                        "SetTextureStageState(4, D3DTSS_COLOROP, D3DTOP_DISABLE)") != stage4.end();
        EXPECT_EQ(disabled, row.stage4Disabled);
    }
}

TEST(DxRendererDevice, AFailingConstructionThrowsTheCallAndLeavesNothingAlive)
{
    struct Row {
        const char* call;
        HRESULT result;
        HRESULT expected;
    };
    // Each row fails the first call of that name with the given result. expected is the HRESULT
    // the exception must carry; for Direct3DCreate8 it is 0 rather than E_FAIL.
    const Row rows[] = {
        {"Direct3DCreate8", E_FAIL, 0},
        {"GetAdapterDisplayMode", D3DERR_NOTAVAILABLE, D3DERR_NOTAVAILABLE},
        {"CreateDevice", D3DERR_OUTOFVIDEOMEMORY, D3DERR_OUTOFVIDEOMEMORY},
        {"D3DXCreateFont", E_OUTOFMEMORY, E_OUTOFMEMORY},
        {"GetDeviceCaps", E_FAIL, E_FAIL},
    };
    // The engine object count before any row; each failed construction must bring the count back
    // to this value.
    const std::int64_t objectsBefore = Object::GetLiveCount();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        Recording recording;
        recording->FailCall(row.call, 1, row.result);
        try {
            RefPointer<DxRenderer> renderer = MakeRenderer();
            // Reached only if MakeRenderer returned; a failing call must throw instead.
            ADD_FAILURE() << "no exception";
        } catch (const DxException& e) {
            EXPECT_EQ(e.GetFile(), "TnxDxRenderer");
            // The message is a newline followed by the failing call's name.
            EXPECT_EQ(e.GetMessage(), std::string("\n") + row.call);
            EXPECT_EQ(e.GetResult(), row.expected);
            EXPECT_GT(e.GetLine(), 0);
        }
        // Nothing created before the failure, such as the Direct3D object, the device or the font,
        // stays alive in the back end.
        EXPECT_EQ(d3d8::GetLiveObjects().Total(), 0);
        EXPECT_EQ(Object::GetLiveCount(), objectsBefore);
    }
    // A failing default state is the state unit's, and also leaves nothing.
    Recording recording;
    // SetMaterial is one of the default states, so it fails after the device, font and caps
    // already exist; they must still be released.
    recording->FailCall("SetMaterial", 1);
    EXPECT_THROW(MakeRenderer(), DxException);
    EXPECT_EQ(d3d8::GetLiveObjects().Total(), 0);
}

TEST(DxRendererDevice, ALostDeviceSkipsFramesUntilItIsResetOnce)
{
    Recording recording;
    RefPointer<DxRenderer> renderer = MakeRenderer();
    FontInfo info;
    // A second font, so two fonts go through the lost and reset calls below.
    renderer->LoadFont(info);
    RefPointer<DxCamera> camera = AttachCamera(*renderer);
    // Results for four frames: lost twice, then not reset, then OK.
    recording->ScriptResults("TestCooperativeLevel",
                             {D3DERR_DEVICELOST, D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET, S_OK});
    // Clears the setup calls, so the counts below cover only the four frames.
    recording->ClearCalls();

    std::vector<bool> began;
    for (int frame = 0; frame < 4; ++frame) {
        const bool drawing = renderer->BeginScene();
        began.push_back(drawing);
        if (drawing)
            renderer->EndScene();
    }
    // Frames 0 and 1 find the device lost and skip. Frame 2 sees the not-reset result, resets and
    // draws. Frame 3 draws normally.
    EXPECT_EQ(began, (std::vector<bool>{false, false, true, true}));
    // Every font lets go once; the reset brings them back.
    EXPECT_EQ(FontCalls(recording), (std::vector<std::string>{"Font.OnLostDevice()", "Font.OnLostDevice()",
                                                              "Font.OnResetDevice()", "Font.OnResetDevice()"}));
    // Two lost frames still give only one Reset, which happens in frame 2.
    EXPECT_EQ(recording.Texts({"Reset"}).size(), 1u);
    // BeginScene reaches the device only in frames 2 and 3.
    EXPECT_EQ(recording.Texts({"BeginScene"}).size(), 2u);

    // After the reset: the default states, then projection, viewport, view.
    std::vector<std::string> afterReset;
    for (const std::string& text : CallsFrom(recording, "Reset")) {
        // Font calls interleave with the reset, so they are dropped to compare only the device
        // calls.
        if (text.rfind("Font", 0) != 0)
            afterReset.push_back(text);
    }
    std::vector<std::string> expected = {"Reset(64x48)"};
    expected.insert(expected.end(), DEFAULT_STATES.begin(), DEFAULT_STATES.end());
    // The reset must be followed by the default states and then the camera's three calls, so at
    // least that many calls must exist before indexing.
    ASSERT_GE(afterReset.size(), expected.size() + 3);
    EXPECT_EQ(std::vector<std::string>(afterReset.begin(), afterReset.begin() + static_cast<long>(expected.size())),
              expected);
    EXPECT_EQ(afterReset[expected.size()].rfind("SetTransform(D3DTS_PROJECTION", 0), 0u);
    // The viewport covers the whole 64 by 48 size that was reset.
    EXPECT_EQ(afterReset[expected.size() + 1], "SetViewport(0 0 64 48 0 1)");
    EXPECT_EQ(afterReset[expected.size() + 2].rfind("SetTransform(D3DTS_VIEW", 0), 0u);

    // A present that finds the device lost is no failure.
    recording->FailCall("Present", 1, D3DERR_DEVICELOST);
    EXPECT_NO_THROW(renderer->PresentBackBuffer());
    recording->FailCall("Present", 1, D3DERR_INVALIDCALL);
    EXPECT_THROW(renderer->PresentBackBuffer(), DxException);

    // With no camera a reset sends no camera.
    renderer->SetCamera(nullptr);
    recording->ClearCalls();
    renderer->ResetDevice();
    EXPECT_TRUE(recording.Texts({"SetTransform", "SetViewport"}).empty());
}

TEST(DxRendererDevice, ClearsUseTheBackgroundColourWithChannelsWrappedAndNothingUndefined)
{
    Recording recording;
    RefPointer<DxRenderer> renderer = MakeRenderer();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
        ColorRGB background;
        const char* color;
    };
    // The expected values show each finite channel as the value times 255, truncated, with only
    // its low byte kept. For example, 1.5 gives 382 and byte 0x7E; -0.1 gives -25 and byte 0xE7;
    // -1.0 gives -255 and byte 0x01; 2.0 gives 510 and byte 0xFE. NaN and -inf give 0x00, while
    // 1e10 and +inf give 0xFF. Alpha is 0xFF in every row.
    const Row rows[] = {
        {ColorRGB(0.5f, 0.25f, 1.0f), "0xFF7F3FFF"}, {ColorRGB(1.5f, -0.1f, nan), "0xFF7EE700"},
        {ColorRGB(0.0f, 0.0f, 0.0f), "0xFF000000"},  {ColorRGB(1.0f, 1.0f, 1.0f), "0xFFFFFFFF"},
        {ColorRGB(1e10f, -inf, inf), "0xFFFF00FF"},  {ColorRGB(-1.0f, 2.0f, 0.999f), "0xFF01FEFE"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.color);
        renderer->SetBackgroundColor(row.background);
        // The recording is cleared after the colour is set, so only the three clears are compared.
        recording->ClearCalls();
        renderer->ClearAllBuffers();
        renderer->ClearBackBuffer();
        renderer->ClearDepthBuffer();
        const std::string color = row.color;
        // Only the full clear sets the stencil mask first. All three clears use the background
        // colour, depth 1 and stencil 0.
        EXPECT_EQ(recording.Texts(),
                  (std::vector<std::string>{"SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFF)",
                                            "Clear(0, NULL, D3DCLEAR_TARGET|D3DCLEAR_ZBUFFER|D3DCLEAR_STENCIL, " +
                                                color + ", 1, 0)",
                                            "Clear(0, NULL, D3DCLEAR_TARGET, " + color + ", 1, 0)",
                                            "Clear(0, NULL, D3DCLEAR_ZBUFFER, " + color + ", 1, 0)"}));
    }
    // The same conversion the clears use, callable as a static: 0.5, 0.25 and 1.0 give 0x7F, 0x3F
    // and 0xFF.
    EXPECT_EQ(DxRenderer::DeviceColor(ColorRGB(0.5f, 0.25f, 1.0f)), 0xFF7F3FFFu);
}

TEST(DxRendererDevice, TextIsMeasuredFromItsCornerThenDrawnInTheMeasuredRectangle)
{
    Recording recording;
    RefPointer<DxRenderer> renderer = MakeRenderer(200, 100);
    // Text is drawn inside a scene; the recording is cleared after BeginScene, so the scene start
    // is not counted.
    ASSERT_TRUE(renderer->BeginScene());
    recording->ClearCalls();
    renderer->DrawTextDefault(10, 20, ColorRGB(1.0f, 0.5f, 0.0f), "Hi & bye");
    const std::vector<std::string> calls = FontCalls(recording);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0], "Font.Begin()");
    // The first call measures. The rectangle starts empty at (10, 20), and DT_CALCRECT lets the
    // font fill in the extent. The colour (1, 0.5, 0) gives 0xFFFF7F00.
    EXPECT_EQ(calls[1], "Font.DrawTextA(\"Hi & bye\", -1, (10, 20, 10, 20), DT_CALCRECT|DT_BOTTOM, 0xFFFF7F00)");
    // The second call draws into the rectangle the first one measured.
    const std::string measured = "Font.DrawTextA(\"Hi & bye\", -1, (10, 20, ";
    ASSERT_EQ(calls[2].rfind(measured, 0), 0u) << calls[2];
    int right = 0;
    int bottom = 0;
    // Reads the measured right and bottom edges out of the second call's rectangle; both values
    // must parse.
    ASSERT_EQ(std::sscanf(calls[2].c_str() + measured.size(), "%d, %d), DT_BOTTOM, 0xFFFF7F00)", &right, &bottom), 2)
        << calls[2];
    // The bounds check only that the measured rectangle grew past the corner, by more than 20
    // across and 10 down.
    EXPECT_GT(right, 10 + 20);
    EXPECT_GT(bottom, 20 + 10);
    EXPECT_EQ(calls[3], "Font.End()");
    // Only the four font calls appear; no device state is set for text.
    EXPECT_EQ(recording.Texts().size(), 4u);
    renderer->EndScene();
}

TEST(DxRendererDevice, LoadedFontsAreKeptByIdAndDescribedByTheirInfo)
{
    Recording recording;
    RefPointer<DxRenderer> renderer = MakeRenderer();
    // The renderer's default font exists from construction.
    ASSERT_EQ(d3d8::GetLiveObjects().fonts, 1);

    // An id never loaded draws nothing and fails nothing.
    FontInfo unknown;
    recording->ClearCalls();
    renderer->DrawTextWithFont(0, 0, unknown, "nothing");
    EXPECT_TRUE(recording.Texts().empty());

    FontInfo bold;
    bold.Face() = "Arial";
    bold.Height() = 24;
    bold.Bold() = true;
    bold.Italic() = true;
    bold.Color() = ColorRGB(0.0f, 1.0f, 0.0f);
    // Both loads under the same id succeed and each creates a device font. The weight 700 and the
    // word "italic" come from the bold and italic settings.
    EXPECT_TRUE(renderer->LoadFont(bold));
    EXPECT_TRUE(renderer->LoadFont(bold));
    EXPECT_EQ(recording.Texts({"D3DXCreateFont"}),
              (std::vector<std::string>{"D3DXCreateFont(\"Arial\" 24 700 italic)",
                                        "D3DXCreateFont(\"Arial\" 24 700 italic)"}));
    // The second load replaced the first: one font under the id.
    EXPECT_EQ(d3d8::GetLiveObjects().fonts, 2);

    // A copy names the same font and draws in its colour.
    const FontInfo copy = bold;
    ASSERT_TRUE(renderer->BeginScene());
    recording->ClearCalls();
    renderer->DrawTextWithFont(3, 4, copy, "x");
    const std::vector<std::string> calls = FontCalls(recording);
    ASSERT_EQ(calls.size(), 4u);
    // The text is drawn in the font's own green, (0, 1, 0), which gives 0xFF00FF00.
    EXPECT_EQ(calls[1], "Font.DrawTextA(\"x\", -1, (3, 4, 3, 4), DT_CALCRECT|DT_BOTTOM, 0xFF00FF00)");
    renderer->EndScene();

    // Unloading releases the font under the id and leaves only the default one; unloading again
    // finds nothing and changes nothing.
    renderer->UnloadFont(copy);
    EXPECT_EQ(d3d8::GetLiveObjects().fonts, 1);
    renderer->UnloadFont(copy);
    EXPECT_EQ(d3d8::GetLiveObjects().fonts, 1);
}

TEST(DxRendererDevice, FontInfoIdsComeFromOneCounterAndCopiesKeepTheirs)
{
    FontInfo first;
    FontInfo second;
    // Each constructed FontInfo takes the next id from one counter.
    EXPECT_EQ(second.GetID(), first.GetID() + 1);
    FontInfo copy(first);
    // Copy construction keeps the source's id and takes no new one.
    EXPECT_EQ(copy.GetID(), first.GetID());
    FontInfo assigned;
    const int own = assigned.GetID();
    EXPECT_EQ(own, second.GetID() + 1);
    // Assignment replaces the object's own id with the source's without advancing the counter, so
    // the next FontInfo gets own + 1.
    assigned = second;
    EXPECT_EQ(assigned.GetID(), second.GetID());
    FontInfo next;
    EXPECT_EQ(next.GetID(), own + 1);
    // The defaults.
    EXPECT_EQ(next.GetFace(), "Arial");
    EXPECT_EQ(next.GetHeight(), 18);
    EXPECT_FALSE(next.IsBold());
    EXPECT_FALSE(next.IsItalic());
    EXPECT_EQ(next.GetColor(), ColorRGB(1.0f, 1.0f, 1.0f));
}

TEST(DxRendererDevice, TheCursorIsToldOnlyOfRealChangesAndShownAgainAtTheEnd)
{
    Recording recording;
    WindowCalls window;
    {
        RefPointer<DxRenderer> renderer = MakeRenderer();
        // The calls from construction are cleared, so only the ShowCursor calls are counted.
        window.calls.clear();
        // The cursor starts shown, so showing it again sends nothing.
        renderer->ShowCursor(true);
        EXPECT_TRUE(window.calls.empty());
        renderer->ShowCursor(false);
        // A repeated hide is no change and sends nothing more.
        renderer->ShowCursor(false);
        EXPECT_EQ(window.calls, (std::vector<std::string>{"ShowCursor(FALSE)"}));
    }
    // Destroying a renderer that hid the cursor shows it again.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"ShowCursor(FALSE)", "ShowCursor(TRUE)"}));
    {
        RefPointer<DxRenderer> renderer = MakeRenderer();
        window.calls.clear();
    }
    // A renderer that never hid the cursor sends nothing when it is destroyed.
    EXPECT_TRUE(window.calls.empty());
}

TEST(DxRendererDevice, TheFullscreenToggleResetsTheDeviceAndGoesBackToTheSavedPlace)
{
    Recording recording;
    WindowCalls window;
    RefPointer<DxRenderer> renderer = MakeRenderer();
    // Construction reads the window rectangle once; the window handle here is NULL.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"GetWindowRect(NULL)"}));
    RefPointer<DxCamera> camera = AttachCamera(*renderer);
    recording->ClearCalls();
    window.calls.clear();

    // The sizes start at -1, so the zeros checked below prove that the toggle wrote them.
    int width = -1;
    int height = -1;
    renderer->ToggleFullscreen(width, height);
    EXPECT_FALSE(renderer->IsWindowed());
    // Offscreen there is no window: an empty rectangle.
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    // Going fullscreen reads the window rectangle again.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"GetWindowRect(NULL)"}));
    // The toggle resets the device: the one font is lost and reset around the one Reset, and the
    // camera sends its viewport once.
    EXPECT_EQ(FontCalls(recording), (std::vector<std::string>{"Font.OnLostDevice()", "Font.OnResetDevice()"}));
    EXPECT_EQ(recording.Texts({"Reset"}).size(), 1u);
    EXPECT_EQ(recording.Texts({"SetViewport"}).size(), 1u);

    window.calls.clear();
    renderer->ToggleFullscreen(width, height);
    EXPECT_TRUE(renderer->IsWindowed());
    // Going back to windowed moves the window to the saved rectangle, which is all zeros here.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"SetWindowPos(NULL, NULL, 0, 0, 0, 0, 0x65)"}));
    // Each toggle performs exactly one Reset.
    EXPECT_EQ(recording.Texts({"Reset"}).size(), 2u);
}

TEST(DxRendererDevice, RestoringDefaultsWhileStatesAreSuspendedStillSwitchesDepthTestingOn)
{
    Recording recording;
    RefPointer<DxRenderer> renderer = MakeRenderer();
    // With states suspended, RestoreDefaultStates sends only the depth enable and the stage 4
    // disable, not the rest of DEFAULT_STATES.
    renderer->SetStatesSuspended(true);
    recording->ClearCalls();
    renderer->RestoreDefaultStates();
    EXPECT_EQ(recording.Texts(), (std::vector<std::string>{"SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE)",
                                                           "SetTextureStageState(4, D3DTSS_COLOROP, D3DTOP_DISABLE)"}));
}
