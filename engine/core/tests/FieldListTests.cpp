// The field-list entries on exact bytes, through TestFields (every entry in
// one record): layouts, the load checks and the print tree. The round-trip,
// stream-size and fuzz tests cover the same class with random values.

#include "TestClasses.h"
#include "engine/core/tests/support/ByteWriter.h"
#include "engine/core/tests/support/RecordBytes.h"

#include <gtest/gtest.h>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// A TnxTestFields record (top level, link ID 1) naming no other record.
struct FieldsRecord {
    std::string layout = "1.04";
    std::int32_t pointCount = 2;
    std::int32_t limit = 5;
    bool colors = true;
    // The count word when it is to disagree with the points written.
    std::optional<std::int32_t> countWord;

    std::vector<std::uint8_t> Bytes() const
    {
        // String comparison orders these layout names correctly because they all have the same
        // length.
        const bool late = layout >= "1.03";
        ByteWriter w;
        w.TopLevel().Str("TnxTestFields").ObjectFields(1, "rec");
        // Flag, scale 3, spot, secret -4, mode word 2 (read as MODE_AUTO), label, point count,
        // limit.
        w.Bool8(1).F32(3.0f).Vec3({1, 2, 3}).I32(-4).I32(2).Str("tag").I32(countWord.value_or(pointCount)).I32(limit);
        for (int i = 0; i < pointCount; ++i) w.Vec3({float(i), 0, 0});
        // Presence word for the colour array; with it off, no colours follow.
        w.U32(colors ? 1 : 0);
        for (int i = 0; colors && i < pointCount; ++i) w.Color({0, float(i), 0});
        w.I32(2).Bytes("\x01\x00\x02\x00", 4); // samples 1 and 2
        // Before 1.03, six old bytes stand where the late float is; they load as late 7 and are
        // never saved.
        if (late)
            w.F32(9.0f);
        else
            w.Bytes("\xAA\xBB\xCC\xDD\xEE\xFF", 6);
        w.U32(0).U32(0).U32(0); // first, second, watch
        w.I32(1).U32(0); // one empty item
        w.I32(2).I32(77).U32(0).U32(0); // two empty slots around "between"
        return w.bytes;
    }
};

// "1.03" becomes StreamVersion(1, 3): the first character is the major number, the text after the
// dot the minor.
StreamVersion Layout(const std::string& text) { return StreamVersion(text[0] - '0', std::stoi(text.substr(2))); }

} // namespace

TEST(FieldList, LayoutsLoadTheirFieldsAndSaveTheCurrentOne)
{
    const std::vector<std::uint8_t> current = FieldsRecord{}.Bytes();
    for (const char* layout : {"1.02", "1.03", "1.04"}) {
        SCOPED_TRACE(layout);
        FieldsRecord record;
        record.layout = layout;
        RefPointer<TestFields> loaded = LoadRecords<TestFields>(record.Bytes(), Layout(layout));
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(loaded->flag);
        EXPECT_EQ(loaded->GetScale(), 3.0f);
        EXPECT_EQ(loaded->secret, -4);
        EXPECT_EQ(loaded->mode, TestFields::MODE_AUTO);
        EXPECT_EQ(loaded->label, std::optional<std::string>("tag"));
        ASSERT_EQ(loaded->pointCount, 2);
        EXPECT_EQ(loaded->points[1], Vector3(1, 0, 0));
        ASSERT_TRUE(loaded->colors);
        EXPECT_EQ(loaded->colors[1], ColorRGB(0, 1, 0));
        EXPECT_EQ(loaded->samples, (std::vector<std::uint16_t>{1, 2}));
        EXPECT_EQ(loaded->late, std::string(layout) >= "1.03" ? 9.0f : 7.0f);
        EXPECT_EQ(loaded->items.size(), 1u);
        EXPECT_EQ(loaded->slots.size(), 2u);
        EXPECT_EQ(loaded->between, 77);

        // Saved in the current layout: the late field, no old bytes.
        loaded->late = 9.0f;
        std::vector<std::uint8_t> saved = SaveRecords(loaded.get());
        EXPECT_EQ(saved, current);
        // A save is the top-level header plus the record's own stream size.
        EXPECT_EQ(saved.size(), SceneStream::TOP_LEVEL_SIZE + static_cast<std::size_t>(loaded->GetStreamSize()));
    }
}

TEST(FieldList, ImpossibleRecordsFailTheLoad)
{
    struct Case {
        const char* name;
        void (*change)(FieldsRecord&);
        std::size_t cut; // bytes dropped from the end
    };
    // Limit -1 fails the record's check; a count of 1000 against two written points runs out of
    // bytes; -2 writes a negative count and no points; dropping 3 bytes ends the record inside the
    // last slot link.
    const Case cases[] = {
        {"the check fails", [](FieldsRecord& r) { r.limit = -1; }, 0},
        {"a count larger than the bytes left", [](FieldsRecord& r) { r.countWord = 1000; }, 0},
        {"a negative count", [](FieldsRecord& r) { r.pointCount = -2; }, 0},
        {"the record ends early", [](FieldsRecord&) {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldsRecord record;
        c.change(record);
        std::vector<std::uint8_t> bytes = record.Bytes();
        bytes.resize(bytes.size() - c.cut);
        SceneStream stream;
        const std::int64_t before = Object::GetLiveCount();
        EXPECT_FALSE(stream.LoadBuffer(bytes.data(), bytes.size(), 0));
        EXPECT_FALSE(stream.GetLastError().empty());
        // Every failure keeps no objects alive and sets an error message.
        EXPECT_EQ(Object::GetLiveCount(), before);
    }
    SceneStream stream;
    FieldsRecord record;
    record.limit = -1;
    const std::vector<std::uint8_t> negative = record.Bytes();
    ASSERT_FALSE(stream.LoadBuffer(negative.data(), negative.size(), 0));
    // rfind starting at position 0 checks that the error message begins with the check's text.
    EXPECT_EQ(stream.GetLastError().rfind("a test record has a negative limit", 0), 0u) << stream.GetLastError();
}

TEST(FieldList, PrintTreeHasTheLabelledLinesInListOrder)
{
    RefPointer<TestFields> record = LoadRecords<TestFields>(FieldsRecord{}.Bytes());
    ASSERT_TRUE(record);
    record->mode = static_cast<TestFields::Mode>(12); // no name: both of its lines are left out
    auto first = new TestNode;
    first->SetName("first");
    record->first = first;
    record->second = new TestNode; // hidden
    const std::unique_ptr<PrintTree> tree = record->BuildPrintTree();
    const std::vector<std::string> lines = {"TnxTestFields <rec>",
                                            "flag = true",
                                            "scale = 3.000000",
                                            "spot = (x: 1.000000, y: 2.000000, z: 3.000000)",
                                            "",
                                            "label = tag",
                                            "point count = 2",
                                            "limit = 5",
                                            "late = 9.000000",
                                            "slot count = 2",
                                            "between = 77",
                                            "half scale = 1.500000",
                                            "",
                                            "sample count = 2"};
    ASSERT_EQ(tree->GetLineQuantity(), static_cast<int>(lines.size()));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string* line = tree->GetString(static_cast<int>(i));
        // A missing line compares as the empty string.
        EXPECT_EQ(line ? *line : "", lines[i]) << "line " << i;
    }
    // Object's tree, the first link (the empty item is no child), the shown
    // child.
    ASSERT_EQ(tree->GetChildQuantity(), 3);
    EXPECT_EQ(*tree->GetChild(0)->GetString(0), "TnxObject <rec>");
    EXPECT_EQ(*tree->GetChild(1)->GetString(0), "TnxTestNode <first>");
    EXPECT_EQ(*tree->GetChild(2)->GetString(0), "samples 2");
}
