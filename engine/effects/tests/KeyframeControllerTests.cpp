/*
 * Tests for the keyframe controller that animates a node's translation, rotation and scale. The
 * controller is built with key arrays, either one array of times per set or one shared array of
 * times, then attached to a node and driven by Update. The tests check interpolation, the cached
 * key index that LookupKey reads and writes, clamping of NaN and infinite times, and which node
 * fields are written. They also check the saved byte layouts and sizes, loading of malformed
 * records, and the printed tree.
 */
#include "ControllerBytes.h"

#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/core/tests/support/RecordBytes.h"
#include "engine/effects/KeyframeController.h"
#include "engine/effects/MaterialState.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// Times used to push LookupKey and Update outside the range of finite keys.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// Translation keys (0,0,0), (10,0,0), (10,10,0) at times 0, 1, 2, clamped
// over [0, 2].
RefPointer<KeyframeController> WalkController()
{
    // Three keys one second apart, so Update(0.5f) lands halfway between (0,0,0) and (10,0,0) and
    // gives (5,0,0).
    RefPointer<KeyframeController> controller(new KeyframeController);
    controller->SetTranslationKeys(3, Array<float>({0, 1, 2}), Array<Vector3>({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}));
    controller->SetMinTime(0.0f);
    controller->SetMaxTime(2.0f);
    return controller;
}

// Builds a rotation of angle radians about the z axis through FromAxisAngle, so expected key
// values read as plain turns.
Quaternion AboutZ(float angle)
{
    Quaternion q;
    q.FromAxisAngle(angle, Vector3::UNIT_Z);
    return q;
}

// Compares all nine entries within 1e-5 and names the first entry that differs, since slerped
// rotations are not exact.
testing::AssertionResult SameMatrix(const Matrix3& actual, const Matrix3& expected)
{
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (std::fabs(actual[r][c] - expected[r][c]) > 1e-5f) {
                return testing::AssertionFailure()
                       << "entry " << r << "," << c << ": " << actual[r][c] << " is not " << expected[r][c];
            }
        }
    }
    return testing::AssertionSuccess();
}

} // namespace

TEST(KeyframeController, TranslationKeysWalkTheCachedIndexBothWays)
{
    RefPointer<Node> node(new Node);
    RefPointer<KeyframeController> controller = WalkController();
    // The node must take the controller, or the expectations on localTranslate below would check
    // untouched defaults.
    ASSERT_TRUE(node->AttachController(controller.get()));
    // In this order: the cached index is under test.
    const struct {
        float time;
        Vector3 expected;
    } steps[] = {
        {0.5f, {5, 0, 0}}, {1.0f, {10, 0, 0}}, {1.5f, {10, 5, 0}}, {3.0f, {10, 10, 0}}, {0.25f, {2.5f, 0, 0}},
    };
    // Each step is expected to return false from Update. The step at 3.0 lies past the max time of
    // 2, so it holds the last key (10,10,0). The step at 0.25 comes after the cached index has
    // moved to the end, so the lookup has to walk back to keys 0 and 1.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.time);
        EXPECT_FALSE(controller->Update(step.time));
        EXPECT_TRUE(Near(node->localTranslate, step.expected));
    }
    // Through the scene-graph update: the world translation follows.
    node->UpdateWorld(1.5f, true);
    EXPECT_TRUE(Near(node->worldTranslate, {10, 5, 0}));
}

TEST(KeyframeController, LookupKeyTable)
{
    // Keys 1 and 2 share time 1, so the result depends on the side from which the search arrives.
    const float steps[] = {0, 1, 1, 2}; // equal neighbouring times
    const float three[] = {0, 1, 2};
    // n is the key count and last is the cached index, read on entry and checked again as
    // lastAfter. t is the time, u is the expected fraction between keys i0 and i1. For "forward",
    // times 0, 1, 2 with last 0 and t 1.5 give i0 1, i1 2, u (1.5 - 1) / (2 - 1) = 0.5 and last 1.
    struct Case {
        const char* what;
        const float* times;
        int n;
        int last;
        float t;
        float u;
        int i0, i1, lastAfter;
    };
    const Case cases[] = {
        {"before the first", three, 3, 1, -1, 0, 0, 0, 0},
        {"on the first", three, 3, 2, 0, 0, 0, 0, 0},
        {"after the last", three, 3, 0, 5, 0, 2, 2, 2},
        {"forward", three, 3, 0, 1.5f, 0.5f, 1, 2, 1},
        {"forward onto a key", three, 3, 0, 1, 0, 1, 2, 1},
        {"on the cached key", three, 3, 1, 1, 0, 1, 1, 1},
        {"backward", three, 3, 2, 0.5f, 0.5f, 0, 1, 1},
        {"a single key", three, 1, 0, 7, 0, 0, 0, 0},
        // Equal times: the time 1 from below takes the upper of the two
        // keys, from above the lower one.
        {"equal times from below", steps, 4, 0, 1, 0, 2, 3, 2},
        {"equal times from above", steps, 4, 3, 1, 1, 0, 1, 1},
        // Arrays replaced by shorter ones leave a stale index behind.
        {"stale index, earlier time", three, 3, 10, 0.5f, 0.5f, 0, 1, 1},
        {"stale index, later time", three, 3, 10, 1.5f, 0.5f, 1, 2, 2},
        {"negative stale index", three, 3, -4, 1.5f, 0.5f, 1, 2, 1},
        {"NaN", three, 3, 2, NaN, 0, 0, 0, 0},
        {"+infinity", three, 3, 0, INF, 0, 2, 2, 2},
        {"-infinity", three, 3, 2, -INF, 0, 0, 0, 0},
    };
    // last is a copy so each case starts from its own cached index. i0 and i1 start at -1, so a
    // lookup that leaves them unset fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int last = c.last;
        int i0 = -1;
        int i1 = -1;
        const float u = KeyframeController::LookupKey(c.t, c.n, c.times, last, i0, i1);
        EXPECT_FLOAT_EQ(u, c.u);
        EXPECT_EQ(i0, c.i0);
        EXPECT_EQ(i1, c.i1);
        EXPECT_EQ(last, c.lastAfter);
    }
}

// Each time here is expected to leave the node on the first key (0,0,0).
TEST(KeyframeController, NaNAndInfiniteTimesHoldTheEndKeys)
{
    // A NaN frequency makes every control time NaN; the billboard's first
    // draw updates at -FLT_MAX, which a frequency above 1 turns into
    // -infinity and wrapping into NaN.
    RefPointer<Node> node(new Node);
    RefPointer<KeyframeController> controller = WalkController();
    node->AttachController(controller.get());
    controller->SetRepeatType(Controller::RT_WRAP);
    controller->SetFrequency(2.0f);
    // Moving the cached index off both ends checks that the non-finite times below do not reuse
    // it.
    controller->Update(1.5f); // cached index in the middle
    for (float time : {-FLT_MAX, -INF, INF, NaN}) {
        SCOPED_TRACE(time);
        controller->Update(time);
        EXPECT_TRUE(Near(node->localTranslate, {0, 0, 0}));
    }
    controller->SetFrequency(NaN);
    controller->Update(1.5f);
    EXPECT_TRUE(Near(node->localTranslate, {0, 0, 0}));
}

// Halfway between the identity and a quarter turn about z, the slerp gives an eighth turn.
TEST(KeyframeController, RotationKeysSlerpAndTakeTheLongWayForANegativeDot)
{
    RefPointer<Node> node(new Node);
    RefPointer<KeyframeController> controller(new KeyframeController);
    node->AttachController(controller.get());
    controller->SetMaxTime(1.0f);

    controller->SetRotationKeys(2, Array<float>({0, 1}),
                                Array<Quaternion>({Quaternion::IDENTITY, AboutZ(Math::HALF_PI)}));
    controller->Update(0.5f);
    Matrix3 expected;
    expected.FromAxisAngle(Vector3::UNIT_Z, Math::PI / 4.0f);
    EXPECT_TRUE(SameMatrix(node->localRotate, expected));

    // The same quarter turn with the opposite sign: the dot product is
    // negative and the slerp keeps it, turning 135 degrees the other way.
    controller->SetRotationKeys(2, Array<float>({0, 1}),
                                Array<Quaternion>({Quaternion::IDENTITY, -AboutZ(Math::HALF_PI)}));
    controller->Update(0.5f);
    expected.FromAxisAngle(Vector3::UNIT_Z, -0.75f * Math::PI);
    EXPECT_TRUE(SameMatrix(node->localRotate, expected));
}

// The node starts with a rotation and scale of its own, so the test can see whether a controller
// with only translation keys writes them.
TEST(KeyframeController, OnlyKeyedFieldsChangeAndOnlyWhileActive)
{
    RefPointer<Node> node(new Node);
    node->localRotate.FromAxisAngle(Vector3::UNIT_X, 0.5f);
    node->localScale = 3.0f;
    const Matrix3 rotation = node->localRotate;
    RefPointer<KeyframeController> controller = WalkController();
    node->AttachController(controller.get());

    controller->Update(0.5f);
    EXPECT_TRUE(Near(node->localTranslate, {5, 0, 0}));
    EXPECT_EQ(node->localRotate, rotation);
    EXPECT_EQ(node->localScale, 3.0f);

    // An inactive controller is expected to return false from Update and leave the translation at
    // its last value (5,0,0).
    controller->SetActive(false);
    EXPECT_FALSE(controller->Update(1.5f));
    EXPECT_TRUE(Near(node->localTranslate, {5, 0, 0}));

    // Scale keys alone.
    controller->SetActive(true);
    // With zero translation keys and null arrays, only the scale set is keyed. At time 1, halfway
    // between the scale keys 1 and 5, the scale is 3.
    controller->SetTranslationKeys(0, nullptr, nullptr);
    controller->SetScaleKeys(2, Array<float>({0, 2}), Array<float>({1, 5}));
    controller->Update(1.0f);
    EXPECT_FLOAT_EQ(node->localScale, 3.0f);
    EXPECT_TRUE(Near(node->localTranslate, {5, 0, 0}));
}

// Update is expected to return false both when the controller is attached to a material state and
// when it is attached to nothing.
TEST(KeyframeController, ObjectsOfOtherKindsAreLeftAlone)
{
    RefPointer<MaterialState> material(new MaterialState);
    RefPointer<KeyframeController> controller = WalkController();
    material->AttachController(controller.get());
    EXPECT_FALSE(controller->Update(0.5f));
    RefPointer<KeyframeController> loose = WalkController();
    EXPECT_FALSE(loose->Update(0.5f));
}

// One times array (0, 2) drives all three sets. At time 1, translation is (2,0,0) and scale is
// halfway between 1 and 3, so 2.
TEST(KeyframeController, SharedKeysUseOneSearchAndShowTheSharedTimes)
{
    RefPointer<Node> node(new Node);
    RefPointer<KeyframeController> controller(new KeyframeController);
    node->AttachController(controller.get());
    controller->SetMaxTime(2.0f);
    controller->SetSharedKeys(2, Array<float>({0, 2}), Array<Vector3>({{0, 0, 0}, {4, 0, 0}}),
                              Array<Quaternion>({Quaternion::IDENTITY, AboutZ(Math::HALF_PI)}), Array<float>({1, 3}));
    ASSERT_TRUE(controller->IsShared());
    EXPECT_EQ(controller->GetRotationQuantity(), 2);
    EXPECT_EQ(controller->GetScaleTimes(), controller->GetSharedTimes());
    controller->Update(1.0f);
    EXPECT_TRUE(Near(node->localTranslate, {2, 0, 0}));
    EXPECT_FLOAT_EQ(node->localScale, 2.0f);

    // Setting one set leaves shared mode; the others keep their keys with
    // copies of the times.
    controller->SetScaleKeys(1, Array<float>({0}), Array<float>({7}));
    EXPECT_FALSE(controller->IsShared());
    ASSERT_NE(controller->GetTranslationTimes(), nullptr);
    EXPECT_EQ(controller->GetTranslationTimes()[1], 2.0f);
    controller->Update(2.0f);
    EXPECT_TRUE(Near(node->localTranslate, {4, 0, 0}));
    EXPECT_FLOAT_EQ(node->localScale, 7.0f);
}

// Per-set layout: the 13 bytes are the shared flag and three 32-bit counts. Each key then takes 16
// bytes for translation (time and vector), 20 for rotation (time and quaternion) and 8 for scale
// (time and value).
TEST(KeyframeController, BothLayoutsRoundTripWithTheirSizes)
{
    RefPointer<KeyframeController> perSet(new KeyframeController);
    perSet->SetTranslationKeys(3, Array<float>({0, 1, 2}), Array<Vector3>({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
    perSet->SetRotationKeys(2, Array<float>({0, 5}), Array<Quaternion>({Quaternion::IDENTITY, AboutZ(1.0f)}));
    perSet->SetScaleKeys(1, Array<float>({4}), Array<float>({2}));
    EXPECT_EQ(SavedBody(perSet.get()).size(), CONTROLLER_FIELDS + 13 + 16 * 3 + 20 * 2 + 8 * 1);

    // Shared layout: 5 bytes for the flag and one count. Each time then takes 36 bytes, covering
    // the time, vector, quaternion and scale, even though every value array passed here is null.
    RefPointer<KeyframeController> shared(new KeyframeController);
    shared->SetSharedKeys(4, Array<float>({0, 1, 2, 3}), nullptr, nullptr, nullptr);
    EXPECT_EQ(SavedBody(shared.get()).size(), CONTROLLER_FIELDS + 5 + 36 * 4);

    // Both layouts must reload to the same mode and counts and save back to identical bytes.
    for (KeyframeController* original : {perSet.get(), shared.get()}) {
        const std::vector<std::uint8_t> bytes = SaveRecords(original);
        RefPointer<KeyframeController> loaded = LoadRecords<KeyframeController>(bytes);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->IsShared(), original->IsShared());
        EXPECT_EQ(loaded->GetRotationQuantity(), original->GetRotationQuantity());
        EXPECT_EQ(SaveRecords(loaded.get()), bytes);
    }
}

TEST(KeyframeController, SharedRecordsWithoutKeysLoadAndSettleOnThePerSetLayout)
{
    // A shared record with a zero or negative count carries no keys and loads in per-set mode.
    for (std::int32_t n : {0, -3}) {
        SCOPED_TRACE(n);
        ByteWriter file;
        file.TopLevel();
        ControllerHead(file, "TnxKeyframeController", 1, 0).Bool8(1).I32(n);
        RefPointer<KeyframeController> loaded = LoadRecords<KeyframeController>(file.bytes);
        ASSERT_TRUE(loaded);
        EXPECT_FALSE(loaded->IsShared());
        EXPECT_EQ(loaded->GetTranslationQuantity(), 0);
        EXPECT_EQ(loaded->GetScaleQuantity(), 0);
        // The first resave is the canonical per-set form, then a fixed point.
        const std::vector<std::uint8_t> first = SaveRecords(loaded.get());
        // The per-set resave holds only the flag and three zero counts, which is the 13 bytes.
        EXPECT_EQ(SavedBody(loaded.get()).size(), CONTROLLER_FIELDS + 13);
        EXPECT_EQ(SaveRecords(LoadRecords<KeyframeController>(first).get()), first);
    }
    // Per-set quantities below 0 mean no keys as well.
    ByteWriter file;
    file.TopLevel();
    ControllerHead(file, "TnxKeyframeController", 1, 0).Bool8(0).I32(-1).I32(0).I32(-7);
    RefPointer<KeyframeController> loaded = LoadRecords<KeyframeController>(file.bytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetTranslationQuantity(), 0);
    EXPECT_EQ(loaded->GetScaleQuantity(), 0);
}

TEST(KeyframeController, KeysThatDoNotFitFailTheLoad)
{
    // A count of one million followed by a single float cannot be read from the buffer. The whole
    // load must fail and leave no objects in the stream, in both layouts.
    for (bool shared : {true, false}) {
        ByteWriter file;
        file.TopLevel();
        ControllerHead(file, "TnxKeyframeController", 1, 0).Bool8(shared ? 1 : 0).I32(1000000).F32(0);
        SceneStream stream;
        EXPECT_FALSE(stream.LoadBuffer(file.bytes.data(), file.bytes.size(), 0)) << shared;
        EXPECT_EQ(stream.GetObjectCount(), 0);
    }
}

TEST(KeyframeController, PrintsQuantitiesAndKeyLists)
{
    RefPointer<KeyframeController> perSet = WalkController();
    const std::string text = perSet->BuildPrintTree()->ToText(2);
    for (const char* line : {"TnxKeyframeController", "translate quantity = 3", "rotate quantity = 0",
                             "scale quantity = 0", "translate times", "0: 0.000000", "2: 2.000000", "translate keys",
                             "1: (x: 10.000000, y: 0.000000, z: 0.000000)", "rotate keys", "scale times"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    // In shared mode the printout uses unprefixed "quantity" and "times" labels but still lists
    // rotate and scale keys.
    RefPointer<KeyframeController> shared(new KeyframeController);
    shared->SetSharedKeys(1, Array<float>({1}), nullptr, nullptr, nullptr);
    const std::string sharedText = shared->BuildPrintTree()->ToText(2);
    for (const char* line : {"quantity = 1", "times", "0: 1.000000", "rotate keys", "scale keys"}) {
        EXPECT_NE(sharedText.find(line), std::string::npos) << line << "\n" << sharedText;
    }
    EXPECT_EQ(sharedText.find("translate quantity"), std::string::npos);
}
