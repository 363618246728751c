#include "engine/core/ColorRGB.h"
#include "engine/core/PrintTree.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>

using namespace Tnx;

namespace {

std::unique_ptr<PrintTree> Leaf(const std::string& header, std::vector<std::string> lines = {})
{
    // The constructor arguments are line quantity, line grow-by, child quantity and child grow-by,
    // as the growth test shows; a leaf has one header plus the given lines and no children.
    auto tree = std::make_unique<PrintTree>(static_cast<int>(lines.size()) + 1, 0, 0, 0);
    tree->SetString(0, header);
    for (std::size_t i = 0; i < lines.size(); ++i) tree->SetString(static_cast<int>(i) + 1, lines[i]);
    return tree;
}

} // namespace

TEST(PrintTreeWrite, IndentsLinesAndChildrenByDepth)
{
    auto root = Leaf("TnxNode <root>", {"children =  1"});
    auto base = Leaf("TnxSpatial <root>", {"local scale = 1.000000"});
    base->SetChild(0, Leaf("TnxObject <root>", {"ID   = 7"}));
    auto root2 = std::make_unique<PrintTree>(2, 0, 2, 0);
    root2->SetString(0, "TnxNode <root>");
    root2->SetString(1, "children =  1");
    root2->SetChild(0, std::move(base));
    root2->SetChild(1, Leaf("TnxTriMesh <mesh>"));

    // With step 2, a header at depth d starts after 2d spaces with the marker "d:" padded to four
    // characters, and its other lines are indented to the header text, at 2d + 4.
    EXPECT_EQ(root2->ToText(2),
              "0:  TnxNode <root>\n"
              "    children =  1\n"
              "  1:  TnxSpatial <root>\n"
              "      local scale = 1.000000\n"
              "    2:  TnxObject <root>\n"
              "        ID   = 7\n"
              "  1:  TnxTriMesh <mesh>\n");
}

TEST(PrintTreeWrite, DepthMarkerWidthAndMissingHeader)
{
    // Eleven levels, each holding the next; the deepest one has no lines.
    std::unique_ptr<PrintTree> tree = std::make_unique<PrintTree>(0, 0, 0, 0);
    for (int depth = 9; depth >= 0; --depth) {
        auto parent = std::make_unique<PrintTree>(1, 0, 1, 0);
        parent->SetString(0, "level " + std::to_string(depth));
        parent->SetChild(0, std::move(tree));
        tree = std::move(parent);
    }
    const std::string text = tree->ToText(1);
    // With step 1, depth 9 gets 9 spaces and "9:  "; depth 10's two-digit marker leaves one blank,
    // and a node with no lines at all prints "<no header>".
    EXPECT_NE(text.find("\n         9:  level 9\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n          10: <no header>\n"), std::string::npos) << text;
}

TEST(PrintTreeWrite, GrowthAndEmptyEntriesAreSkipped)
{
    PrintTree tree(1, 0, 0, 0);
    tree.SetString(0, "header");
    // Past the end with grow-by 0 grows to index + 1.
    tree.SetString(3, "third");
    EXPECT_EQ(tree.GetLineQuantity(), 4);
    // Grow-by above 0 adds that many entries beyond the index.
    PrintTree grown(0, 5, 0, 2);
    grown.SetString(1, "x");
    // Index 1 plus grow-by 5 gives 6 lines; child index 0 plus grow-by 2 gives 2 children.
    EXPECT_EQ(grown.GetLineQuantity(), 6);
    grown.SetChild(0, Leaf("c"));
    EXPECT_EQ(grown.GetChildQuantity(), 2);

    // Lines 1 and 2 and the missing child are never set and print nothing.
    tree.SetChild(1, Leaf("child"));
    EXPECT_EQ(tree.ToText(4), "0:  header\n    third\n    1:  child\n");

    // Replacing hands back the previous text.
    EXPECT_EQ(tree.SetString(3, "new"), std::optional<std::string>("third"));
    EXPECT_EQ(tree.SetString(2, "fresh"), std::nullopt);
}

TEST(PrintTreeWrite, HeaderWithoutLineZeroStillWritesMarker)
{
    PrintTree tree(2, 0, 0, 0);
    tree.SetString(1, "value = 1");
    EXPECT_EQ(tree.ToText(4), "0:  \n    value = 1\n");
}

TEST(PrintFormatters, FloatTextAndValueFormats)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {FLT_MAX, "INFINITY"},       {-FLT_MAX, "-INFINITY"},
        {inf, "INFINITY"},           {-inf, "-INFINITY"},
        {1.5f, "1.500000"},          {-0.0f, "-0.000000"},
        {std::numeric_limits<float>::quiet_NaN(), "NAN"},
        {-std::numeric_limits<float>::quiet_NaN(), "NAN"},
        {std::nextafter(FLT_MAX, 0.0f), "340282326356119256160033759537265639424.000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(FloatText(c.value), c.text);
    EXPECT_EQ(DoubleText(DBL_MAX), "INFINITY");
    // DoubleText has a higher threshold, so FLT_MAX widened to double prints in full.
    EXPECT_EQ(DoubleText(static_cast<double>(FLT_MAX)), "340282346638528859811704183484516925440.000000");
    EXPECT_EQ(DoubleText(0.25), "0.250000");

    EXPECT_EQ(FormatEntry("flag =", true), "flag = true");
    EXPECT_EQ(FormatEntry("flag =", false), "flag = false");
    EXPECT_EQ(FormatEntry("c =", 'q'), "c = q");
    EXPECT_EQ(FormatEntry("u =", static_cast<unsigned char>(200)), "u = 200");
    EXPECT_EQ(FormatEntry("s =", static_cast<short>(-3)), "s = -3");
    EXPECT_EQ(FormatEntry("us =", static_cast<unsigned short>(65535)), "us = 65535");
    EXPECT_EQ(FormatEntry("i =", -7), "i = -7");
    EXPECT_EQ(FormatEntry("ID   =", 4294967295u), "ID   = 4294967295");
    EXPECT_EQ(FormatEntry("l =", -9L), "l = -9");
    EXPECT_EQ(FormatEntry("ul =", 9UL), "ul = 9");
    EXPECT_EQ(FormatEntry("f =", 2.0f), "f = 2.000000");
    EXPECT_EQ(FormatEntry("name =", "abc"), "name = abc");
    EXPECT_EQ(FormatEntry("v =", Vector3(1, -FLT_MAX, 0.5f)), "v = (x: 1.000000, y: -INFINITY, z: 0.500000)");
    EXPECT_EQ(FormatEntry("uv =", Vector2(0.25f, FLT_MAX)), "uv = (x: 0.250000, y: INFINITY)");
    // Colours print raw: infinity as the C library spells it.
    EXPECT_EQ(FormatEntry("c =", ColorRGB(inf, 0.5f, 1)), "c = (r: inf, g: 0.500000, b: 1.000000)");
    // Only the label prefix is checked, since pointer text depends on the platform.
    EXPECT_EQ(FormatEntry("p =", static_cast<const void*>(nullptr)).rfind("p = ", 0), 0u);
}

TEST(PrintFormatters, HeaderUsesTheGivenRecord)
{
    // TypeInfo names carry a "Tnx" prefix; FormatHeader adds " <name>" for any non-null name, even
    // an empty one, and nothing for null.
    static const TypeInfo base("Thing", nullptr);
    static const TypeInfo derived("SpecialThing", &base);
    EXPECT_STREQ(derived.GetName(), "TnxSpecialThing");
    EXPECT_EQ(FormatHeader(derived, "root"), "TnxSpecialThing <root>");
    EXPECT_EQ(FormatHeader(base, nullptr), "TnxThing");
    EXPECT_EQ(FormatHeader(base, ""), "TnxThing <>");
    EXPECT_EQ(CopyText("controllers"), "controllers");
}
