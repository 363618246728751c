/*
 * Checks ten value-only render states against one table of cases. For each, it checks the default
 * body byte for byte and its stream size, and that the shared default instance writes the same
 * bytes. It also checks that a fully changed instance survives a save and load, how boolean bytes
 * are read, and the print trees, including enumeration values with no name. Body strips the
 * top-level marker and Object's part of a saved record, so cases compare only each state's own
 * fields. LoadOne and ReloadOne return the first loaded object, still held after their stream is
 * gone.
 */
#include "engine/core/EngineClasses.h"
#include "engine/core/tests/support/ByteWriter.h"
#include "engine/effects/AlphaState.h"
#include "engine/effects/CullState.h"
#include "engine/effects/DitherState.h"
#include "engine/effects/FogState.h"
#include "engine/effects/MaterialState.h"
#include "engine/effects/PolygonOffsetState.h"
#include "engine/effects/ShadeState.h"
#include "engine/effects/VertexColorState.h"
#include "engine/effects/WireframeState.h"
#include "engine/effects/ZBufferState.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Tnx;
using Tnx::test::ByteWriter;

namespace {

class ValueStateTest : public testing::Test {
protected:
    void SetUp() override { RegisterEngineClasses(); }
};

// The bytes a lone top-level object saves after its marker and Object's
// fields.
std::vector<std::uint8_t> Body(Object* object)
{
    SceneStream stream;
    stream.InsertTopLevel(object);
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(stream.SaveBuffer(bytes)) << stream.GetLastError();
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(SceneStream::TOP_LEVEL_SIZE + object->GetStreamSize()));
    const auto skip = static_cast<std::size_t>(SceneStream::TOP_LEVEL_SIZE + object->Object::GetStreamSize());
    return skip <= bytes.size() ? std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(skip), bytes.end())
                                : std::vector<std::uint8_t>{};
}

// Loads records and returns the first top-level object (held).
RefPointer<Object> LoadOne(const std::vector<std::uint8_t>& bytes)
{
    SceneStream stream;
    EXPECT_TRUE(stream.LoadBuffer(bytes.data(), bytes.size(), 0)) << stream.GetLastError();
    // The stream goes away on return; the RefPointer built here keeps the object alive.
    return stream.GetObjectAt(0);
}

// Round trip through a single top-level record.
RefPointer<Object> ReloadOne(Object* object)
{
    SceneStream stream;
    stream.InsertTopLevel(object);
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(stream.SaveBuffer(bytes));
    return LoadOne(bytes);
}

// A named case: a way to make a default instance, the body that instance must save, and a way to
// make a changed one.
struct StateCase {
    const char* name;
    std::function<RenderState*()> makeDefault;
    std::vector<std::uint8_t> defaultBody;
    // Sets every field to a value other than its default.
    std::function<RenderState*()> makeChanged;
};

// The order is relied on: the spot check below takes index 3 as the FogState case.
std::vector<StateCase> Cases()
{
    return {
        {"AlphaState", [] { return new AlphaState; },
         ByteWriter().Bool8(0).I32(4).I32(5).Bool8(0).I32(7).F32(0).bytes,
         [] {
             auto* s = new AlphaState;
             s->blendEnabled = true;
             s->srcBlend = AlphaState::SBF_SRC_ALPHA_SATURATE;
             s->dstBlend = AlphaState::DBF_ONE_MINUS_SRC_COLOR;
             s->testEnabled = true;
             s->test = AlphaState::TF_GEQUAL;
             s->reference = 0.25f;
             return s;
         }},
        {"DitherState", [] { return new DitherState; }, ByteWriter().Bool8(0).bytes,
         [] {
             auto* s = new DitherState;
             s->enabled = true;
             return s;
         }},
        {"CullState", [] { return new CullState; }, ByteWriter().Bool8(1).I32(0).I32(1).bytes,
         [] {
             auto* s = new CullState;
             s->enabled = false;
             s->frontFace = CullState::FT_CW;
             s->cullFace = CullState::CT_FRONT;
             return s;
         }},
        {"FogState", [] { return new FogState; },
         ByteWriter().Bool8(0).F32(0).F32(1).F32(1).Color({0, 0, 0}).I32(0).I32(0).bytes,
         [] {
             auto* s = new FogState;
             s->enabled = true;
             s->start = 2;
             s->end = 30;
             s->density = 0.5f;
             s->color = ColorRGB(0.1f, 0.2f, 0.3f);
             s->densityFunction = FogState::DF_EXPSQR;
             s->applyFunction = FogState::AF_PIXEL;
             return s;
         }},
        {"MaterialState", [] { return new MaterialState; },
         ByteWriter()
             .Color({0, 0, 0})
             .Color({0.2f, 0.2f, 0.2f})
             .Color({0.8f, 0.8f, 0.8f})
             .Color({0, 0, 0})
             .F32(1)
             .F32(1)
             .bytes,
         [] {
             auto* s = new MaterialState;
             s->emissive = ColorRGB(1, 0, 0);
             s->ambient = ColorRGB(0, 1, 0);
             s->diffuse = ColorRGB(0, 0, 1);
             s->specular = ColorRGB(0.5f, 0.5f, 0.5f);
             s->shininess = 12;
             s->alpha = 0.5f;
             return s;
         }},
        {"PolygonOffsetState", [] { return new PolygonOffsetState; },
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x00, 0xC0},
         [] {
             auto* s = new PolygonOffsetState;
             s->fillEnabled = s->lineEnabled = s->pointEnabled = true;
             s->scale = 3;
             s->bias = 4;
             return s;
         }},
        {"ShadeState", [] { return new ShadeState; }, ByteWriter().I32(1).bytes,
         [] {
             auto* s = new ShadeState;
             s->mode = ShadeState::SM_FLAT;
             return s;
         }},
        {"VertexColorState", [] { return new VertexColorState; }, ByteWriter().I32(0).I32(1).bytes,
         [] {
             auto* s = new VertexColorState;
             s->source = VertexColorState::SM_DIFFUSE;
             s->lighting = VertexColorState::LM_EMISSIVE;
             return s;
         }},
        {"WireframeState", [] { return new WireframeState; }, ByteWriter().Bool8(0).bytes,
         [] {
             auto* s = new WireframeState;
             s->enabled = true;
             return s;
         }},
        {"ZBufferState", [] { return new ZBufferState; }, ByteWriter().Bool8(0).Bool8(0).I32(7).bytes,
         [] {
             auto* s = new ZBufferState;
             s->enabled = true;
             s->writable = true;
             // compare takes its values from AlphaState's test functions.
             s->compare = AlphaState::TF_LEQUAL;
             return s;
         }},
    };
}

// Null lines become "<unset>", so whole trees can be compared as lists of strings.
std::vector<std::string> Lines(const PrintTree& tree)
{
    std::vector<std::string> lines;
    for (int i = 0; i < tree.GetLineQuantity(); ++i) {
        const std::string* line = tree.GetString(i);
        lines.push_back(line ? *line : "<unset>");
    }
    return lines;
}

} // namespace

TEST_F(ValueStateTest, DefaultBodiesAndStreamSizes)
{
    for (const StateCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        RefPointer<RenderState> state = c.makeDefault();
        // Each type's name is its case name with the Tnx prefix.
        EXPECT_EQ(std::string(state->GetTypeInfo().GetName()), std::string("Tnx") + c.name);
        // The state's size is exactly Object's part plus the expected body.
        EXPECT_EQ(state->GetStreamSize(), state->Object::GetStreamSize() + static_cast<int>(c.defaultBody.size()));
        EXPECT_EQ(Body(state), c.defaultBody);
        // The default instance carries the same defaults.
        EXPECT_EQ(Body(RenderState::GetDefault(state->GetType())), c.defaultBody);
    }
}

TEST_F(ValueStateTest, EveryFieldSurvivesASaveAndLoad)
{
    for (const StateCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        RefPointer<RenderState> changed = c.makeChanged();
        changed->SetName("state");
        const std::vector<std::uint8_t> body = Body(changed);
        // Each changed field moves at least one byte off the default body.
        ASSERT_NE(body, c.defaultBody);
        // Reloading and saving again must give the same bytes, which covers every field at once.
        RefPointer<Object> loaded = ReloadOne(changed);
        ASSERT_TRUE(loaded);
        ASSERT_TRUE(loaded->IsExactType(changed->GetTypeInfo()));
        EXPECT_STREQ(loaded->GetName(), "state");
        EXPECT_EQ(Body(loaded), body);
    }
    // Spot checks of the fields themselves.
    RefPointer<FogState> fog = static_cast<FogState*>(Cases()[3].makeChanged());
    RefPointer<Object> loaded = ReloadOne(fog);
    auto* back = loaded->CastTo<FogState>();
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->enabled);
    EXPECT_EQ(back->end, 30.0f);
    EXPECT_EQ(back->color, ColorRGB(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(back->densityFunction, FogState::DF_EXPSQR);
}

TEST_F(ValueStateTest, BooleanBytesReadNonzeroAsTrueAndSaveOne)
{
    ByteWriter w;
    // Boolean bytes 2 and 0xFF, and 3 as the compare function.
    w.TopLevel().Str("TnxZBufferState").ObjectFields(1).Bool8(2).Bool8(0xFF).I32(3);
    RefPointer<Object> loaded = LoadOne(w.bytes);
    auto* z = loaded ? loaded->CastTo<ZBufferState>() : nullptr;
    ASSERT_NE(z, nullptr);
    EXPECT_TRUE(z->enabled);
    EXPECT_TRUE(z->writable);
    EXPECT_EQ(z->compare, AlphaState::TF_LEQUAL);
    // Booleans are written back as 1, whatever nonzero byte was read.
    EXPECT_EQ(Body(z), ByteWriter().Bool8(1).Bool8(1).I32(3).bytes);
}

TEST_F(ValueStateTest, PrintTreeOfDefaultAlphaState)
{
    RefPointer<AlphaState> alpha = new AlphaState;
    alpha->SetName("glass");
    const std::unique_ptr<PrintTree> tree = alpha->BuildPrintTree();
    const std::vector<std::string> expected = {
        "TnxAlphaState <glass>", "blend = false",     "src blend = SRC_ALPHA", "dst blend = ONE_MINUS_SRC_ALPHA",
        "test = false",          "test func = ALWAYS", "test ref = 0.000000",
    };
    EXPECT_EQ(Lines(*tree), expected);
    // Each base class prints as a child tree, RenderState under AlphaState and Object under
    // RenderState, each carrying the same name.
    ASSERT_EQ(tree->GetChildQuantity(), 1);
    const PrintTree* base = tree->GetChild(0);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(Lines(*base), std::vector<std::string>{"TnxRenderState <glass>"});
    ASSERT_EQ(base->GetChildQuantity(), 1);
    EXPECT_EQ(*base->GetChild(0)->GetString(0), "TnxObject <glass>");
}

TEST_F(ValueStateTest, PrintLinesOfEnumerationsAndValues)
{
    RefPointer<FogState> fog = new FogState;
    fog->densityFunction = FogState::DF_EXPSQR;
    fog->applyFunction = FogState::AF_PIXEL;
    // An unnamed state's header has no angle-bracket part; floats print with six decimals, and
    // colors print as r, g, b.
    EXPECT_EQ(Lines(*fog->BuildPrintTree()),
              (std::vector<std::string>{"TnxFogState", "enabled = false", "start = 0.000000", "end = 1.000000",
                                        "density = 1.000000", "color = (r: 0.000000, g: 0.000000, b: 0.000000)",
                                        "density func = EXPSQR", "apply func = PIXEL"}));
    RefPointer<ZBufferState> z = new ZBufferState;
    z->compare = AlphaState::TF_LEQUAL;
    EXPECT_EQ(Lines(*z->BuildPrintTree()),
              (std::vector<std::string>{"TnxZBufferState", "enabled = false", "write = false", "compare func = LEQUAL"}));
    RefPointer<AlphaState> alpha = new AlphaState;
    alpha->srcBlend = AlphaState::SBF_DST_COLOR;
    alpha->dstBlend = AlphaState::DBF_SRC_COLOR;
    const std::vector<std::string> lines = Lines(*alpha->BuildPrintTree());
    EXPECT_EQ(lines[2], "src blend = DST_COLOR");
    EXPECT_EQ(lines[3], "dst blend = SRC_COLOR");
    // SRC_ALPHA_SATURATE exists only as a source factor.
    alpha->srcBlend = AlphaState::SBF_SRC_ALPHA_SATURATE;
    // 8 has no name among the destination factors, so its line is left null.
    alpha->dstBlend = static_cast<AlphaState::DestinationBlend>(8);
    const std::vector<std::string> saturate = Lines(*alpha->BuildPrintTree());
    EXPECT_EQ(saturate[2], "src blend = SRC_ALPHA_SATURATE");
    EXPECT_EQ(saturate[3], "<unset>");
    RefPointer<CullState> cull = new CullState;
    EXPECT_EQ(Lines(*cull->BuildPrintTree()),
              (std::vector<std::string>{"TnxCullState", "enabled = true", "front face = CCW", "cull face = BACK"}));
    RefPointer<VertexColorState> vc = new VertexColorState;
    EXPECT_EQ(Lines(*vc->BuildPrintTree()),
              (std::vector<std::string>{"TnxVertexColorState", "source = IGNORE", "lighting = DIFFUSE"}));
}

TEST_F(ValueStateTest, OutOfRangeEnumerationsPrintUnsetAndStreamUnchanged)
{
    // Values outside the shade modes, down to the smallest 32-bit integer.
    for (std::int32_t value : {5, -1, 2, static_cast<std::int32_t>(0x80000000)}) {
        SCOPED_TRACE(value);
        RefPointer<ShadeState> shade = new ShadeState;
        shade->mode = static_cast<ShadeState::ShadeMode>(value);
        const std::unique_ptr<PrintTree> tree = shade->BuildPrintTree();
        EXPECT_EQ(Lines(*tree), (std::vector<std::string>{"TnxShadeState", "<unset>"}));
        // A tree with a null line still yields text.
        EXPECT_FALSE(tree->ToText(2).empty());
        // The value is written as it stands and read back unchanged.
        EXPECT_EQ(Body(shade), ByteWriter().I32(value).bytes);
        RefPointer<Object> loaded = ReloadOne(shade);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(static_cast<std::int32_t>(loaded->CastTo<ShadeState>()->mode), value);
    }
}
