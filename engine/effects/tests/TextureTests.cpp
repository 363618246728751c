/*
 * Tests Texture's stream records and printing: the default body byte for byte, with priority and
 * environment mode in file order, and an older layout that reads seven fields and leaves the rest
 * at defaults. It also covers the 26-line print tree with the image as a second child, and the
 * notice every live renderer gets when a texture is destroyed, newest renderer first. The fixture
 * registers the engine's classes before each test.
 */
#include "engine/core/EngineClasses.h"
#include "engine/core/tests/support/ByteWriter.h"
#include "engine/core/tests/support/RecordBytes.h"
#include "engine/core/tests/support/RecordingRenderer.h"
#include "engine/effects/Texture.h"

#include <gtest/gtest.h>

using namespace Tnx;
using namespace Tnx::test;

namespace {

class TextureTest : public testing::Test {
protected:
    void SetUp() override { RegisterEngineClasses(); }
};

// The 36 bytes every layout stores, then what 1.03 added, then the link.
ByteWriter DefaultBody()
{
    // The first 36 bytes are correction, apply, blend color, wrap mode, filter, mipmap and
    // priority; then come the environment mode, a color and sixteen integers, 80 bytes, and then
    // the image link, 120 bytes in all.
    ByteWriter w;
    w.I32(1).I32(0).Color({0, 0, 0}).I32(0).I32(0).I32(0).F32(1.0f);
    w.I32(0).Color({0, 0, 0});
    for (int i = 0; i < 16; ++i) w.I32(0);
    w.U32(0);
    return w;
}

// One RGB888 pixel takes 3 bytes.
Image* MakeImage(const char* name)
{
    auto pixels = std::make_unique<std::uint8_t[]>(3);
    return new Image(Image::IT_RGB888, 1, 1, std::move(pixels), name);
}

} // namespace

TEST_F(TextureTest, DefaultTextureSavesItsFieldsInFileOrder)
{
    RefPointer<Texture> texture = new Texture;
    EXPECT_EQ(SavedBody(texture), DefaultBody().bytes);
    // 4 + 10 is the type name with its ten characters, 12 is the link ID, empty name and empty
    // controller link, and 120 is the body: 146 in all.
    EXPECT_EQ(texture->GetStreamSize(), 4 + 10 + 12 + 120);

    // Priority comes before the environment-map mode on file.
    texture->priority = 0.25f;
    texture->envmap = Texture::EM_SPHERE;
    const std::vector<std::uint8_t> body = SavedBody(texture);
    ASSERT_EQ(body.size(), 120u);
    ByteWriter expected;
    expected.F32(0.25f).I32(2);
    // Priority is the last of the first 36 bytes, at offset 32, and the environment mode is the
    // first added field, at 36; EM_SPHERE is saved as 2.
    EXPECT_EQ(std::vector<std::uint8_t>(body.begin() + 32, body.begin() + 40), expected.bytes);

    RefPointer<Texture> loaded = LoadRecords<Texture>(SaveRecords(texture));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->priority, 0.25f);
    EXPECT_EQ(loaded->envmap, Texture::EM_SPHERE);
}

TEST_F(TextureTest, OldLayoutReadsSevenFieldsAndKeepsTheRestAtDefaults)
{
    ByteWriter w;
    w.TopLevel().Str("TnxTexture").ObjectFields(1);
    w.I32(0).I32(Texture::AM_MODULATE).Color({0.5f, 0.25f, 1}).I32(Texture::WM_WRAP_S_WRAP_T);
    // The seven fields take 36 bytes and the image link follows, 40 bytes in all.
    w.I32(Texture::FM_LINEAR).I32(Texture::MM_LINEAR_LINEAR).F32(0.5f).U32(0);

    // Version 1.2 selects the older layout; each field it lacks keeps the constructor's default.
    RefPointer<Texture> texture = LoadRecords<Texture>(w.bytes, StreamVersion(1, 2));
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->correction, Texture::CM_AFFINE);
    EXPECT_EQ(texture->apply, Texture::AM_MODULATE);
    EXPECT_EQ(texture->blendColor, ColorRGB(0.5f, 0.25f, 1));
    EXPECT_EQ(texture->uvMode, Texture::WM_WRAP_S_WRAP_T);
    EXPECT_EQ(texture->filter, Texture::FM_LINEAR);
    EXPECT_EQ(texture->mipmap, Texture::MM_LINEAR_LINEAR);
    EXPECT_EQ(texture->priority, 0.5f);
    EXPECT_EQ(texture->envmap, Texture::EM_NONE);
    EXPECT_EQ(texture->borderColor, ColorRGB(0, 0, 0));
    EXPECT_EQ(texture->combineFuncRGB, Texture::CF_REPLACE);
    EXPECT_EQ(texture->combineSrcAlpha[2], Texture::CS_TEXTURE);
    EXPECT_EQ(texture->combineScaleAlpha, Texture::CSC_ONE);
    // Saved again, it has every field of the current layout.
    EXPECT_EQ(SavedBody(texture).size(), 120u);

    // The same record read as a current one runs out of bytes.
    EXPECT_FALSE(LoadRecords<Texture>(w.bytes, StreamVersion(1, 4)));
}

TEST_F(TextureTest, PrintTreeHasTwentySixLinesAndTheImageAsSecondChild)
{
    RefPointer<Texture> texture = new Texture;
    texture->combineFuncRGB = Texture::CF_MODULATE;
    texture->combineOpAlpha[2] = Texture::CO_ONE_MINUS_SRC_ALPHA;
    texture->uvMode = Texture::WM_WRAP_S_WRAP_T;
    texture->apply = static_cast<Texture::ApplyMode>(99);  // no name: the line stays empty
    std::unique_ptr<PrintTree> tree = texture->BuildPrintTree();
    // A header line and 25 field lines.
    EXPECT_EQ(tree->GetLineQuantity(), 26);
    EXPECT_EQ(tree->GetChildQuantity(), 1);
    const struct {
        int line;
        const char* text;
    } lines[] = {
        {1, "correction = PERSPECTIVE"},       {3, "CombFuncRGB = MODULATE"},
        {4, "CombineFuncAlpha = REPLACE"},     {5, "CombineSrc0RGB = TEXTURE"},
        {16, "CombineOp2Alpha = ONE_MINUS_SRC_ALPHA"}, {17, "CombineScaleRGB = ONE"},
        {19, "uv mode = WRAP_S_WRAP_T"},       {20, "filter = NEAREST"},
        {21, "mipmap = NONE"},                 {22, "envmap = NONE"},
        {24, "priority = 1.000000"},
    };
    for (const auto& expected : lines) {
        ASSERT_TRUE(tree->GetString(expected.line)) << expected.line;
        EXPECT_EQ(*tree->GetString(expected.line), expected.text);
    }
    EXPECT_EQ(tree->GetString(2), nullptr);
    // Print order differs from file order: blend color comes after envmap, then priority, then
    // border color.
    EXPECT_EQ(tree->GetString(23)->rfind("blend color =", 0), 0u);
    EXPECT_EQ(tree->GetString(25)->rfind("border color =", 0), 0u);

    texture->image = MakeImage("dust.tnf");
    // Setting an image adds it as a second child.
    EXPECT_EQ(texture->BuildPrintTree()->GetChildQuantity(), 2);
    // While the texture is unnamed, the search finds the image; once both share the name, the
    // texture itself is found first, and FindAllByName lists it before the image.
    EXPECT_EQ(texture->FindByName("dust.tnf"), texture->image.get());
    texture->SetName("dust.tnf");
    EXPECT_EQ(texture->FindByName("dust.tnf"), texture.get());
    std::vector<Object*> found;
    texture->FindAllByName("dust.tnf", found);
    EXPECT_EQ(found, (std::vector<Object*>{texture.get(), texture->image.get()}));
}

TEST_F(TextureTest, EveryLiveRendererHearsOfADyingTextureNewestFirstWhileItsImageLives)
{
    std::vector<std::string> heard;
    RecordingRenderer older;
    auto younger = std::make_unique<RecordingRenderer>();
    // The listeners read dying through a reference, so they always see the texture being destroyed
    // now.
    Texture* dying = new Texture;
    dying->SetName("ad");
    dying->image = MakeImage("ad.tnf");
    auto listen = [&](const char* who) {
        return [&heard, &dying, who](const std::string& call) {
            // The texture and its image are still whole here.
            heard.push_back(std::string(who) + " " + call + " " + dying->image->GetName());
        };
    };
    older.onCall = listen("older");
    younger->onCall = listen("younger");

    RefPointer<Texture> holder = dying;
    // Dropping the last reference destroys the texture; the call text carries the texture's name,
    // and the newer renderer is told first.
    holder = nullptr;
    EXPECT_EQ(heard, (std::vector<std::string>{"younger TextureDestroyed ad ad.tnf", "older TextureDestroyed ad ad.tnf"}));

    // A renderer that is gone is no longer told.
    younger.reset();
    heard.clear();
    dying = new Texture;
    dying->image = MakeImage("next.tnf");
    holder = dying;
    holder = nullptr;
    // An unnamed texture appears as ?, and only the surviving renderer hears of it.
    EXPECT_EQ(heard, (std::vector<std::string>{"older TextureDestroyed ? next.tnf"}));
}
