#include "ControllerBytes.h"

#include "engine/core/Node.h"
#include "engine/core/TriMesh.h"
#include "engine/core/tests/support/RecordBytes.h"
#include "engine/effects/MorphController.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Tnx;
using namespace Tnx::test;

namespace {

const Vector3 BASE[] = {{1, 2, 3}, {-1, 0, 4}, {0, 5, 0}};
const Vector3 OFFSET[] = {{2, 0, 0}, {0, 4, 0}, {0, 0, -8}};

Vector3* Copy(const Vector3* values, int n)
{
    auto* copy = new Vector3[static_cast<std::size_t>(n)];
    std::copy_n(values, n, copy);
    return copy;
}

// A mesh of n points (no triangles) at (9, 9, 9).
RefPointer<TriMesh> Mesh(int n)
{
    auto* vertices = new Vector3[static_cast<std::size_t>(n)];
    std::fill_n(vertices, n, Vector3(9, 9, 9));
    return RefPointer<TriMesh>(new TriMesh(n, vertices, nullptr, nullptr, nullptr, 0, nullptr));
}

// Base and offset over three vertices, keys at 0 and 1 with weights 0 and
// 1, clamped over [0, 1].
RefPointer<MorphController> BlendController()
{
    RefPointer<MorphController> controller(new MorphController);
    controller->SetTargetQuantity(2);
    controller->SetTargetLength(3);
    controller->SetTarget(0, Copy(BASE, 3));
    controller->SetTarget(1, Copy(OFFSET, 3));
    controller->SetKeyQuantity(2);
    controller->SetKeyTimes(Array<float>({0, 1}));
    controller->SetWeights(0, Array<float>({0}));
    controller->SetWeights(1, Array<float>({1}));
    controller->SetMaxTime(1.0f);
    return controller;
}

testing::AssertionResult BlendIs(const TriMesh& mesh, float weight, int count = 3)
{
    for (int j = 0; j < count; ++j) {
        const Vector3 expected = BASE[j] + weight * OFFSET[j];
        testing::AssertionResult near = Near(mesh.GetVertices()[j], expected);
        if (!near) return near << " at vertex " << j;
    }
    return testing::AssertionSuccess();
}

// A 1.00 record of T = 3 targets over 1 vertex (base, two offsets) with K
// keys at times 0, 1, ... holding K - 1 weights each, all 1.
std::vector<std::uint8_t> OldMorphRecord(int keys)
{
    ByteWriter file;
    file.TopLevel();
    ControllerHead(file, "TnxMorphController", 1, 0, 0, {0, 0, 10, 0, 1});
    file.I32(3).I32(1).Vec3({1, 1, 1}).Vec3({1, 0, 0}).Vec3({0, 1, 0}).Bool8(1).I32(keys);
    for (int k = 0; k < keys; ++k) file.F32(static_cast<float>(k));
    for (int k = 0; k < keys; ++k) {
        for (int w = 0; w < keys - 1; ++w) file.F32(1.0f);
    }
    return file.bytes;
}

// The client's emotion morphing, as far as the base class sees it: its own
// base, difference and zero arrays, the difference stored in targets 1 and
// 2, keys ramping in over half a second, holding, and ramping out at 7 s,
// and an update shifted by its start time.
class EmotionLikeController : public MorphController {
public:
    EmotionLikeController(const Vector3* base, const Vector3* difference, int n)
    {
        m_arrays[0].reset(Copy(base, n));
        m_arrays[1].reset(Copy(difference, n));
        m_arrays[2] = std::make_unique<Vector3[]>(static_cast<std::size_t>(n));
        SetTargetQuantity(4);
        SetTarget(0, m_arrays[0].get());
        SetTarget(1, m_arrays[1].get());
        SetTarget(2, m_arrays[1].get());
        SetTarget(3, m_arrays[2].get());
        SetFlag(true);
        SetKeyQuantity(4);
        SetKeyTimes(Array<float>({0.0f, 0.5f, 6.5f, 7.0f}));
        SetWeights(0, Array<float>({0, 0, 0}));
        SetWeights(1, Array<float>({1, 0, 0}));
        SetWeights(2, Array<float>({0, 1, 0}));
        SetWeights(3, Array<float>({0, 0, 1}));
        SetMaxTime(7.0f);
    }
    ~EmotionLikeController() override
    {
        // The arrays are this class's: the table lets go of them first.
        for (int i = 0; i < GetTargetQuantity(); ++i) (void)ReleaseTarget(i);
    }
    bool Update(float time) override
    {
        if (!IsActive()) return false;
        ++updates;
        return MorphController::Update(time - start);
    }

    float start = 0.0f;
    int updates = 0;

private:
    std::unique_ptr<Vector3[]> m_arrays[3];
};

} // namespace

TEST(MorphController, WeightsBlendTheOffsetIntoTheBase)
{
    RefPointer<TriMesh> mesh = Mesh(3);
    RefPointer<MorphController> controller = BlendController();
    mesh->AttachController(controller.get());
    const struct {
        float time;
        float weight;
    } cases[] = {{0.25f, 0.25f}, {2.0f, 1.0f}, {-1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {0.5f, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_FALSE(controller->Update(c.time));
        EXPECT_TRUE(BlendIs(*mesh, c.weight));
    }
    // Normals and bounds are not touched.
    const BoundingSphere bound = mesh->modelBound;
    controller->Update(0.75f);
    EXPECT_EQ(mesh->modelBound.center, bound.center);
}

TEST(MorphController, OneTargetGivesTheBaseAndInactiveChangesNothing)
{
    RefPointer<TriMesh> mesh = Mesh(3);
    RefPointer<MorphController> controller = BlendController();
    mesh->AttachController(controller.get());
    controller->SetActive(false);
    controller->Update(0.5f);
    EXPECT_TRUE(Near(mesh->GetVertices()[0], {9, 9, 9}));

    controller->SetActive(true);
    controller->SetTargetQuantity(1);
    controller->SetTarget(0, Copy(BASE, 3));
    controller->Update(0.5f); // keys with no weights
    EXPECT_TRUE(BlendIs(*mesh, 0.0f));
}

TEST(MorphController, SizesThatDisagreeStayWithinTheArrays)
{
    // Each case under ASan: targets shorter than the mesh, no keys, no
    // targets with keys, empty entries, an object of another kind.
    RefPointer<TriMesh> mesh = Mesh(5);
    RefPointer<MorphController> controller = BlendController();
    mesh->AttachController(controller.get());
    controller->Update(1.0f);
    EXPECT_TRUE(BlendIs(*mesh, 1.0f));
    EXPECT_TRUE(Near(mesh->GetVertices()[3], {9, 9, 9})); // beyond the targets

    controller->SetKeyQuantity(0);
    controller->Update(1.0f);
    EXPECT_TRUE(BlendIs(*mesh, 0.0f));

    controller->SetKeyQuantity(2); // no times, no weights
    controller->Update(1.0f);
    EXPECT_TRUE(BlendIs(*mesh, 0.0f));
    controller->SetKeyTimes(Array<float>({0, 1}));
    controller->Update(1.0f); // empty weight entries weigh 0
    EXPECT_TRUE(BlendIs(*mesh, 0.0f));

    controller->SetTargetQuantity(0);
    mesh->GetVertices()[0] = Vector3(7, 7, 7);
    controller->Update(1.0f);
    EXPECT_TRUE(Near(mesh->GetVertices()[0], {7, 7, 7}));

    RefPointer<Node> node(new Node);
    RefPointer<MorphController> other = BlendController();
    node->AttachController(other.get());
    EXPECT_FALSE(other->Update(0.5f));
}

TEST(MorphController, RecordsKeepTheTargetLengthAndSaveWithoutAGeometry)
{
    RefPointer<MorphController> controller = BlendController();
    const std::vector<std::uint8_t> body = SavedBody(controller.get());
    // T, V, two targets of 3, the flag, K, 2 times, 2 keys of T - 1 weights.
    EXPECT_EQ(body.size(), CONTROLLER_FIELDS + 4 + 4 + 2 * 3 * 12 + 1 + 4 + 2 * 4 + 2 * 4);
    RefPointer<MorphController> loaded = LoadRecords<MorphController>(SaveRecords(controller.get()));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetTargetLength(), 3);
    EXPECT_EQ(SavedBody(loaded.get()), body);

    // On a mesh of 5 the loaded controller still writes 3 vertices.
    RefPointer<TriMesh> mesh = Mesh(5);
    mesh->AttachController(loaded.get());
    loaded->Update(0.5f);
    EXPECT_TRUE(BlendIs(*mesh, 0.5f));
    EXPECT_TRUE(Near(mesh->GetVertices()[4], {9, 9, 9}));

    // No keys: the key times are not written even for T > 0; T = 0 with
    // keys writes no weights.
    RefPointer<MorphController> keyless(new MorphController);
    keyless->SetTargetQuantity(2);
    keyless->SetTargetLength(1);
    keyless->SetKeyQuantity(0);
    EXPECT_EQ(SavedBody(keyless.get()).size(), CONTROLLER_FIELDS + 13 + 2 * 12);
    RefPointer<MorphController> targetless(new MorphController);
    targetless->SetKeyQuantity(3);
    EXPECT_EQ(SavedBody(targetless.get()).size(), CONTROLLER_FIELDS + 13 + 3 * 4);
    const std::vector<std::uint8_t> bytes = SaveRecords(targetless.get());
    RefPointer<MorphController> reloaded = LoadRecords<MorphController>(bytes);
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(SaveRecords(reloaded.get()), bytes);
}

TEST(MorphController, OldLayoutWeightsAreFittedToTheTargets)
{
    // K = 3 = T: two weights per key, as in a current file.
    // K = 2 < T: one weight per key, the second counts as 0.
    // K = 4 > T: three per key, the third is dropped.
    const struct {
        int keys;
        Vector3 atTimeOne;
    } cases[] = {{3, {2, 2, 1}}, {2, {2, 1, 1}}, {4, {2, 2, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        RefPointer<MorphController> loaded = LoadRecords<MorphController>(OldMorphRecord(c.keys), StreamVersion(1, 0));
        ASSERT_TRUE(loaded);
        RefPointer<TriMesh> mesh = Mesh(1);
        mesh->AttachController(loaded.get());
        loaded->Update(1.0f);
        EXPECT_TRUE(Near(mesh->GetVertices()[0], c.atTimeOne));
        // Saved with T - 1 = 2 weights per key.
        EXPECT_EQ(SavedBody(loaded.get()).size(), CONTROLLER_FIELDS + 13 + 3 * 12 + 4 * c.keys + 8 * c.keys);
    }
    // Kept as read, saved padded to T - 1: a fixed point from the first save.
    RefPointer<MorphController> shortWeights = LoadRecords<MorphController>(OldMorphRecord(2), StreamVersion(1, 0));
    ASSERT_TRUE(shortWeights);
    const std::vector<std::uint8_t> saved = SaveRecords(shortWeights.get());
    EXPECT_EQ(SaveRecords(LoadRecords<MorphController>(saved).get()), saved);
    // Setting a key's weights brings the others to T - 1 first.
    shortWeights->SetWeights(0, Array<float>({0.5f, 0.5f}));
    EXPECT_EQ(shortWeights->GetWeights(1)[0], 1.0f);
    EXPECT_EQ(shortWeights->GetWeights(1)[1], 0.0f);

    // The same record read as the current layout holds other weight counts.
    EXPECT_FALSE(LoadRecords<MorphController>(OldMorphRecord(2)));
}

TEST(MorphController, ImpossibleCountsFailTheLoad)
{
    const struct {
        const char* what;
        std::int32_t targets, length, keys;
    } cases[] = {
        {"negative targets", -1, 1, 0},
        {"negative length", 1, -1, 0},
        {"negative keys", 0, 0, -2},
        {"targets beyond the bytes", 0x7FFFFFFF, 0, 0},
        {"vertices beyond the bytes", 2, 0x10000000, 0},
        {"keys beyond the bytes", 0, 0, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ByteWriter file;
        file.TopLevel();
        ControllerHead(file, "TnxMorphController", 1, 0).I32(c.targets).I32(c.length);
        if (c.targets > 0 && c.targets < 10 && c.length > 0 && c.length < 10) {
            for (int i = 0; i < c.targets * c.length; ++i) file.Vec3({1, 1, 1});
        }
        file.Bool8(0).I32(c.keys);
        SceneStream stream;
        EXPECT_FALSE(stream.LoadBuffer(file.bytes.data(), file.bytes.size(), 0));
        EXPECT_EQ(stream.GetObjectCount(), 0);
    }
}

TEST(MorphController, SubclassSharesOneArrayAndShiftsItsTime)
{
    RefPointer<TriMesh> mesh = Mesh(3);
    RefPointer<EmotionLikeController> emotion(new EmotionLikeController(BASE, OFFSET, 3));
    EXPECT_EQ(emotion->GetTarget(1), emotion->GetTarget(2));
    mesh->AttachController(emotion.get());
    emotion->start = 10.0f;
    // Between the ramps both shared targets weigh w = 0.5: B + 2w D.
    const struct {
        float time;
        float weight;
    } cases[] = {{10.25f, 0.5f}, {13.5f, 1.0f}, {16.75f, 0.5f}, {17.0f, 0.0f}, {9.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        mesh->UpdateWorld(c.time, true); // through the virtual slot
        EXPECT_TRUE(BlendIs(*mesh, c.weight));
    }
    EXPECT_EQ(emotion->updates, 5);
    // The inherited stream operations save it as a morph controller.
    EXPECT_EQ(SavedBody(emotion.get()).size(), CONTROLLER_FIELDS + 13 + 4 * 3 * 12 + 4 * 4 + 4 * 3 * 4);
    mesh->DetachController(emotion.get());
    emotion = nullptr; // no double free: the subclass emptied the table
}

TEST(MorphController, AnArrayInTwoEntriesIsFreedOnce)
{
    RefPointer<MorphController> controller(new MorphController);
    controller->SetTargetQuantity(3);
    Vector3* shared = Copy(OFFSET, 3);
    controller->SetTarget(1, shared);
    controller->SetTarget(2, shared);
    controller->SetTarget(1, Copy(BASE, 3)); // entry 2 still holds the first array
    EXPECT_EQ(controller->GetTarget(2), shared);
    controller->SetTarget(0, shared);
    controller->SetKeyQuantity(2);
    float* weights = Array<float>({1, 2});
    controller->SetWeights(0, weights);
    controller->SetWeights(1, weights);
    controller = nullptr; // ASan reports a second free
}

TEST(MorphController, PrintsItsHeaderAndTheControllerTree)
{
    RefPointer<MorphController> controller = BlendController();
    std::unique_ptr<PrintTree> tree = controller->BuildPrintTree();
    EXPECT_EQ(tree->GetLineQuantity(), 1);
    ASSERT_EQ(tree->GetChildQuantity(), 1);
    EXPECT_EQ(*tree->GetString(0), "TnxMorphController");
    EXPECT_NE(tree->GetChild(0)->GetString(0)->find("TnxController"), std::string::npos);
}
