// Texture states as stage programs on a four-stage device, the filters,
// addressing and sphere mapping, residency priorities, and the bitmap the
// texture upload builds.

#include "DxRenderer/tests/support/RendererTestSupport.h"

#include <limits>

using namespace Tnx;
using namespace Tnx::test;

namespace {

using Calls = std::vector<std::string>;

// Four pixels of four bytes each, read per pixel as red, green, blue, alpha (the loader test reads
// byte 0 as red and byte 3 as alpha). The second and third pixels have alpha 128 and 0.
const std::vector<std::uint8_t> RGBA_2X2 = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 255, 255, 255, 255};
// Four pixels of three bytes each, with no alpha channel: 12 bytes in all.
const std::vector<std::uint8_t> RGB_2X2 = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};

// Tests that need a device without the add operation pass add = false. That clears
// D3DTEXOPCAPS_ADD from the recorded caps, so the renderer sees only the other operations.
d3d8::RecordConfig FourStages(bool add = true)
{
    d3d8::RecordConfig config = d3d8::RecordConfig::Default();
    config.caps.MaxSimultaneousTextures = 4;
    if (!add)
        config.caps.TextureOpCaps &= ~D3DTEXOPCAPS_ADD;
    return config;
}

// Each fixture starts with an empty TextureState on a recorded four-stage device. Tests fill its
// units with Set before calling Apply or SetTextureState.
struct Fixture : RecordedRenderer {
    explicit Fixture(d3d8::RecordConfig config = FourStages()) : RecordedRenderer(config) { state = new TextureState; }
    // The calls of one SetTextureState, after a first one has uploaded the
    // textures; object numbers left out.
    Calls Apply()
    {
        renderer->SetTextureState(state.get());
        // The first SetTextureState creates and uploads the textures and records those calls.
        // Clearing the record here leaves only what a second, repeated call writes, so the
        // expectations hold no creation calls.
        recording->ClearCalls();
        renderer->SetTextureState(state.get());
        return WithoutSerials(recording.Texts());
    }

    RefPointer<TextureState> state;
};

// Builds the text the recording holds for one stage write. For example, TSS(3, "D3DTSS_COLOROP",
// "D3DTOP_DISABLE") gives "SetTextureStageState(3, D3DTSS_COLOROP, D3DTOP_DISABLE)".
std::string TSS(int stage, const char* type, const char* value)
{
    return "SetTextureStageState(" + std::to_string(stage) + ", " + type + ", " + value + ")";
}

// The writes after the stage operations of a unit with the texture's default
// settings (no blend colour, NEAREST, no mipmap, CLAMP, no envmap).
Calls DefaultTail(int u)
{
    // The expected coordinate index equals the unit number, so a texture on unit 2 reads
    // coordinate set 2.
    const std::string tci = std::to_string(u);
    // clang-format off
    return {"SetRenderState(D3DRS_TEXTUREFACTOR, 0x00000000)",
            TSS(u, "D3DTSS_MAGFILTER", "D3DTEXF_POINT"),
            TSS(u, "D3DTSS_MINFILTER", "D3DTEXF_NONE"),
            TSS(u, "D3DTSS_MIPFILTER", "D3DTEXF_NONE"),
            TSS(u, "D3DTSS_ADDRESSU", "D3DTADDRESS_CLAMP"),
            TSS(u, "D3DTSS_ADDRESSV", "D3DTADDRESS_CLAMP"),
            TSS(u, "D3DTSS_TEXCOORDINDEX", tci.c_str()),
            TSS(u, "D3DTSS_TEXTURETRANSFORMFLAGS", "D3DTTFF_DISABLE")};
    // clang-format on
}

// Concatenates the parts in the order given, so an expectation lists a unit's writes in the order
// the renderer issues them.
Calls Join(std::initializer_list<Calls> parts)
{
    Calls all;
    for (const Calls& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The stage-operation writes of a unit: from the priority to the factor.
Calls Operations(const Calls& calls)
{
    Calls ops;
    bool inside = false;
    for (const std::string& call : calls) {
        // The texture factor write opens DefaultTail, so it marks the end of the stage operations.
        // A starts-with test is used, because rfind with position 0 can only match at the front.
        if (call.rfind("SetRenderState(D3DRS_TEXTUREFACTOR", 0) == 0)
            break;
        if (inside)
            ops.push_back(call);
        // The flag is raised after the push, so the SetPriority call itself is left out and only
        // the calls after it are kept. If no SetPriority is recorded, the result is empty.
        inside = inside || call.rfind("SetPriority(", 0) == 0;
    }
    return ops;
}

} // namespace

TEST(TextureStages, ReplaceInUnitZeroForBothPixelTypes)
{
    Fixture f;
    RefPointer<Image> image = MakeImage(Image::IT_RGBA8888, 2, 2, RGBA_2X2);
    RefPointer<Texture> texture = MakeTexture(image.get());
    f.state->Set(0, texture.get());
    // The order is: bind, priority, the four operation writes, the default tail, then stage 1 is
    // disabled and unbound to end the program. 0xFFFFFFFF is the top of the priority range, the
    // value priority 1.0 gives in the priority test.
    EXPECT_EQ(f.Apply(),
              Join({{"SetTexture(0, Texture#)", "SetPriority(Texture#, 0xFFFFFFFF)",
                     TSS(0, "D3DTSS_COLOROP", "D3DTOP_SELECTARG1"), TSS(0, "D3DTSS_COLORARG1", "D3DTA_TEXTURE"),
                     TSS(0, "D3DTSS_ALPHAOP", "D3DTOP_SELECTARG1"), TSS(0, "D3DTSS_ALPHAARG1", "D3DTA_TEXTURE")},
                    DefaultTail(0),
                    {TSS(1, "D3DTSS_COLOROP", "D3DTOP_DISABLE"), "SetTexture(1, NULL)"}}));

    // A picture without alpha hands on the alpha it gets.
    Fixture g;
    RefPointer<Image> rgb = MakeImage(Image::IT_RGB888, 2, 2, RGB_2X2);
    RefPointer<Texture> opaque = MakeTexture(rgb.get());
    g.state->Set(0, opaque.get());
    EXPECT_EQ(Operations(g.Apply()),
              (Calls{TSS(0, "D3DTSS_COLOROP", "D3DTOP_SELECTARG1"), TSS(0, "D3DTSS_COLORARG1", "D3DTA_TEXTURE"),
                     TSS(0, "D3DTSS_ALPHAOP", "D3DTOP_SELECTARG1"), TSS(0, "D3DTSS_ALPHAARG1", "D3DTA_CURRENT")}));
}

TEST(TextureStages, StagesBelowTheLastTexturedOneHandOnTheColourAndTheNextOneEndsTheProgram)
{
    Fixture f;
    RefPointer<Image> image = MakeImage(Image::IT_RGBA8888, 2, 2, RGBA_2X2);
    RefPointer<Texture> texture = MakeTexture(image.get());
    f.state->Set(2, texture.get());
    // A unit below the textured one passes the current colour and alpha through unchanged. Its
    // coordinate index is reset to its own number and its texture is unbound.
    auto cleaned = [](int u) {
        const std::string tci = std::to_string(u);
        // clang-format off
        return Calls{TSS(u, "D3DTSS_COLOROP", "D3DTOP_SELECTARG1"), TSS(u, "D3DTSS_ALPHAOP", "D3DTOP_SELECTARG1"),
                     TSS(u, "D3DTSS_COLORARG1", "D3DTA_CURRENT"),   TSS(u, "D3DTSS_ALPHAARG1", "D3DTA_CURRENT"),
                     TSS(u, "D3DTSS_TEXCOORDINDEX", tci.c_str()),   TSS(u, "D3DTSS_TEXTURETRANSFORMFLAGS", "D3DTTFF_DISABLE"),
                     "SetTexture(" + tci + ", NULL)"};
        // clang-format on
    };
    // The textured unit 2 is written first, then units 0 and 1 are cleaned, and stage 3, the one
    // after the last textured unit, is disabled.
    EXPECT_EQ(f.Apply(),
              Join({{"SetTexture(2, Texture#)", "SetPriority(Texture#, 0xFFFFFFFF)",
                     TSS(2, "D3DTSS_COLOROP", "D3DTOP_SELECTARG1"), TSS(2, "D3DTSS_COLORARG1", "D3DTA_TEXTURE"),
                     TSS(2, "D3DTSS_ALPHAOP", "D3DTOP_SELECTARG1"), TSS(2, "D3DTSS_ALPHAARG1", "D3DTA_TEXTURE")},
                    DefaultTail(2),
                    cleaned(0),
                    cleaned(1),
                    {TSS(3, "D3DTSS_COLOROP", "D3DTOP_DISABLE"), "SetTexture(3, NULL)"}}));

    // A unit an effect reserved and the state leaves empty is neither
    // cleaned nor disabled: it keeps what the effect put there.
    Fixture g;
    RefPointer<Texture> first = MakeTexture(image.get());
    g.state->Set(0, first.get());
    // Reserves unit 1, as an effect would, and the renderer returns that same unit. The state sets
    // nothing there.
    ASSERT_EQ(g.renderer->AllocateTextureUnit(1), 1);
    const Calls calls = g.Apply();
    // The size check guards the end() - 2 arithmetic below against a record shorter than two
    // calls.
    ASSERT_GE(calls.size(), 2u);
    // Unit 0 is textured and unit 1 is reserved, so the program ends at stage 2.
    EXPECT_EQ(Calls(calls.end() - 2, calls.end()),
              (Calls{TSS(2, "D3DTSS_COLOROP", "D3DTOP_DISABLE"), "SetTexture(2, NULL)"}));
    // "(1, " matches any SetTexture or SetTextureStageState whose first argument is unit 1, so the
    // reserved unit gets no write of any kind.
    for (const std::string& call : calls)
        EXPECT_EQ(call.find("(1, "), std::string::npos) << call;
}

TEST(TextureStages, ApplyModesAndCombineSettingsBecomeStageOperations)
{
    // Each row has a label for the trace and a function that sets the texture's modes. It also
    // says whether the device offers the add operation, and gives the expected slice between the
    // priority and the texture factor.
    struct Row {
        const char* what;
        void (*set)(Texture&);
        bool addCapability;
        Calls operations;
    };
    // clang-format off
    const Row rows[] = {
        {"ADD without the add operation", [](Texture& t) { t.apply = Texture::AM_ADD; }, false,
         {TSS(0, "D3DTSS_COLOROP", "D3DTOP_SELECTARG1"), TSS(0, "D3DTSS_COLORARG1", "D3DTA_CURRENT"),
          TSS(0, "D3DTSS_ALPHAOP", "D3DTOP_SELECTARG1"), TSS(0, "D3DTSS_ALPHAARG1", "D3DTA_CURRENT")}},
        {"ADD with it", [](Texture& t) { t.apply = Texture::AM_ADD; }, true,
         {TSS(0, "D3DTSS_COLOROP", "D3DTOP_ADD"), TSS(0, "D3DTSS_COLORARG1", "D3DTA_TEXTURE"),
          TSS(0, "D3DTSS_COLORARG2", "D3DTA_CURRENT"), TSS(0, "D3DTSS_ALPHAOP", "D3DTOP_ADD"),
          TSS(0, "D3DTSS_ALPHAARG1", "D3DTA_TEXTURE"), TSS(0, "D3DTSS_ALPHAARG2", "D3DTA_CURRENT")}},
        {"COMBINE SUBTRACT at scale TWO",
         [](Texture& t) {
             t.apply = Texture::AM_COMBINE;
             t.combineFuncRGB = Texture::CF_SUBTRACT;
             t.combineScaleRGB = Texture::CSC_TWO;
             t.combineFuncAlpha = Texture::CF_MODULATE;
         },
         true,
         {TSS(0, "D3DTSS_COLOROP", "D3DTOP_SELECTARG1"), TSS(0, "D3DTSS_COLORARG1", "D3DTA_CURRENT"),
          TSS(0, "D3DTSS_ALPHAOP", "D3DTOP_SELECTARG1"), TSS(0, "D3DTSS_ALPHAARG1", "D3DTA_CURRENT")}},
        {"COMBINE DOT3_RGB of the texture and the vertex colour",
         [](Texture& t) {
             t.apply = Texture::AM_COMBINE;
             t.combineFuncRGB = Texture::CF_DOT3_RGB;
             t.combineSrcRGB[0] = Texture::CS_TEXTURE;
             t.combineSrcRGB[1] = Texture::CS_PRIMARY_COLOR;
             t.combineFuncAlpha = Texture::CF_REPLACE;
             t.combineSrcAlpha[0] = Texture::CS_PREVIOUS;
         },
         true,
         {TSS(0, "D3DTSS_COLOROP", "D3DTOP_DOTPRODUCT3"), TSS(0, "D3DTSS_COLORARG1", "D3DTA_TEXTURE"),
          TSS(0, "D3DTSS_COLORARG2", "D3DTA_DIFFUSE"), TSS(0, "D3DTSS_ALPHAOP", "D3DTOP_SELECTARG1"),
          TSS(0, "D3DTSS_ALPHAARG1", "D3DTA_CURRENT")}},
        {"COMBINE INTERPOLATE with operands",
         [](Texture& t) {
             t.apply = Texture::AM_COMBINE;
             t.combineFuncRGB = Texture::CF_INTERPOLATE;
             t.combineSrcRGB[0] = Texture::CS_CONSTANT;
             t.combineOpRGB[0] = Texture::CO_ONE_MINUS_SRC_COLOR;
             t.combineSrcRGB[1] = Texture::CS_PREVIOUS;
             t.combineOpRGB[1] = Texture::CO_SRC_ALPHA;
             // The third source goes to COLORARG0, which is the LERP weight. ONE_MINUS_SRC_ALPHA
             // sets both COMPLEMENT and ALPHAREPLICATE, while ONE_MINUS_SRC_COLOR sets only
             // COMPLEMENT and SRC_ALPHA only ALPHAREPLICATE.
             t.combineSrcRGB[2] = Texture::CS_TEXTURE;
             t.combineOpRGB[2] = Texture::CO_ONE_MINUS_SRC_ALPHA;
             // ADD_SIGNED at scale TWO becomes the single ADDSIGNED2X operation. The alpha sources
             // are not set in this row, and both come out as D3DTA_TEXTURE.
             t.combineFuncAlpha = Texture::CF_ADD_SIGNED;
             t.combineScaleAlpha = Texture::CSC_TWO;
         },
         true,
         {TSS(0, "D3DTSS_COLOROP", "D3DTOP_LERP"), TSS(0, "D3DTSS_COLORARG1", "D3DTA_TFACTOR|D3DTA_COMPLEMENT"),
          TSS(0, "D3DTSS_COLORARG2", "D3DTA_CURRENT|D3DTA_ALPHAREPLICATE"),
          TSS(0, "D3DTSS_COLORARG0", "D3DTA_TEXTURE|D3DTA_COMPLEMENT|D3DTA_ALPHAREPLICATE"),
          TSS(0, "D3DTSS_ALPHAOP", "D3DTOP_ADDSIGNED2X"), TSS(0, "D3DTSS_ALPHAARG1", "D3DTA_TEXTURE"),
          TSS(0, "D3DTSS_ALPHAARG2", "D3DTA_TEXTURE")}},
        {"BLEND", [](Texture& t) { t.apply = Texture::AM_BLEND; }, true,
         {TSS(0, "D3DTSS_COLOROP", "D3DTOP_LERP"), TSS(0, "D3DTSS_COLORARG1", "D3DTA_TFACTOR"),
          TSS(0, "D3DTSS_COLORARG2", "D3DTA_CURRENT"), TSS(0, "D3DTSS_COLORARG0", "D3DTA_TEXTURE"),
          TSS(0, "D3DTSS_ALPHAOP", "D3DTOP_MODULATE"), TSS(0, "D3DTSS_ALPHAARG1", "D3DTA_TEXTURE"),
          TSS(0, "D3DTSS_ALPHAARG2", "D3DTA_CURRENT")}},
        {"DECAL", [](Texture& t) { t.apply = Texture::AM_DECAL; }, true,
         {TSS(0, "D3DTSS_COLOROP", "D3DTOP_BLENDTEXTUREALPHA"), TSS(0, "D3DTSS_COLORARG1", "D3DTA_TEXTURE"),
          TSS(0, "D3DTSS_COLORARG2", "D3DTA_CURRENT"), TSS(0, "D3DTSS_ALPHAOP", "D3DTOP_SELECTARG1"),
          TSS(0, "D3DTSS_ALPHAARG1", "D3DTA_CURRENT")}},
        {"MODULATE", [](Texture& t) { t.apply = Texture::AM_MODULATE; }, true,
         {TSS(0, "D3DTSS_COLOROP", "D3DTOP_MODULATE"), TSS(0, "D3DTSS_COLORARG1", "D3DTA_TEXTURE"),
          TSS(0, "D3DTSS_COLORARG2", "D3DTA_CURRENT"), TSS(0, "D3DTSS_ALPHAOP", "D3DTOP_MODULATE"),
          TSS(0, "D3DTSS_ALPHAARG1", "D3DTA_TEXTURE"), TSS(0, "D3DTSS_ALPHAARG2", "D3DTA_CURRENT")}},
    };
    // clang-format on
    RefPointer<Image> image = MakeImage(Image::IT_RGBA8888, 2, 2, RGBA_2X2);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh fixture is made per row because the caps are fixed when the recorded device is
        // created. A fresh texture keeps one row's modes from carrying into the next.
        Fixture f(FourStages(row.addCapability));
        RefPointer<Texture> texture = MakeTexture(image.get());
        row.set(*texture);
        f.state->Set(0, texture.get());
        EXPECT_EQ(Operations(f.Apply()), row.operations);
    }
}

TEST(TextureStages, FiltersAddressingAndSphereMapping)
{
    RefPointer<Image> image = MakeImage(Image::IT_RGBA8888, 2, 2, RGBA_2X2);
    // MINFILTER and MIPFILTER by mipmap mode.
    const DWORD filters[7][2] = {{0, 0}, {1, 0}, {2, 0}, {1, 1}, {1, 2}, {2, 1}, {2, 2}};
    // ADDRESSU, ADDRESSV by wrap mode, with and without border addressing.
    const DWORD addresses[5][2] = {{3, 3}, {3, 1}, {1, 3}, {1, 1}, {4, 4}};
    for (bool border : {true, false}) {
        d3d8::RecordConfig config = FourStages();
        if (!border)
            config.caps.TextureAddressCaps &= ~D3DPTADDRESSCAPS_BORDER;
        Fixture f(config);
        RefPointer<Texture> texture = MakeTexture(image.get());
        texture->filter = Texture::FM_LINEAR;
        texture->borderColor = ColorRGB(0.0f, 1.0f, 0.5f);
        f.state->Set(1, texture.get());
        // The texture is changed in place and the state applied again each time. The check reads
        // the shadow state, so it sees the values in force rather than which calls were made.
        for (int mipmap = 0; mipmap < 7; ++mipmap) {
            texture->mipmap = static_cast<Texture::MipmapMode>(mipmap);
            f.renderer->SetTextureState(f.state.get());
            const d3d8::ShadowState s = f.State();
            EXPECT_EQ(s.StageState(1, D3DTSS_MAGFILTER), static_cast<DWORD>(D3DTEXF_LINEAR));
            EXPECT_EQ(s.StageState(1, D3DTSS_MINFILTER), filters[mipmap][0]) << mipmap;
            EXPECT_EQ(s.StageState(1, D3DTSS_MIPFILTER), filters[mipmap][1]) << mipmap;
        }
        for (int wrap = 0; wrap < 5; ++wrap) {
            SCOPED_TRACE(testing::Message() << "wrap " << wrap << (border ? " with" : " without") << " border");
            texture->uvMode = static_cast<Texture::WrapMode>(wrap);
            f.recording->ClearCalls();
            f.renderer->SetTextureState(f.state.get());
            const d3d8::ShadowState s = f.State();
            // Without the border capability, wrap mode 4 falls back to clamp (3) on both axes.
            const bool clampedBorder = wrap == 4 && !border;
            EXPECT_EQ(s.StageState(1, D3DTSS_ADDRESSU), clampedBorder ? 3u : addresses[wrap][0]);
            EXPECT_EQ(s.StageState(1, D3DTSS_ADDRESSV), clampedBorder ? 3u : addresses[wrap][1]);
            const Calls stageCalls = f.recording.Texts({"SetTextureStageState"});
            const bool written = std::any_of(stageCalls.begin(), stageCalls.end(), [](const std::string& call) {
                return call.find("D3DTSS_BORDERCOLOR") != std::string::npos;
            });
            if (written) {
                // From the border colour (0, 1, 0.5) as ARGB with alpha 0: red 00, green FF, blue
                // 7F. So 0.5 × 255 = 127.5 yields 127.
                EXPECT_EQ(s.StageState(1, D3DTSS_BORDERCOLOR), 0x0000FF7Fu);
            }
            // The border colour is written only when border addressing is actually used, meaning
            // mode 4 on a device that has the capability.
            EXPECT_EQ(written, wrap == 4 && border);
        }
    }

    // Sphere mapping on a 64 x 32 picture.
    Fixture f;
    RefPointer<Image> wide = MakeImage(Image::IT_RGB888, 64, 32, std::vector<std::uint8_t>(64 * 32 * 3, 7));
    RefPointer<Texture> sphere = MakeTexture(wide.get());
    sphere->envmap = Texture::EM_SPHERE;
    f.state->Set(0, sphere.get());
    Calls calls = f.Apply();
    // These are the three calls before the last two; the last two disable and unbind stage 1.
    const Calls tail(calls.end() - 5, calls.end() - 2);
    // The 0.5 scale and offset map the normal's range to texture space. The extra half texel fits
    // the 64 × 32 picture: 0.5 + 0.5/64 = 0.5078125 and 0.5 + 0.5/32 = 0.515625.
    EXPECT_EQ(tail, (Calls{"SetTransform(D3DTS_TEXTURE0, [0.5 0 0 0; 0 0.5 0 0; 0 0 1 0; 0.5078125 0.515625 0 1])",
                           TSS(0, "D3DTSS_TEXCOORDINDEX", "D3DTSS_TCI_CAMERASPACENORMAL|0"),
                           TSS(0, "D3DTSS_TEXTURETRANSFORMFLAGS", "D3DTTFF_COUNT2")}));
    // IGNORE leaves the coordinate settings as they were.
    sphere->envmap = Texture::EM_IGNORE;
    calls = f.Apply();
    for (const std::string& call : calls) {
        EXPECT_EQ(call.find("D3DTSS_TEXCOORDINDEX"), std::string::npos) << call;
        EXPECT_EQ(call.find("SetTransform"), std::string::npos) << call;
    }
    // The camera-space-normal index written by the sphere pass is still in force, since IGNORE
    // wrote nothing over it.
    EXPECT_EQ(f.State().StageState(0, D3DTSS_TEXCOORDINDEX), D3DTSS_TCI_CAMERASPACENORMAL);
}

TEST(TextureStages, PriorityAndBlendColourStayInsideTheDeviceRange)
{
    Fixture f;
    RefPointer<Image> image = MakeImage(Image::IT_RGBA8888, 2, 2, RGBA_2X2);
    RefPointer<Texture> texture = MakeTexture(image.get());
    f.state->Set(0, texture.get());
    // clang-format off
    const struct {
        // The device values show the clamping: 0.5 maps to 0.5 × 2^32 = 0x80000000, values above 1
        // saturate to 0xFFFFFFFF, and negative values and NaN give 0.
        float priority;
        DWORD device;
    } rows[] = {{1.0f, 0xFFFFFFFFu},
                {0.5f, 0x80000000u},
                {-1.0f, 0u},
                {std::numeric_limits<float>::quiet_NaN(), 0u},
                {0.0f, 0u},
                {7.0f, 0xFFFFFFFFu}};
    // clang-format on
    for (const auto& row : rows) {
        texture->priority = row.priority;
        f.renderer->SetTextureState(f.state.get());
        // The handle is set when SetTextureState uploads the texture, so it must be present before
        // its priority is read.
        ASSERT_NE(texture->rendererHandle, nullptr);
        EXPECT_EQ(static_cast<IDirect3DTexture8*>(texture->rendererHandle)->GetPriority(), row.device) << row.priority;
    }
    texture->blendColor = ColorRGB(1.0f, 0.5f, 0.0f);
    f.renderer->SetTextureState(f.state.get());
    // From the blend colour (1, 0.5, 0) as ARGB with alpha 0: red FF, green 7F, blue 00.
    EXPECT_EQ(f.State().RenderState(D3DRS_TEXTUREFACTOR), 0x00FF7F00u);
    texture->borderColor = ColorRGB(std::numeric_limits<float>::quiet_NaN(), 2.0f, -3.0f);
    texture->uvMode = Texture::WM_CLAMP_BORDER_S_CLAMP_BORDER_T;
    f.renderer->SetTextureState(f.state.get());
    EXPECT_EQ(f.State().StageState(0, D3DTSS_BORDERCOLOR), 0x0000FE03u);
}

TEST(TextureStages, TheBitmapIsByteExact)
{
    // 2 x 2 RGB888: rows of 6 pixel bytes padded to 8.
    RefPointer<Image> rgb = MakeImage(Image::IT_RGB888, 2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    const std::vector<std::uint8_t> bitmap = DxRenderer::BuildBitmap(*rgb);
    ASSERT_EQ(bitmap.size(), 138u);
    // The expected header is 14 bytes of file header and a 108-byte V4 info header, 122 in all.
    // put writes each value in little-endian order, as BMP fields are stored.
    std::vector<std::uint8_t> header(122, 0);
    auto put = [&header](std::size_t at, std::uint32_t value, int bytes = 4) {
        for (int i = 0; i < bytes; ++i)
            header[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    header[0] = 'B';
    header[1] = 'M';
    // The file size is 138: the 122 header bytes plus two rows of 8 bytes.
    put(2, 138);
    put(10, 122);
    put(14, 108);
    put(18, 2);
    // A height of -2 marks rows stored top-down, so the first pixel row comes first.
    put(22, static_cast<std::uint32_t>(-2));
    put(26, 1, 2);
    put(28, 24, 2);
    // The red, green, blue and alpha masks start at offset 54, 40 bytes into the info header. The
    // field at 70 is the colour-space type.
    put(54, 0x00FF0000u);
    put(58, 0x0000FF00u);
    put(62, 0x000000FFu);
    put(66, 0xFF000000u);
    put(70, 0x73524742u);
    EXPECT_EQ(std::vector<std::uint8_t>(bitmap.begin(), bitmap.begin() + 122), header);
    // Each pixel's bytes are reversed to blue, green, red. Each 6-byte row gets two zero bytes so
    // it ends on a multiple of 4.
    EXPECT_EQ(std::vector<std::uint8_t>(bitmap.begin() + 122, bitmap.end()),
              (std::vector<std::uint8_t>{3, 2, 1, 6, 5, 4, 0, 0, 9, 8, 7, 12, 11, 10, 0, 0}));

    // 4 x 2 RGBA8888: B, G, R, A; compression 3 and the image size.
    std::vector<std::uint8_t> pixels(32);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i + 1);
    RefPointer<Image> rgba = MakeImage(Image::IT_RGBA8888, 4, 2, pixels);
    const std::vector<std::uint8_t> bitmap32 = DxRenderer::BuildBitmap(*rgba);
    ASSERT_EQ(bitmap32.size(), 154u);
    // The header vector is reused, so only the fields that differ are rewritten. The size is 154 =
    // 122 + 32, the width is 4 and the depth is 32. Compression 3 is BI_BITFIELDS, with an image
    // size of 32 bytes. A 16-byte row needs no padding.
    put(2, 154);
    put(18, 4);
    put(28, 32, 2);
    put(30, 3);
    put(34, 32);
    EXPECT_EQ(std::vector<std::uint8_t>(bitmap32.begin(), bitmap32.begin() + 122), header);
    // Each 32-bit pixel swaps red and blue and keeps alpha in the fourth byte.
    for (std::size_t p = 0; p < 8; ++p) {
        const std::uint8_t* out = bitmap32.data() + 122 + 4 * p;
        EXPECT_EQ(out[0], pixels[4 * p + 2]);
        EXPECT_EQ(out[1], pixels[4 * p + 1]);
        EXPECT_EQ(out[2], pixels[4 * p]);
        EXPECT_EQ(out[3], pixels[4 * p + 3]);
    }
}

TEST(TextureStages, EveryPixelComesBackThroughTheRealLoaderWhateverTheRowPadding)
{
    Fixture f;
    for (int type : {Image::IT_RGB888, Image::IT_RGBA8888}) {
        // With three-byte pixels, widths 1, 3 and 5 give rows of 3, 9 and 15 bytes. Each needs a
        // different amount of padding to reach a multiple of 4.
        for (int width : {1, 3, 5}) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", width " << width);
            const int height = 3;
            const int bpp = Image::BytesPerPixel(type);
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width * height * bpp));
            for (std::size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<std::uint8_t>(17 * i + 3);
            RefPointer<Image> image = MakeImage(type, width, height, bytes);
            IDirect3DTexture8* texture = f.renderer->CreateTexture(*image);
            ASSERT_NE(texture, nullptr);
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const std::uint8_t* p = bytes.data() + static_cast<std::size_t>((y * width + x) * bpp);
                    // The expected texel in A8R8G8B8 order. Alpha is the source's fourth byte, or
                    // 0xFF for a three-byte picture.
                    const DWORD expected = (bpp == 4 ? std::uint32_t(p[3]) << 24 : 0xFF000000u) |
                                           std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
                    // Pitch is in bytes, so it is divided by 4 to index whole texels within a row.
                    const DWORD texel = static_cast<const DWORD*>(locked.pBits)[y * (locked.Pitch / 4) + x];
                    // For three-byte pictures the texel's alpha bits are forced to FF before
                    // comparing. A format that leaves those bits undefined or opaque then passes
                    // either way.
                    EXPECT_EQ(bpp == 4 ? texel : (texel | 0xFF000000u), expected) << x << "," << y;
                }
            }
            // The test owns the texture CreateTexture returned, so it unlocks and releases it
            // before the next case.
            texture->UnlockRect(0);
            texture->Release();
        }
    }
}

TEST(TextureStages, PicturesTheDeviceCannotHoldLeaveTheirUnitAlone)
{
    Fixture f;
    RefPointer<Image> rgba4444 = MakeImage(Image::IT_RGBA4444, 2, 2, std::vector<std::uint8_t>(8, 1));
    RefPointer<Image> empty = MakeImage(Image::IT_RGB888, 0, 0, {});
    RefPointer<Image> noPixels = MakeImage(Image::IT_RGBA8888, 4, 4, {});
    // A 4444 picture, a 0 × 0 picture and one with a size but no pixel bytes all give no texture
    // and an empty bitmap.
    for (Image* image : {rgba4444.get(), empty.get(), noPixels.get()}) {
        EXPECT_EQ(f.renderer->CreateTexture(*image), nullptr);
        EXPECT_TRUE(DxRenderer::BuildBitmap(*image).empty());
    }
    RefPointer<Image> good = MakeImage(Image::IT_RGB888, 2, 2, RGB_2X2);
    RefPointer<Texture> unusable = MakeTexture(rgba4444.get());
    RefPointer<Texture> usable = MakeTexture(good.get());
    RefPointer<Texture> hollow = MakeTexture(noPixels.get());
    f.state->Set(0, usable.get());
    f.state->Set(1, unusable.get());
    f.state->Set(2, hollow.get());
    // No upload has happened yet, so this single call's record includes the creation attempts.
    f.recording->ClearCalls();
    f.renderer->SetTextureState(f.state.get());
    // Only unit 0 is set up, so stage 1 ends the program and unit 2 sees no
    // call; nothing is uploaded for units 1 and 2.
    const Calls calls = WithoutSerials(f.recording.Texts());
    // Only the usable picture reaches the loader; the other two never produce a bitmap to load.
    EXPECT_EQ(f.recording.Texts({"D3DXCreateTextureFromFileInMemoryEx"}).size(), 1u);
    for (const std::string& call : calls) {
        EXPECT_EQ(call.find("(2, "), std::string::npos) << call;
    }
    EXPECT_EQ(Calls(calls.end() - 2, calls.end()),
              (Calls{TSS(1, "D3DTSS_COLOROP", "D3DTOP_DISABLE"), "SetTexture(1, NULL)"}));
    // Both handles stay null after the failed uploads.
    EXPECT_EQ(unusable->rendererHandle, nullptr);
    EXPECT_EQ(hollow->rendererHandle, nullptr);
}
