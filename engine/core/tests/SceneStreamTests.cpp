/*
 * Tests of the scene stream's loading, saving and file handling, each run against a fresh stream
 * whose fixture checks in TearDown that the live object count is back where it started, so every
 * test is also a leak check. Inputs are byte images built with ByteWriter, a 21-byte header plus
 * records, and are loaded from memory. What loads is compared field by field or byte by byte with
 * what Save produces. Many cases then reload the saved records with LoadBuffer and save again,
 * requiring identical bytes. Table-driven cases cover header parsing, link and cycle rules,
 * malformed records, cut-off and flipped bytes, piecewise file reading and whole-file replacement
 * under a file size limit.
 */
#include "TestClasses.h"
#include "engine/core/tests/support/ByteWriter.h"

#include "engine/core/FactoryRegistry.h"
#include "engine/core/Image.h"
#include "engine/core/PrintTree.h"
#include "engine/core/SceneStream.h"
#include "engine/core/TriMesh.h"
#include "platform/paths/Paths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>

#include <sys/resource.h>

using namespace Tnx;
using Tnx::test::ByteWriter;
using Tnx::test::TestController;
using Tnx::test::TestNode;

namespace {

// Fixture shared by the TEST_F cases: the baseline taken in SetUp lets TearDown catch any object
// that a load, a failed load or a save kept alive.
class SceneStreamTest : public testing::Test {
protected:
    void SetUp() override { m_live = Object::GetLiveCount(); }
    void TearDown() override
    {
        // The stream must be destroyed before the count is compared, or objects it still holds
        // would be reported as leaked.
        m_stream.reset();
        EXPECT_EQ(Object::GetLiveCount(), m_live) << "objects leaked";
    }

    // Each call starts from a brand-new stream, so nothing from an earlier load, failed or not,
    // can affect this one; resetting the old pointer frees whatever it held.
    bool Load(const std::vector<std::uint8_t>& bytes)
    {
        m_stream = std::make_unique<SceneStream>();
        return m_stream->LoadFromMemory(bytes.data(), bytes.size());
    }
    SceneStream& S() { return *m_stream; }
    // SaveBuffer writes the records without the 21-byte header, which is why other tests compare
    // its output against ByteWriter bytes from offset 21 on. On failure the test is marked failed
    // with the stream's error and the partial output is returned.
    std::vector<std::uint8_t> Save()
    {
        std::vector<std::uint8_t> out;
        EXPECT_TRUE(m_stream->SaveBuffer(out)) << m_stream->GetLastError();
        return out;
    }
    // Returns the top-level object at index i cast to T; an index with no object gives null
    // without calling CastTo.
    template <class T>
    T* Top(int i)
    {
        Object* o = m_stream->GetObjectAt(i);
        return o ? o->CastTo<T>() : nullptr;
    }

    // Constructed up front so tests that only insert and save can use S() without calling Load
    // first.
    std::unique_ptr<SceneStream> m_stream = std::make_unique<SceneStream>();
    std::int64_t m_live = 0;
};

// Prefixes header-less records with ByteWriter's default header, turning a record list into a
// whole file for Load.
std::vector<std::uint8_t> WithHeader(const std::vector<std::uint8_t>& records)
{
    ByteWriter w;
    w.Header();
    w.Bytes(records.data(), records.size());
    return w.bytes;
}

// Three records: a top-level node holding a controller and an unmarked child
// that comes later in the file.
std::vector<std::uint8_t> ThreeRecords()
{
    // Root has ID 5, is marked top-level, holds child 9, watches 9 and starts its controller chain
    // at 7. Controller 7 points back at 5 with no next, and leaf 9 has no children, so only the
    // root is reachable from the list.
    ByteWriter w;
    w.Header();
    w.TopLevel().TestNode(5, {9}, 9, "root", 7);
    w.TestController(7, 5, 0, "spin");
    w.TestNode(9, {}, 0, "leaf");
    return w.bytes;
}

} // namespace

TEST(StreamVersionParse, HeaderTable)
{
    // A major and minor of -1 mean the text was rejected before any number was read; a parsed but
    // unusable version keeps its numbers and reports IsValid false.
    struct Case {
        std::string text;  // the 21 bytes (padded with NUL)
        int major, minor;
        bool valid;
    };
    // Sixteen characters, so a four-character version makes 20 and the zero-filled buffer supplies
    // the NUL that completes the 21-byte header.
    const std::string p = "Tarnuxe Version ";
    const Case cases[] = {
        {p + "1.04", 1, 4, true},
        {p + "9.99", 9, 99, true},
        {p + "1.00", 1, 0, true},
        {p + "0.50", 0, 50, false},
        {p + "1.0", -1, -1, false},     // 19 characters before the NUL
        {p + "1.045", -1, -1, false},   // 21 characters: byte 20 is not NUL
        {p + "X.04", -1, -1, false},
        {"Tarnuxe version 1.04", -1, -1, false},
        {"Tarnuxe Versio  1.04", -1, -1, false},
        {p + "+1.4", -1, -1, false},
        {p + "1.-4", 1, -4, false},
        // The number scan skips blanks, so these pass.
        {p + " 1.0", 1, 0, true},
        {p + "1. 4", 1, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char header[32] = {};
        // The copy is clipped to the 32-byte buffer and the rest stays zero, so shorter texts are
        // NUL padded exactly as a file header would be.
        std::memcpy(header, c.text.data(), std::min<std::size_t>(c.text.size(), sizeof header));
        const StreamVersion v = StreamVersion::Parse(header);
        EXPECT_EQ(v.GetMajor(), c.major);
        EXPECT_EQ(v.GetMinor(), c.minor);
        EXPECT_EQ(v.IsValid(), c.valid);
    }
    // A null header yields the rejected form rather than a crash.
    EXPECT_EQ(StreamVersion::Parse(nullptr).GetMajor(), -1);
    // The combined value puts the major before two decimal digits of minor: 1.04 becomes 104, so
    // 2.00 (200) orders above 1.99 (199).
    EXPECT_EQ(StreamVersion(1, 4).GetCombined(), 104);
    EXPECT_TRUE(StreamVersion(1, 3) < StreamVersion(1, 4));
    EXPECT_TRUE(StreamVersion(2, 0) > StreamVersion(1, 99));
}

TEST_F(SceneStreamTest, HeaderOnlyFileLoadsEmptyAndBadHeadersFail)
{
    // A header alone is a complete, empty scene of exactly 21 bytes whose version is remembered by
    // the stream.
    ByteWriter ok;
    ok.Header("1.04");
    ASSERT_EQ(ok.bytes.size(), 21u);
    EXPECT_TRUE(Load(ok.bytes));
    EXPECT_EQ(S().GetObjectCount(), 0);
    EXPECT_EQ(S().GetVersion(), StreamVersion(1, 4));

    // Each rejected header must leave an error text behind, not only a false result.
    for (const char* version : {"0.50", "X.04", "10.0"}) {
        ByteWriter bad;
        bad.Header(version);
        EXPECT_FALSE(Load(bad.bytes)) << version;
        EXPECT_FALSE(S().GetLastError().empty());
    }
    // Dropping the final NUL makes the file 20 bytes long, which fails even though its text is a
    // valid version.
    const std::vector<std::uint8_t> shorter(ok.bytes.begin(), ok.bytes.end() - 1);
    EXPECT_FALSE(Load(shorter));
}

TEST_F(SceneStreamTest, MarkedRecordsAreTopLevelAndForwardLinksResolve)
{
    // The leaf's record comes after the root that links to it, so this only passes if links are
    // resolved after all records are read.
    ASSERT_TRUE(Load(ThreeRecords())) << S().GetLastError();
    ASSERT_EQ(S().GetObjectCount(), 1);
    auto* root = Top<TestNode>(0);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->GetName(), "root");
    // These field values are what ByteWriter's TestNode writes by default; the same values appear
    // in the address-ID test's leaf.
    EXPECT_EQ(root->value, 1.5f);
    EXPECT_EQ(root->position, Vector3(1, 2, 3));
    EXPECT_EQ(root->uv, Vector2(4, 5));
    EXPECT_EQ(root->color, ColorRGB(0.25f, 0.5f, 0.75f));
    EXPECT_TRUE(root->flag);
    EXPECT_EQ(root->number, -9);
    EXPECT_EQ(root->extra, 11);

    // The unmarked child is kept alive by the link to it.
    ASSERT_EQ(root->children.size(), 1u);
    auto* leaf = root->children[0]->CastTo<TestNode>();
    ASSERT_NE(leaf, nullptr);
    EXPECT_STREQ(leaf->GetName(), "leaf");
    // One reference only: the children list owns the leaf, while the watch link to the same object
    // adds none.
    EXPECT_EQ(leaf->GetReferences(), 1);
    EXPECT_EQ(root->watch, leaf);

    // The controller chain and its back pointer are restored.
    auto* spin = root->GetControllers();
    ASSERT_NE(spin, nullptr);
    EXPECT_STREQ(spin->GetName(), "spin");
    EXPECT_EQ(spin->GetObject(), root);
    EXPECT_EQ(spin->GetRepeatType(), 1);
    EXPECT_EQ(spin->GetMaxTime(), 10.0f);
    EXPECT_EQ(spin->GetFrequency(), 2.0f);
    EXPECT_TRUE(spin->IsActive());
    // The back pointer takes no reference; the chain head does.
    EXPECT_EQ(root->GetReferences(), 1);
    EXPECT_EQ(spin->GetReferences(), 1);
}

TEST_F(SceneStreamTest, GraphSemanticsTable)
{
    // Each case gives the records without header, whether they load, how many end up top-level,
    // and how many objects remain alive relative to before the load.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> records;
        bool loads;
        int topLevel;
        int survivors;  // objects alive after the load
    };
    // Builds one record list by running the lambda against a fresh writer.
    auto rec = [](auto build) {
        ByteWriter w;
        build(w);
        return w.bytes;
    };
    const Case cases[] = {
        {"shared child loaded once",
         rec([](ByteWriter& w) {
             // Both top-level nodes link child 3, which must be created once and shared, giving
             // three objects.
             w.TopLevel().TestNode(1, {3});
             w.TopLevel().TestNode(2, {3});
             w.TestNode(3);
         }),
         true, 2, 3},
        {"unreferenced unmarked record is freed",
         rec([](ByteWriter& w) {
             // Record 2 is neither marked nor linked, so it is dropped after the load and only one
             // object survives.
             w.TopLevel().TestNode(1);
             w.TestNode(2);
         }),
         true, 1, 1},
        {"links resolve by ID, not by file order",
         rec([](ByteWriter& w) {
             // Records 40 and 30 come before the node that links them and 30 links 40, which
             // appears earlier still; order in the file must not matter.
             w.TestNode(40, {});
             w.TestNode(30, {40});
             w.TopLevel().TestNode(10, {30, 40});
         }),
         true, 1, 3},
        {"duplicate ID keeps the first record",
         rec([](ByteWriter& w) {
             // The second record with ID 2 is still created and freed, since nothing links to it
             // once links name the first.
             w.TopLevel().TestNode(1, {2});
             w.TestNode(2, {}, 0, "first");
             w.TestNode(2, {}, 0, "second");
         }),
         true, 1, 2},
        {"record with ID 0 is never a link target",
         rec([](ByteWriter& w) {
             // With any other ID this would be a node holding itself; because ID 0 never resolves,
             // the slot stays null and there is no cycle.
             w.TopLevel().TestNode(0, {0});
         }),
         true, 1, 1},
        {"unknown link ID and empty slot resolve to null",
         rec([](ByteWriter& w) { w.TopLevel().TestNode(1, {0, 77}, 99); }), true, 1, 1},
        {"wrong-type controller link resolves to null",
         rec([](ByteWriter& w) {
             // Node 1 names node 2 as its controller; the mismatch leaves the chain empty while
             // both nodes load.
             w.TopLevel().TestNode(1, {}, 0, "", 2);
             w.TopLevel().TestNode(2);
         }),
         true, 2, 2},
        {"wrong-type next controller resolves to null",
         rec([](ByteWriter& w) {
             w.TopLevel().TestNode(1, {}, 0, "", 2);
             // Controller 2's next names node 1, which is not a controller, so the chain ends
             // after 2.
             w.TestController(2, 1, 1);
         }),
         true, 1, 2},
        {"node holding itself is a cycle",
         rec([](ByteWriter& w) { w.TopLevel().TestNode(1, {1}); }), false, 0, 0},
        {"node holding its ancestor is a cycle",
         rec([](ByteWriter& w) {
             // The cycle runs 1 to 2 to 3 and back to 1.
             w.TopLevel().TestNode(1, {2});
             w.TestNode(2, {3});
             w.TestNode(3, {1});
         }),
         false, 0, 0},
        {"unreachable cycle is still rejected",
         rec([](ByteWriter& w) {
             // Nodes 2 and 3 hold each other but nothing reaches them, so the cycle check covers
             // every record, not only those reachable from the list.
             w.TopLevel().TestNode(1);
             w.TestNode(2, {3});
             w.TestNode(3, {2});
         }),
         false, 0, 0},
        {"controller chain that loops",
         rec([](ByteWriter& w) {
             // Controllers 2 and 3 name each other as next, closing the chain into a loop.
             w.TopLevel().TestNode(1, {}, 0, "", 2);
             w.TestController(2, 1, 3);
             w.TestController(3, 1, 2);
         }),
         false, 0, 0},
        {"controller whose object does not hold it",
         rec([](ByteWriter& w) {
             // Controller 2 claims object 1, but node 1 names no controller, so the pair
             // disagrees.
             w.TopLevel().TestNode(1);
             w.TopLevel().TestController(2, 1, 0);
         }),
         false, 0, 0},
        {"chain member controlling another object",
         rec([](ByteWriter& w) {
             // Node 1's chain starts at controller 3, whose object is node 2.
             w.TopLevel().TestNode(1, {}, 0, "", 3);
             w.TopLevel().TestNode(2);
             w.TestController(3, 2, 0);
         }),
         false, 0, 0},
        {"back pointer to a record nothing keeps",
         rec([](ByteWriter& w) {
             // Node 1 watches node 2, which is unmarked and unlinked and so would be freed,
             // leaving the watch link pointing at nothing.
             w.TopLevel().TestNode(1, {}, 2);
             w.TestNode(2);
         }),
         false, 0, 0},
        {"back pointer to a record only an orphan keeps",
         rec([](ByteWriter& w) {
             // Node 3 is kept only by node 2, and node 2 is itself unmarked and unlinked, so both
             // go and the watch on 3 would be left hanging.
             w.TopLevel().TestNode(1, {}, 3);
             w.TestNode(2, {3});
             w.TestNode(3);
         }),
         false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A per-case baseline, since the fixture's count covers the whole test.
        const std::int64_t live = Object::GetLiveCount();
        const bool loaded = Load(WithHeader(c.records));
        EXPECT_EQ(loaded, c.loads) << S().GetLastError();
        EXPECT_EQ(S().GetObjectCount(), c.topLevel);
        // The difference counts objects still alive while the stream exists, so dropped records
        // must already be freed here.
        EXPECT_EQ(Object::GetLiveCount() - live, c.survivors);
        if (loaded) {
            // What loaded saves and loads back to the same bytes.
            const std::vector<std::uint8_t> once = Save();
            SceneStream again;
            // The saved bytes have no header, so they are read back as a buffer load in the
            // current layout.
            ASSERT_TRUE(again.LoadBuffer(once.data(), once.size(), 0)) << again.GetLastError();
            std::vector<std::uint8_t> twice;
            ASSERT_TRUE(again.SaveBuffer(twice));
            EXPECT_EQ(once, twice);
        }
        // Freeing the stream must bring the count back to the case's baseline, failed loads
        // included, where nothing may have been kept.
        m_stream.reset();
        EXPECT_EQ(Object::GetLiveCount(), live);
    }
}

TEST_F(SceneStreamTest, LinkDetailsOfTheTable)
{
    // Shared child: one object, two holders.
    ByteWriter shared;
    shared.Header();
    shared.TopLevel().TestNode(1, {3});
    shared.TopLevel().TestNode(2, {3});
    shared.TestNode(3, {}, 0, "shared");
    ASSERT_TRUE(Load(shared.bytes));
    // Both roots hold the very same object, and each holder adds one reference.
    EXPECT_EQ(Top<TestNode>(0)->children[0], Top<TestNode>(1)->children[0]);
    EXPECT_EQ(Top<TestNode>(0)->children[0]->GetReferences(), 2);

    // Duplicate ID: links name the first record.
    ByteWriter dup;
    dup.Header();
    dup.TopLevel().TestNode(1, {2});
    dup.TestNode(2, {}, 0, "first");
    dup.TestNode(2, {}, 0, "second");
    ASSERT_TRUE(Load(dup.bytes));
    EXPECT_STREQ(Top<TestNode>(0)->children[0]->GetName(), "first");

    // Wrong type: the slot holds nothing rather than a mistyped pointer.
    ByteWriter wrong;
    wrong.Header();
    wrong.TopLevel().TestNode(1, {}, 0, "", 2);
    wrong.TestController(2, 1, 1);
    ASSERT_TRUE(Load(wrong.bytes)) << S().GetLastError();
    // The controller itself loads; only its next link, which named a node, is dropped.
    Controller* c = Top<TestNode>(0)->GetControllers();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetNext(), nullptr);

    // Unknown IDs and ID 0: null, while the slot count is kept.
    ByteWriter unknown;
    unknown.Header();
    unknown.TopLevel().TestNode(1, {0, 77}, 99);
    ASSERT_TRUE(Load(unknown.bytes));
    // Two slots are read and both kept, the one naming ID 0 and the one naming the unknown 77,
    // each holding null.
    ASSERT_EQ(Top<TestNode>(0)->children.size(), 2u);
    EXPECT_EQ(Top<TestNode>(0)->children[1], nullptr);
    EXPECT_EQ(Top<TestNode>(0)->watch, nullptr);
}

TEST_F(SceneStreamTest, MalformedRecordsFailCleanly)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> records;
    };
    // Same record-list builder as in the graph table.
    auto rec = [](auto build) {
        ByteWriter w;
        build(w);
        return w.bytes;
    };
    const Case cases[] = {
        {"unknown type", rec([](ByteWriter& w) { w.TopLevel().Str("TnxNoSuchThing").ObjectFields(1); })},
        {"abstract type", rec([](ByteWriter& w) { w.TopLevel().Str("TnxObject").ObjectFields(1); })},
        {"abstract controller", rec([](ByteWriter& w) { w.Str("TnxController").ObjectFields(1); })},
        {"empty type name", rec([](ByteWriter& w) { w.TopLevel().I32(0).ObjectFields(1); })},
        {"negative type-name length", rec([](ByteWriter& w) { w.I32(-5).ObjectFields(1); })},
        {"marker twice", rec([](ByteWriter& w) { w.TopLevel().TopLevel().TestNode(1); })},
        {"name length beyond the end", rec([](ByteWriter& w) { w.Str("TnxTestNode").U32(1).I32(0x7FFFFFFF); })},
        {"type-name length beyond the end", rec([](ByteWriter& w) { w.I32(0x7FFFFFFF).Str("TnxTestNode"); })},
        {"negative child count",
         rec([](ByteWriter& w) {
             w.Str("TnxTestNode").ObjectFields(1);
             // After the name come value, position, uv, colour, flag, number, extra, weight count
             // 0, presence 0, then a child count of -1 and one ID word.
             w.F32(0).Vec3({}).Vec2({}).Color({}).Bool8(0).I32(0).I32(0).I32(0).U32(0).I32(-1).U32(0);
         })},
        {"huge child count",
         rec([](ByteWriter& w) {
             w.Str("TnxTestNode").ObjectFields(1);
             // A child count of 0x7FFFFFFF with a single ID word after it.
             w.F32(0).Vec3({}).Vec2({}).Color({}).Bool8(0).I32(0).I32(0).I32(0).U32(0).I32(0x7FFFFFFF).U32(0);
         })},
        {"weights that do not fit",
         rec([](ByteWriter& w) {
             w.Str("TnxTestNode").ObjectFields(1);
             // The weight count is 0x40000000 with a nonzero presence word, which at four bytes a
             // float would need 2^32 bytes, while the record ends there.
             w.F32(0).Vec3({}).Vec2({}).Color({}).Bool8(0).I32(0).I32(0).I32(0x40000000).U32(1);
         })},
        {"good record then garbage",
         rec([](ByteWriter& w) {
             w.TopLevel().TestNode(1);
             // Read as the next record's type-name length, these four bytes are -1; the valid
             // record before them is not kept either.
             w.U32(0xFFFFFFFF);
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int64_t live = Object::GetLiveCount();
        EXPECT_FALSE(Load(WithHeader(c.records)));
        // A failed load keeps no top-level objects, explains itself and frees everything it
        // created.
        EXPECT_EQ(S().GetObjectCount(), 0);
        EXPECT_FALSE(S().GetLastError().empty());
        EXPECT_EQ(Object::GetLiveCount(), live);
    }
    // The stream loads again after a failure.
    ASSERT_TRUE(Load(ThreeRecords()));
    EXPECT_EQ(S().GetObjectCount(), 1);
}

TEST_F(SceneStreamTest, EveryPrefixAndByteFlipLoadsSafely)
{
    const std::vector<std::uint8_t> file = ThreeRecords();
    // Record boundaries: a prefix ending there is a valid, shorter file.
    ByteWriter first;
    first.Header();
    first.TopLevel().TestNode(5, {9}, 9, "root", 7);
    ByteWriter second = first;
    second.TestController(7, 5, 0, "spin");
    // Valid prefixes end after the header (21 bytes), after the root's record and after the
    // controller's; the full length is not among them because the loop stops one byte short.
    const std::size_t boundaries[] = {21, first.bytes.size(), second.bytes.size()};

    for (std::size_t n = 0; n < file.size(); ++n) {
        const std::vector<std::uint8_t> prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
        // A prefix that ends elsewhere cuts a record in two and must fail; a prefix at a boundary
        // must load, even though dropping the leaf leaves the root's links unresolved.
        const bool boundary = std::find(std::begin(boundaries), std::end(boundaries), n) != std::end(boundaries);
        const std::int64_t live = Object::GetLiveCount();
        const bool loaded = Load(prefix);
        EXPECT_EQ(loaded, boundary) << "prefix " << n;
        if (!loaded) {
            EXPECT_EQ(S().GetObjectCount(), 0);
        }
        m_stream.reset();
        EXPECT_EQ(Object::GetLiveCount(), live) << "prefix " << n;
    }

    // Flips start at byte 21 so the header stays valid and every change lands in the records; each
    // byte is tried with its low bit, high bit and all bits inverted.
    for (std::size_t i = 21; i < file.size(); ++i) {
        for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
            std::vector<std::uint8_t> bad = file;
            bad[i] ^= flip;
            const std::int64_t live = Object::GetLiveCount();
            if (Load(bad)) {
                // Whatever loads saves to a fixed point.
                const std::vector<std::uint8_t> once = Save();
                SceneStream again;
                ASSERT_TRUE(again.LoadBuffer(once.data(), once.size(), 0)) << "byte " << i;
                std::vector<std::uint8_t> twice;
                ASSERT_TRUE(again.SaveBuffer(twice));
                EXPECT_EQ(once, twice) << "byte " << i;
            } else {
                EXPECT_EQ(S().GetObjectCount(), 0);
            }
            m_stream.reset();
            // Whether the flipped file loaded or not, freeing the stream must free every object.
            EXPECT_EQ(Object::GetLiveCount(), live) << "byte " << i << " flip " << int(flip);
        }
    }
}

TEST_F(SceneStreamTest, SaveLayoutIdsAndOrder)
{
    // One object that references nothing: 13 marker bytes, then its record.
    auto* lone = new TestNode;
    S().InsertTopLevel(lone);
    std::vector<std::uint8_t> bytes = Save();
    // The 13 marker bytes are a length of 9 followed by the nine characters of the marker text.
    ASSERT_EQ(bytes.size(), 13u + static_cast<std::size_t>(lone->GetStreamSize()));
    const std::uint8_t marker[] = {9, 0, 0, 0, 'T', 'o', 'p', ' ', 'L', 'e', 'v', 'e', 'l'};
    EXPECT_EQ(std::memcmp(bytes.data(), marker, 13), 0);
    // Disk use counts record bytes only, not the marker in front of the record.
    EXPECT_EQ(S().GetDiskUsed(), static_cast<std::size_t>(lone->GetStreamSize()));
    EXPECT_GT(S().GetMemoryUsed(), 0u);

    // Two top-level nodes sharing a child: the child is written once; link
    // IDs are 1, 2, 3 in save order and presence words are 1.
    m_stream = std::make_unique<SceneStream>();
    auto* a = new TestNode;
    auto* b = new TestNode;
    auto* child = new TestNode;
    child->hasWeights = true;
    child->weights = {1.0f, 2.0f};
    a->children.emplace_back(child);
    b->children.emplace_back(child);
    S().InsertTopLevel(a);
    S().InsertTopLevel(b);
    bytes = Save();
    ByteWriter expected;
    // Record for a: ID 1, default extra 7, no weights (count 0, presence 0), one child linking ID
    // 2, then a zero watch word.
    expected.TopLevel().Str("TnxTestNode").ObjectFields(1).F32(0).Vec3({}).Vec2({}).Color({}).Bool8(0).I32(0).I32(7);
    expected.I32(0).U32(0).I32(1).U32(2).U32(0);
    // The shared child follows a at once, before b, because a save writes a linked object right
    // after the record that first reaches it; its weights are a count of 2, presence 1 and both
    // floats.
    expected.Str("TnxTestNode").ObjectFields(2).F32(0).Vec3({}).Vec2({}).Color({}).Bool8(0).I32(0).I32(7);
    expected.I32(2).U32(1).F32(1).F32(2).I32(0).U32(0);
    // b gets ID 3 and links the child by its already given ID 2 rather than writing it again.
    expected.TopLevel().Str("TnxTestNode").ObjectFields(3).F32(0).Vec3({}).Vec2({}).Color({}).Bool8(0).I32(0).I32(7);
    expected.I32(0).U32(0).I32(1).U32(2).U32(0);
    EXPECT_EQ(bytes, expected.bytes);

    // A top-level object reachable from an earlier one is written where it is
    // first met, so the reloaded list follows the save order.
    m_stream = std::make_unique<SceneStream>();
    auto* first = new TestNode;
    auto* inner = new TestNode;
    first->SetName("first");
    inner->SetName("inner");
    auto* last = new TestNode;
    last->SetName("last");
    last->children.emplace_back(inner);
    S().InsertTopLevel(last);
    S().InsertTopLevel(first);
    S().InsertTopLevel(inner);
    // inner is reachable from last, so it is written right after last even though it was inserted
    // after first; the reload order last, inner, first shows that.
    bytes = Save();
    SceneStream reloaded;
    ASSERT_TRUE(reloaded.LoadBuffer(bytes.data(), bytes.size(), 0));
    ASSERT_EQ(reloaded.GetObjectCount(), 3);
    EXPECT_STREQ(reloaded.GetObjectAt(0)->GetName(), "last");
    EXPECT_STREQ(reloaded.GetObjectAt(1)->GetName(), "inner");
    EXPECT_STREQ(reloaded.GetObjectAt(2)->GetName(), "first");
    // Three top-level records, each preceded by a 13-byte marker, plus the record bytes reported
    // by GetDiskUsed.
    EXPECT_EQ(bytes.size(), 3 * 13 + S().GetDiskUsed());
}

TEST_F(SceneStreamTest, TopLevelListOperations)
{
    auto* a = new TestNode;
    // keep holds a reference of its own, so a survives its removal from the list and the later
    // calls still use a live object.
    RefPointer<TestNode> keep(a);
    EXPECT_TRUE(S().InsertTopLevel(a));
    // A second insert of the same object and an insert of null both fail without changing the
    // reference count.
    EXPECT_FALSE(S().InsertTopLevel(a));
    EXPECT_FALSE(S().InsertTopLevel(nullptr));
    EXPECT_EQ(a->GetReferences(), 2);
    EXPECT_TRUE(S().IsTopLevel(a));
    EXPECT_EQ(S().GetObjectAt(-1), nullptr);
    EXPECT_EQ(S().GetObjectAt(1), nullptr);
    EXPECT_EQ(S().GetObjectAt(0), a);
    EXPECT_FALSE(S().RemoveTopLevel(nullptr));
    EXPECT_TRUE(S().RemoveTopLevel(a));
    EXPECT_FALSE(S().RemoveTopLevel(a));
    // Removal releases exactly the reference the list took, leaving only keep's.
    EXPECT_EQ(a->GetReferences(), 1);
}

TEST_F(SceneStreamTest, SaveFailsInsteadOfOverrunningOnSizeMismatch)
{
    // Reports one byte less than the record it writes; Padder reports one byte more.
    struct Liar : TestNode {
        int GetStreamSize() const override { return TestNode::GetStreamSize() - 1; }
    };
    struct Padder : TestNode {
        int GetStreamSize() const override { return TestNode::GetStreamSize() + 1; }
    };
    for (int which = 0; which < 2; ++which) {
        m_stream = std::make_unique<SceneStream>();
        S().InsertTopLevel(which == 0 ? static_cast<TestNode*>(new Liar) : new Padder);
        std::vector<std::uint8_t> out;
        // A stream size off by one in either direction makes the save fail with an empty output
        // buffer and an error text.
        EXPECT_FALSE(S().SaveBuffer(out));
        EXPECT_TRUE(out.empty());
        EXPECT_FALSE(S().GetLastError().empty());
    }
}

TEST_F(SceneStreamTest, BufferLoadsUseTheCurrentLayoutUnlessToldOtherwise)
{
    // A fresh stream reads the current layout, including the field stored
    // only from 1.03 on.
    auto* node = new TestNode;
    // extra is the field that only layouts from 1.03 on store.
    node->extra = 42;
    node->number = 5;
    S().InsertTopLevel(node);
    const std::vector<std::uint8_t> bytes = Save();
    SceneStream fresh;
    ASSERT_TRUE(fresh.LoadBuffer(bytes.data(), bytes.size(), 0)) << fresh.GetLastError();
    EXPECT_EQ(fresh.GetObjectAt(0)->CastTo<TestNode>()->extra, 42);

    // An older layout without that field keeps its default.
    ByteWriter old;
    old.Header("1.02");
    // Written in layout 1.02, so without the extra field; number comes from the record as -9.
    old.TopLevel().TestNode(1, {}, 0, "old", 0, false);
    ASSERT_TRUE(Load(old.bytes)) << S().GetLastError();
    EXPECT_EQ(S().GetVersion(), StreamVersion(1, 2));
    // Without the field, extra keeps its default of 7.
    EXPECT_EQ(Top<TestNode>(0)->extra, 7);
    EXPECT_EQ(Top<TestNode>(0)->number, -9);
    // And it saves in the current layout.
    std::vector<std::uint8_t> resaved = Save();
    SceneStream current;
    // The resave is read in the current layout and now carries the default 7 explicitly.
    ASSERT_TRUE(current.LoadBuffer(resaved.data(), resaved.size(), 0));
    EXPECT_EQ(current.GetObjectAt(0)->CastTo<TestNode>()->extra, 7);

    SceneStream told;
    // Set before LoadBuffer, the version makes the header-less records after byte 21 be read with
    // layout 1.00 instead of the current one.
    told.SetVersion(StreamVersion(1, 0));
    const std::vector<std::uint8_t> records(old.bytes.begin() + 21, old.bytes.end());
    ASSERT_TRUE(told.LoadBuffer(records.data(), records.size(), 0));
    EXPECT_STREQ(told.GetObjectAt(0)->GetName(), "old");
}

namespace {

// A folder of its own below the test's working folder, removed afterwards.
class TempFolder {
public:
    // The folder sits below the working folder with a name unique per test; it is emptied first in
    // case an earlier run left it behind.
    explicit TempFolder(const std::string& name)
        : m_path(platform::paths::ToInternal(platform::paths::GetWorkingFolder() + "\\tmp-" + name))
    {
        Clear();
        platform::paths::CreateDirectory(m_path);
    }
    ~TempFolder() { Clear(); }
    // Joins a file name to the folder with the internal backslash separator.
    std::string operator/(const std::string& file) const { return m_path + "\\" + file; }

private:
    // Removes only the files in the folder, then the folder itself; the folder removal's result is
    // ignored, so a missing folder or a leftover subfolder leaves things as they are without an
    // error.
    void Clear()
    {
        for (const auto& entry : platform::paths::ListDirectory(m_path)) {
            if (!entry.isDirectory) platform::paths::RemoveFile(m_path + "\\" + entry.name);
        }
        std::remove(platform::paths::ToNative(m_path).c_str());
    }
    std::string m_path;
};

} // namespace

TEST_F(SceneStreamTest, FilesRoundTripAndReportFailures)
{
    TempFolder dir(testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(Load(ThreeRecords()));
    ASSERT_TRUE(S().SaveFile(dir / "scene.tnx")) << S().GetLastError();
    const std::optional<std::string> written = platform::paths::ReadFile(dir / "scene.tnx");
    ASSERT_TRUE(written);
    // A saved file starts with the 21-byte header of the current version, ending in its NUL.
    EXPECT_EQ(written->substr(0, 21), std::string("Tarnuxe Version 1.04\0", 21));

    SceneStream loaded;
    ASSERT_TRUE(loaded.LoadFile(dir / "scene.tnx")) << loaded.GetLastError();
    std::vector<std::uint8_t> a, b;
    // The scene saved from the original stream and the one loaded from file must save to identical
    // record bytes.
    ASSERT_TRUE(S().SaveBuffer(a));
    ASSERT_TRUE(loaded.SaveBuffer(b));
    EXPECT_EQ(a, b);

    ASSERT_TRUE(loaded.SaveText(dir / "scene.txt", 4));
    const std::optional<std::string> text = platform::paths::ReadFile(dir / "scene.txt");
    ASSERT_TRUE(text);
    // The text must begin with the file's own path as entry 0, followed by the top-level root
    // indented on the next line.
    EXPECT_EQ(text->rfind("0:  " + (dir / "scene.txt") + "\n    1:  TnxTestNode <root>\n", 0), 0u) << *text;

    SceneStream failing;
    EXPECT_FALSE(failing.LoadFile(dir / "missing.tnx"));
    // A folder is not a loadable file, and a 19-byte header is too short to be one.
    EXPECT_FALSE(failing.LoadFile(platform::paths::ToInternal(platform::paths::GetWorkingFolder())));
    platform::paths::WriteFileAtomic(dir / "short.tnx", "Tarnuxe Version 1.0");
    EXPECT_FALSE(failing.LoadFile(dir / "short.tnx"));
    // Saves into a folder that does not exist must report failure rather than create it.
    EXPECT_FALSE(S().SaveFile(dir / "no-such-folder\\scene.tnx"));
    EXPECT_FALSE(S().SaveText(dir / "no-such-folder\\scene.txt", 4));
}

namespace {

// A mesh of `vertices` points (with normals) and as many triangles, named.
TriMesh* NumberedMesh(int vertices, int seed, const char* name)
{
    // Three arrays sized from vertices and handed to the TriMesh constructor; the two null
    // arguments are passed as they stand.
    auto* points = new Vector3[static_cast<std::size_t>(vertices)];
    auto* normals = new Vector3[static_cast<std::size_t>(vertices)];
    auto* indices = new std::int32_t[3 * static_cast<std::size_t>(vertices)];
    for (int i = 0; i < vertices; ++i) {
        // Points depend on the index and seed, so meshes of different seeds produce different
        // bytes.
        points[i] = Vector3(static_cast<float>(i), static_cast<float>(seed), 0.5f * static_cast<float>(i % 7));
        normals[i] = Vector3(0.0f, static_cast<float>(seed % 3), 1.0f);
        // Triangle i uses vertices i, i+1 and i+2 wrapped around, so every index is in range; with
        // 4 vertices triangle 3 is 3, 0, 1.
        for (int k = 0; k < 3; ++k) indices[3 * i + k] = (i + k) % vertices;
    }
    auto* mesh = new TriMesh(vertices, points, normals, nullptr, nullptr, vertices, indices);
    mesh->SetName(name);
    return mesh;
}

} // namespace

// Files are read piece by piece, with large arrays straight from the file:
// a file of several pieces saves as the header and the same bytes as a
// buffer save, loads to the same scene, and every cut-off copy of it loads
// (or fails, with the same error) as the same bytes do from memory.
TEST_F(SceneStreamTest, FilesReadInPiecesLoadAsTheirBytesDoFromMemory)
{
    TempFolder dir(testing::UnitTest::GetInstance()->current_test_info()->name());
    auto* root = new TestNode;
    root->SetName("root");
    S().InsertTopLevel(root);
    auto* big = new TestNode;
    big->SetName("big");
    S().InsertTopLevel(big);
    // Small records on both sides of the piece boundaries, and an array of
    // more than a piece.
    std::vector<TriMesh*> meshes;
    // Sixty meshes of 1500 to 3683 vertices give records of varying size, so their starts fall on
    // both sides of the 1 MiB boundaries used below.
    for (int i = 0; i < 60; ++i) {
        meshes.push_back(NumberedMesh(1500 + 37 * i, i, ("mesh " + std::to_string(i)).c_str()));
        ASSERT_TRUE(S().InsertTopLevel(meshes.back()));
    }
    ASSERT_TRUE(S().InsertTopLevel(NumberedMesh(120000, 99, "large")));
    const std::vector<std::uint8_t> records = Save();
    // More than 3 MiB of records, so reading the file takes several pieces.
    ASSERT_GT(records.size(), 3u << 20);

    const std::string path = dir / "pieces.tnx";
    ASSERT_TRUE(S().SaveFile(path)) << S().GetLastError();
    const std::optional<std::string> file = platform::paths::ReadFile(path);
    ASSERT_TRUE(file);
    const std::vector<std::uint8_t> bytes(file->begin(), file->end());
    // A file save is exactly the header followed by what a buffer save produces.
    EXPECT_EQ(bytes, WithHeader(records));

    SceneStream loaded;
    ASSERT_TRUE(loaded.LoadFile(path)) << loaded.GetLastError();
    std::vector<std::uint8_t> again;
    ASSERT_TRUE(loaded.SaveBuffer(again));
    EXPECT_EQ(again, records);
    // Drops the loaded scene before the loop.
    loaded.RemoveAllTopLevel();

    const std::size_t piece = std::size_t{1} << 20;
    // 120000 vertices at 12 bytes a point, 12 a normal and 12 for each triangle's three indices
    // give 4,320,000 bytes, taken from the end of the file as the start of the large mesh's
    // arrays.
    const std::size_t largeStart = bytes.size() - 120000 * (12 + 12 + 12);
    // Cuts fall on the bare header, one byte into the records, around the first and second piece
    // boundaries, just before and inside the large arrays, and one byte short of the whole file.
    for (const std::size_t cut : {std::size_t{21}, std::size_t{22}, piece - 3, piece, piece + 5, 2 * piece + 1,
                                  largeStart - 2, largeStart + 100, bytes.size() - 1}) {
        const std::string cutPath = dir / "cut.tnx";
        ASSERT_TRUE(platform::paths::WriteFileAtomic(cutPath, file->substr(0, cut)));
        SceneStream fromFile;
        SceneStream fromMemory;
        const bool fileLoaded = fromFile.LoadFile(cutPath);
        // The memory load sees the same number of bytes as the cut file, so both must agree on
        // success, the error text and the count of top-level objects.
        const bool memoryLoaded = fromMemory.LoadFromMemory(bytes.data(), cut);
        EXPECT_EQ(fileLoaded, memoryLoaded) << "cut at " << cut;
        EXPECT_EQ(fromFile.GetLastError(), fromMemory.GetLastError()) << "cut at " << cut;
        EXPECT_EQ(fromFile.GetObjectCount(), fromMemory.GetObjectCount()) << "cut at " << cut;
    }
}

namespace {

// While it lives, no file of the process may grow beyond `limit` bytes: a
// write past it fails as it does on a full disk or a used-up quota (the
// signal such a write raises is ignored meanwhile).
class FileSizeLimit {
public:
    // Records the previous limit so the destructor can restore it, ignores SIGXFSZ so a write past
    // the limit fails instead of ending the process, and lowers only the soft limit, keeping the
    // hard one.
    explicit FileSizeLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limited{limit, m_previous.rlim_max};
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }
    // Not copyable, so the limit and handler are restored exactly once.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous{};
    void (*m_handler)(int) = SIG_DFL;
};

} // namespace

// A save that cannot be completed leaves the file it would replace byte for
// byte, and nothing else beside it; a save that completes replaces it. The
// same for scene files, image files and print-tree texts.
TEST_F(SceneStreamTest, ASaveReplacesTheOldFileOnlyOnceItIsComplete)
{
    TempFolder dir(testing::UnitTest::GetInstance()->current_test_info()->name());
    // A 64 KiB limit, well below each saver's output.
    constexpr rlim_t limit = 64 << 10;
    // 20000 vertices give 720,000 bytes of arrays, the image 131,072 pixel bytes, and the tree
    // text at least 65,536 characters, so each save exceeds the limit.
    S().InsertTopLevel(NumberedMesh(20000, 1, "mesh"));
    const std::size_t pixelBytes = 4 * 256 * 128;
    RefPointer<Image> image =
        new Image(Image::IT_RGBA8888, 256, 128, std::make_unique<std::uint8_t[]>(pixelBytes), "saved picture");
    PrintTree tree(1, 0, 0, 0);
    tree.SetString(0, std::string(limit, 'x'));
    const struct {
        const char* file;
        std::function<bool(const std::string&)> save;
    } savers[] = {
        {"scene.tnx", [&](const std::string& path) { return S().SaveFile(path); }},
        {"picture.tnf", [&](const std::string& path) { return image->SaveFile(path.c_str()); }},
        {"tree.txt", [&](const std::string& path) { return tree.SaveFile(path, 4); }},
    };
    const std::string old = "the file as it was\n";
    for (const auto& saver : savers) {
        SCOPED_TRACE(saver.file);
        const std::string path = dir / saver.file;
        // The file the save would replace, written before the limited attempt.
        ASSERT_TRUE(platform::paths::WriteFileAtomic(path, old));
        bool saved = true;
        {
            // The limit applies only inside this block; its destructor lifts it before the checks
            // and the unlimited save below.
            const FileSizeLimit full(limit);
            saved = saver.save(path);
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(platform::paths::ReadFile(path), old);
        std::vector<std::string> names;
        for (const auto& entry : platform::paths::ListDirectory(dir / "")) names.push_back(entry.name);
        // Only the two folder entries and the target may be listed, so a failed save must leave no
        // partial or temporary file beside it.
        EXPECT_EQ(names, (std::vector<std::string>{".", "..", saver.file}));

        // Without the limit the same save succeeds and the file grows past 64 KiB; removing it
        // keeps the next saver's listing to its own file.
        ASSERT_TRUE(saver.save(path));
        EXPECT_GT(platform::paths::FileSize(path).value_or(0), limit);
        ASSERT_TRUE(platform::paths::RemoveFile(path));
    }
    // The successful scene save leaves no error text behind, although the limited attempt before
    // it failed.
    EXPECT_EQ(S().GetLastError(), "");
}

TEST_F(SceneStreamTest, ByteAndShortFieldsAreExactAndBounded)
{
    ByteWriter w;
    w.Header();
    // A kind byte of 0xAB, then a count of 3 and three 16-bit values copied in host byte order.
    w.TopLevel().Str("TnxTestBlob").ObjectFields(1).Bool8(0xAB);
    w.I32(3);
    const std::uint16_t indices[] = {0x0102, 0xFFFF, 7};
    w.Bytes(indices, sizeof indices);
    // A count of 2 and two single bytes, covering both extremes of the byte range.
    w.I32(2).Bool8(0).Bool8(0xFF);
    ASSERT_TRUE(Load(w.bytes)) << S().GetLastError();
    auto* blob = Top<Tnx::test::TestBlob>(0);
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->kind, 0xAB);
    EXPECT_EQ(blob->indices, (std::vector<std::uint16_t>{0x0102, 0xFFFF, 7}));
    EXPECT_EQ(blob->bytes, (std::vector<std::uint8_t>{0, 0xFF}));
    const std::vector<std::uint8_t> saved = Save();
    // Saving reproduces the records byte for byte, so the byte and 16-bit fields are stored
    // without widening.
    EXPECT_EQ(saved, std::vector<std::uint8_t>(w.bytes.begin() + 21, w.bytes.end()));

    // A 16-bit array whose count needs one byte more than is left.
    ByteWriter shortArray;
    shortArray.Header();
    // The array claims 2 values, needing 4 bytes, while only 3 bytes remain.
    shortArray.TopLevel().Str("TnxTestBlob").ObjectFields(1).Bool8(1).I32(2).Bool8(0).Bool8(0).Bool8(0);
    EXPECT_FALSE(Load(shortArray.bytes));
}

TEST_F(SceneStreamTest, LongControllerChainLoadsChecksAndFrees)
{
    // A chain far longer than any recursion could follow.
    constexpr std::uint32_t count = 50000;
    ByteWriter w;
    w.Header();
    w.TopLevel().TestNode(1, {}, 0, "owner", 2);
    // IDs 2 to 50001, each naming the next, and the last naming 0 to end the chain.
    for (std::uint32_t id = 2; id < count + 2; ++id) w.TestController(id, 1, id + 1 < count + 2 ? id + 1 : 0);
    ASSERT_TRUE(Load(w.bytes)) << S().GetLastError();
    std::uint32_t length = 0;
    // Counted by walking GetNext, so every one of the 50000 links must be resolved.
    for (Controller* c = Top<TestNode>(0)->GetControllers(); c; c = c->GetNext()) ++length;
    EXPECT_EQ(length, count);

    // The same chain closed into a loop at its end is refused and freed.
    ByteWriter loop;
    loop.Header();
    loop.TopLevel().TestNode(1, {}, 0, "owner", 2);
    // Only the last link changes, back to the first controller, turning the chain into a loop.
    for (std::uint32_t id = 2; id < count + 2; ++id) loop.TestController(id, 1, id + 1 < count + 2 ? id + 1 : 2);
    EXPECT_FALSE(Load(loop.bytes));
}

TEST_F(SceneStreamTest, NamesEndAtTheirFirstNulByte)
{
    struct Case {
        std::string stored;
        const char* loaded;  // null: no name
    };
    const Case cases[] = {
        {std::string("lamp", 4), "lamp"},
        {std::string("la\0mp", 5), "la"},
        {std::string("\0lamp", 5), nullptr},
        {std::string(1, '\0'), nullptr},
    };
    for (const Case& c : cases) {
        ByteWriter w;
        w.Header();
        w.TopLevel().TestNode(1, {}, 0, c.stored);
        ASSERT_TRUE(Load(w.bytes));
        const char* name = S().GetObjectAt(0)->GetName();
        if (c.loaded) {
            EXPECT_STREQ(name, c.loaded);
        } else {
            EXPECT_EQ(name, nullptr);
        }
        // The saved form keeps what was loaded.
        const std::vector<std::uint8_t> once = Save();
        SceneStream again;
        ASSERT_TRUE(again.LoadBuffer(once.data(), once.size(), 0));
        std::vector<std::uint8_t> twice;
        ASSERT_TRUE(again.SaveBuffer(twice));
        EXPECT_EQ(once, twice);
    }
}

TEST_F(SceneStreamTest, FilesWithAddressIdsLoadAndResaveCanonically)
{
    // Older writers used object addresses as link IDs and array addresses as
    // presence words. The IDs here are resolved in ascending unsigned order
    // (the leaf, the root, then the controller, whose ID has the top bit set),
    // which is neither file order nor signed order.
    const std::uint32_t rootId = 0x0012F6A8u;
    const std::uint32_t spinId = 0x8A3F1200u;
    const std::uint32_t leafId = 0x0012F690u;
    // Writes the leaf with the given ID and presence word: two weights, no children and a zero
    // watch word.
    const auto leaf = [](ByteWriter& w, std::uint32_t id, std::uint32_t presence) {
        w.Str("TnxTestNode").ObjectFields(id, "leaf");
        w.F32(1.5f).Vec3({1, 2, 3}).Vec2({4, 5}).Color({0.25f, 0.5f, 0.75f}).Bool8(1).I32(-9).I32(11);
        w.I32(2).U32(presence).F32(1).F32(2);
        w.I32(0).U32(0);
    };
    ByteWriter old;
    old.Header();
    // The root links the leaf by its address-like ID, both as child and as watch, and its chain
    // starts at the controller.
    old.TopLevel().TestNode(rootId, {leafId}, leafId, "root", spinId);
    old.TestController(spinId, rootId, 0, "spin");
    // Any nonzero presence word marks the weights as present, as the checks below require.
    leaf(old, leafId, 0x00A41230u);

    ASSERT_TRUE(Load(old.bytes)) << S().GetLastError();
    ASSERT_EQ(S().GetObjectCount(), 1);
    auto* root = Top<TestNode>(0);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->children.size(), 1u);
    ASSERT_NE(root->children[0], nullptr);
    EXPECT_TRUE(root->children[0]->hasWeights);
    EXPECT_EQ(root->children[0]->weights, (std::vector<float>{1.0f, 2.0f}));
    // The watch and the child resolve to the same object.
    EXPECT_EQ(root->watch, root->children[0].get());
    ASSERT_NE(root->GetControllers(), nullptr);
    EXPECT_EQ(root->GetControllers()->GetObject(), root);

    // Saved again: IDs 1, 2, 3 in save order and a presence word of 1.
    ByteWriter canonical;
    // Save order is the root, then its controller, then the leaf it reaches, so the IDs become 1,
    // 2 and 3 and the presence word becomes 1.
    canonical.TopLevel().TestNode(1, {3}, 3, "root", 2);
    canonical.TestController(2, 1, 0, "spin");
    leaf(canonical, 3, 1);
    const std::vector<std::uint8_t> once = Save();
    EXPECT_EQ(once, canonical.bytes);

    // And that form is a fixed point.
    SceneStream again;
    ASSERT_TRUE(again.LoadBuffer(once.data(), once.size(), 0)) << again.GetLastError();
    std::vector<std::uint8_t> twice;
    ASSERT_TRUE(again.SaveBuffer(twice)) << again.GetLastError();
    EXPECT_EQ(once, twice);
}
