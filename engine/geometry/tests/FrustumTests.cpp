// The frustum and its box test: the separating axis found for boxes around
// the default frustum (which pins the order of the 26 axes), the corners,
// and that no box holding a point of the frustum is ever reported apart.

#include "engine/geometry/Frustum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace Tnx;

namespace {

// Sets only the centre and the three extents. The axes stay as a default OrientedBox has them.
OrientedBox AlignedBox(const Vector3& centre, float extent)
{
    OrientedBox box;
    box.center = centre;
    box.extent[0] = box.extent[1] = box.extent[2] = extent;
    return box;
}

} // namespace

TEST(Frustum, SeparatingAxisTable)
{
    // The thin box is turned 45 degrees about z: long along (h, h, 0), thin along (-h, h, 0).
    const float h = std::sqrt(0.5f);
    OrientedBox thin;
    thin.center = Vector3(-2.0f, 2.0f, 1.0f);
    thin.axis[0] = Vector3(h, h, 0.0f);
    thin.axis[1] = Vector3(-h, h, 0.0f);
    thin.axis[2] = Vector3(0.0f, 0.0f, 1.0f);
    thin.extent[0] = 1.0f;
    thin.extent[1] = 0.05f;
    thin.extent[2] = 0.5f;

    // An axis of 0 means the test reports the box as not apart. Any other value is the index of
    // the separating axis it must report. The default frustum spans z from 1 to 2, with half
    // widths equal to z.
    const struct {
        const char* what;
        OrientedBox box;
        int axis;
    } cases[] = {
        {"inside", AlignedBox({0, 0, 1.5f}, 0.5f), 0},
        {"beyond the far plane", AlignedBox({0, 0, 3}, 0.5f), 1},
        {"touching the far plane", AlignedBox({0, 0, 2.5f}, 0.5f), 0},
        {"before the near plane", AlignedBox({0, 0, 0.25f}, 0.5f), 1},
        {"beside the +L side", AlignedBox({3, 0, 1.5f}, 0.5f), 2},
        {"beside the -L side", AlignedBox({-3, 0, 1.5f}, 0.5f), 3},
        {"above the +U side", AlignedBox({0, 3, 1.5f}, 0.5f), 4},
        {"below the -U side", AlignedBox({0, -3, 1.5f}, 0.5f), 5},
        {"touching the +L side", AlignedBox({2.0f, 0, 1.5f}, 0.5f), 0},
        {"round the apex", AlignedBox({0, 0, 0}, 10.0f), 0},
        {"thin box by the (-L, +U) edge", thin, 21},
    };
    const Frustum frustum;
    for (const auto& c : cases) {
        int axis = -1;
        EXPECT_EQ(TestBoxFrustum(c.box, frustum, axis), c.axis == 0) << c.what;
        EXPECT_EQ(axis, c.axis) << c.what;
        // The overload without an axis must give the same answer.
        EXPECT_EQ(TestBoxFrustum(c.box, frustum), c.axis == 0) << c.what;
    }
}

TEST(Frustum, DerivedValuesAndCorners)
{
    Frustum frustum;
    // DRatio is dMax / dMin = 2 / 1. MTwoLF is -2 * lBound * dMax = -2 * 1 * 2 = -4.
    EXPECT_EQ(frustum.GetDRatio(), 2.0f);
    EXPECT_EQ(frustum.GetMTwoLF(), -4.0f);
    EXPECT_EQ(frustum.GetMTwoUF(), -4.0f);
    Vector3 corners[8];
    frustum.ComputeVertices(corners);
    // Near corners come first, then far ones. Each group runs (-L,-U), (-L,+U), (+L,+U), (+L,-U),
    // with L along x, U along y and D along z.
    const Vector3 expected[8] = {{-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}, {1, -1, 1},
                                 {-2, -2, 2}, {-2, 2, 2}, {2, 2, 2}, {2, -2, 2}};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(corners[k], expected[k]) << "corner " << k;

    // A moved apex and changed bounds, after Update.
    frustum.origin = Vector3(1, 2, 3);
    frustum.lBound = 0.5f;
    frustum.uBound = 0.25f;
    frustum.dMin = 2.0f;
    frustum.dMax = 8.0f;
    // The derived values are stale until Update. Here DRatio is 8 / 2 = 4, MTwoLF is -2 * 0.5 * 8
    // = -8 and MTwoUF is -2 * 0.25 * 8 = -4.
    frustum.Update();
    EXPECT_EQ(frustum.GetDRatio(), 4.0f);
    EXPECT_EQ(frustum.GetMTwoLF(), -8.0f);
    EXPECT_EQ(frustum.GetMTwoUF(), -4.0f);
    frustum.ComputeVertices(corners);
    // Near corner 2 is origin + (0.5, 0.25, 2). Far corner 6 is origin + 4 * (0.5, 0.25, 2) = (1,
    // 2, 3) + (2, 1, 8).
    EXPECT_EQ(corners[2], Vector3(1.5f, 2.25f, 5.0f));
    EXPECT_EQ(corners[6], Vector3(3.0f, 3.0f, 11.0f));
}

TEST(Frustum, BoxesHoldingAPointOfTheFrustumAreNeverApart)
{
    // Random frusta (turned frames, moved apex, various bounds) and random
    // turned boxes placed so that they contain a point sampled inside.
    std::mt19937 rng(29);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> symmetric(-1.0f, 1.0f);
    auto randomFrame = [&](Vector3 axes[3]) {
        Vector3 v[3];
        do {
            for (auto& axis : v) axis = Vector3(symmetric(rng), symmetric(rng), symmetric(rng));
        } while (std::fabs(v[0].Cross(v[1]).Dot(v[2])) < 0.1f);
        Vector3::Orthonormalize(v);
        for (int i = 0; i < 3; ++i) axes[i] = v[i];
    };
    int apart = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        Frustum frustum;
        Vector3 frame[3];
        randomFrame(frame);
        frustum.lVector = frame[0];
        frustum.uVector = frame[1];
        frustum.dVector = frame[2];
        frustum.origin = Vector3(symmetric(rng), symmetric(rng), symmetric(rng)) * 5.0f;
        frustum.lBound = 0.1f + unit(rng);
        frustum.uBound = 0.1f + unit(rng);
        frustum.dMin = 0.1f + unit(rng);
        // dMax falls between dMin and 5 * dMin.
        frustum.dMax = frustum.dMin * (1.0f + 4.0f * unit(rng));
        frustum.Update();

        // t in [1, DRatio] scales a point of the near rectangle to a depth between dMin and dMax.
        // Its lateral offset grows with it, so the point stays inside.
        const float t = 1.0f + (frustum.GetDRatio() - 1.0f) * unit(rng);
        // clang-format off
        const Vector3 inside = frustum.origin + (frustum.dVector * frustum.dMin +
                                                 frustum.lVector * (frustum.lBound * symmetric(rng)) +
                                                 frustum.uVector * (frustum.uBound * symmetric(rng))) * t;
        // clang-format on
        OrientedBox box;
        randomFrame(box.axis);
        float offset[3];
        for (int i = 0; i < 3; ++i) {
            // Every fourth trial uses tiny boxes, testing boxes that are little more than the
            // sampled point.
            box.extent[i] = (trial % 4 == 0 ? 0.01f : 2.0f) * unit(rng);
            offset[i] = box.extent[i] * symmetric(rng);
        }
        // Each offset is within its extent along the box's own axis, so the sampled point lies in
        // the box.
        box.center = inside + box.axis[0] * offset[0] + box.axis[1] * offset[1] + box.axis[2] * offset[2];
        int axis = 0;
        if (!TestBoxFrustum(box, frustum, axis)) {
            ++apart;
            ADD_FAILURE() << "trial " << trial << " separated along axis " << axis;
            // The loop stops after six failures to keep the report short.
            if (apart > 5) break;
        }
    }
}
