// Portals, convex regions and their manager: what a camera in a room sees
// through open portals, the culling planes a portal adds and takes away,
// and the bounds on chains and hostile graphs of rooms.

#include "SpatialScenes.h"

#include "engine/core/Node.h"
#include "engine/effects/ConvexRegion.h"
#include "engine/effects/ConvexRegionManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace Tnx;
using namespace Tnx::test;

namespace {

using Names = std::vector<std::string>;

// Builds a region from its portals and contents and names it, so the tests can tell the rooms
// apart.
RefPointer<ConvexRegion> Region(const char* name, Spatial* contents, std::vector<RefPointer<Portal>> portals = {})
{
    RefPointer<ConvexRegion> region(new ConvexRegion(std::move(portals), contents));
    region->SetName(name);
    return region;
}

// Room A holds the camera (at the origin, looking down +z) and a mesh "A";
// its portal opens into room B, which holds "B near" at (0, 0, 10) and
// "B side" at (3, 0, 10), inside the frustum but outside a unit square
// opening at z = 5. B's portal leads back to A.
struct TwoRooms {
    // The opening for A's portal into B can be varied per test, while B's portal back to A keeps a
    // fixed square.
    explicit TwoRooms(std::vector<Vector3> opening = Square(1.0f, 5.0f))
    {
        RefPointer<Node> inB(new Node(2, 1));
        inB->AttachChild(SmallMesh("B near", Vector3(0, 0, 10), 0.5f).get());
        inB->AttachChild(SmallMesh("B side", Vector3(3, 0, 10), 0.5f).get());
        // The portals are kept as raw pointers so the tests can change them later; the regions
        // hold the counted references that keep them alive.
        toB = new Portal(std::move(opening), nullptr, true);
        toA = new Portal(Square(1.0f, 5.0f, false), nullptr, true);
        a = Region("A", SmallMesh("A", Vector3(0, 0, 2), 1.0f).get(), {RefPointer<Portal>(toB)});
        b = Region("B", inB.get(), {RefPointer<Portal>(toA)});
        // Adjacency is set only once both regions exist, because each portal points at the other
        // room.
        toB->SetAdjacentRegion(b.get());
        toA->SetAdjacentRegion(a.get());
        root->AttachChild(a.get());
        root->AttachChild(b.get());
        // World bounds must be updated before Draw, because culling tests them against the camera
        // planes.
        root->UpdateWorld(0.0f, true);
    }

    RefPointer<Node> root{new Node(2, 1)};
    RefPointer<ConvexRegion> a, b;
    Portal* toB; // held by A
    Portal* toA; // held by B
};

} // namespace

TEST(Portal, ASquareOpeningFacesBackToTheCameraAndItsEdgePlanesFaceInward)
{
    const std::vector<Vector3> square = Square(1.0f, 5.0f);
    ASSERT_EQ(square[0], Vector3(-1, -1, 5));
    ASSERT_EQ(square[1], Vector3(-1, 1, 5));
    ASSERT_EQ(square[2], Vector3(1, 1, 5));
    ASSERT_EQ(square[3], Vector3(1, -1, 5));
    // The edge cross product has a negative z, so the opening's normal points back toward the
    // camera at the origin.
    EXPECT_LT((square[1] - square[0]).Cross(square[2] - square[0]).z, 0.0f) << "points back to the camera";

    TwoRooms rooms;
    Viewer viewer;
    std::vector<Plane> planes;
    viewer.renderer.onCall = [&](const std::string& call) {
        if (call != "draw B near") return;
        // Planes past FRUSTUM_PLANES are the ones pushed for A's portal, read while B's contents
        // are drawing.
        for (int i = Camera::FRUSTUM_PLANES; i < viewer.camera->GetPlaneQuantity(); ++i) {
            planes.push_back(viewer.camera->GetPlane(i));
        }
    };
    rooms.a->Draw(viewer.renderer);
    ASSERT_EQ(planes.size(), 4u);
    bool sideIsOutside = false;
    for (const Plane& plane : planes) {
        EXPECT_EQ(plane.ClassifyPoint(Vector3(0, 0, 10)), 1) << "the middle of the opening is inside";
        // The side mesh at (3, 0, 10) is inside the frustum but outside the unit opening, so at
        // least one edge plane must reject it.
        sideIsOutside = sideIsOutside || plane.ClassifyPoint(Vector3(3, 0, 10)) == 2;
    }
    EXPECT_TRUE(sideIsOutside);
}

TEST(Portal, ARoomDrawsWhatItsOpenPortalsShowThenItsOwnContents)
{
    struct Row {
        const char* what;
        std::vector<Vector3> opening;
        std::function<void(TwoRooms&)> change;
        Names expected;
    };
    // The order is B then A in every row where B shows, because a room draws through its open
    // portals before its own contents. An opening with fewer than three vertices shows nothing of
    // B.
    const Row rows[] = {
        {"open both ways: B through the opening, then A", Square(1.0f, 5.0f), {}, {"B near", "A"}},
        {"A's portal closed", Square(1.0f, 5.0f), [](TwoRooms& r) { r.toB->SetOpen(false); }, {"A"}},
        {"no adjacent region", Square(1.0f, 5.0f), [](TwoRooms& r) { r.toB->SetAdjacentRegion(nullptr); }, {"A"}},
        {"wholly behind the left plane", Square(1.0f, 5.0f, true, -9.0f), {}, {"A"}},
        {"behind the near plane alone", Square(0.1f, 0.5f), {}, {"B near", "A"}},
        {"no vertices", {}, {}, {"A"}},
        {"one vertex", {Vector3(0, 0, 5)}, {}, {"A"}},
        {"two vertices", {Vector3(-1, 0, 5), Vector3(1, 0, 5)}, {}, {"A"}},
        {"B has no contents", Square(1.0f, 5.0f), [](TwoRooms& r) { r.b->DetachContents(); }, {"A"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TwoRooms rooms(row.opening);
        if (row.change) row.change(rooms);
        Viewer viewer;
        // A value of -1 means B near was never drawn, so the plane and visit checks run only for
        // rows that reach B.
        int planesInB = -1;
        bool visitedInB = false;
        viewer.renderer.onCall = [&](const std::string& call) {
            if (call != "draw B near") return;
            planesInB = viewer.camera->GetPlaneQuantity();
            visitedInB = rooms.a->IsVisited() && rooms.b->IsVisited();
        };
        rooms.a->Draw(viewer.renderer);
        EXPECT_EQ(viewer.Drawn(), row.expected);
        if (planesInB >= 0) {
            // One edge plane per opening vertex: a square adds 4 planes to the frustum's.
            EXPECT_EQ(planesInB, Camera::FRUSTUM_PLANES + static_cast<int>(row.opening.size()));
            EXPECT_TRUE(visitedInB) << "both rooms are on the path while B draws";
        }
        // After Draw the pushed planes are popped and every visit mark is cleared, whatever the
        // row.
        EXPECT_EQ(viewer.camera->GetPlaneQuantity(), Camera::FRUSTUM_PLANES);
        EXPECT_FALSE(rooms.a->IsVisited() || rooms.b->IsVisited());
    }

    // Without a camera nothing is drawn.
    TwoRooms rooms;
    Viewer viewer;
    viewer.renderer.SetCamera(nullptr);
    rooms.a->Draw(viewer.renderer);
    EXPECT_TRUE(viewer.renderer.calls.empty());
}

TEST(Portal, AFailedDrawLeavesNoRoomMarkedAndNoPlaneAdded)
{
    TwoRooms rooms;
    Viewer viewer;
    viewer.renderer.onCall = [](const std::string& call) {
        if (call == "draw B near") throw std::runtime_error("device lost");
    };
    // The exception thrown from inside B's draw still pops the portal planes and clears both visit
    // marks, so a second draw works normally.
    EXPECT_THROW(rooms.a->Draw(viewer.renderer), std::runtime_error);
    EXPECT_FALSE(rooms.a->IsVisited() || rooms.b->IsVisited());
    EXPECT_EQ(viewer.camera->GetPlaneQuantity(), Camera::FRUSTUM_PLANES);

    viewer.renderer.onCall = nullptr;
    viewer.renderer.Clear();
    rooms.a->Draw(viewer.renderer);
    EXPECT_EQ(viewer.Drawn(), (Names{"B near", "A"}));
}

TEST(Portal, AChainOfFortyRoomsDrawsEachOnceWithTheEnclosingPlanesKept)
{
    constexpr int rooms = 40;
    RefPointer<Node> root(new Node(rooms, 1));
    std::vector<RefPointer<Portal>> portals;
    std::vector<ConvexRegion*> regions;
    std::vector<std::string> names;
    for (int k = 0; k < rooms; ++k) names.push_back("room " + std::to_string(k));
    for (int k = 0; k < rooms; ++k) {
        const auto z = static_cast<float>(10 * k);
        std::vector<RefPointer<Portal>> own;
        if (k + 1 < rooms) {
            // Rooms sit 10 apart along z, each with its mesh at z + 2 and its opening into the
            // next room at z + 5.
            portals.emplace_back(new Portal(Square(1.0f, z + 5.0f), nullptr, true));
            own.push_back(portals.back());
        }
        RefPointer<ConvexRegion> region =
            Region(names[static_cast<std::size_t>(k)].c_str(),
                   SmallMesh(names[static_cast<std::size_t>(k)].c_str(), Vector3(0, 0, z + 2.0f), 0.1f).get(), own);
        regions.push_back(region.get());
        root->SetChild(k, region.get());
    }
    for (int k = 0; k + 1 < rooms; ++k)
        portals[static_cast<std::size_t>(k)]->SetAdjacentRegion(regions[static_cast<std::size_t>(k + 1)]);
    root->UpdateWorld(0.0f, true);

    Viewer viewer;
    // The first edge plane of the first portal, as the camera must hold it
    // at every depth below it.
    const Plane first(Vector3::ZERO, Vector3(-1, -1, 5), Vector3(1, -1, 5));
    int checked = 0;
    viewer.renderer.onCall = [&](const std::string& call) {
        const std::string prefix = "draw room ";
        if (call.rfind(prefix, 0) != 0) return;
        const int depth = std::stoi(call.substr(prefix.size()));
        SCOPED_TRACE(call);
        // At depth 2 the camera holds FRUSTUM_PLANES + 8 planes, up to MAX_PLANES; past that limit
        // the first portal's planes stay at the front, as the next check confirms.
        EXPECT_EQ(viewer.camera->GetPlaneQuantity(), std::min(Camera::FRUSTUM_PLANES + 4 * depth, Camera::MAX_PLANES));
        if (depth > 0) {
            const Plane& held = viewer.camera->GetPlane(Camera::FRUSTUM_PLANES);
            EXPECT_EQ(held.normal, first.normal);
            EXPECT_EQ(held.constant, first.constant);
        }
        ++checked;
    };
    regions[0]->Draw(viewer.renderer);
    Names expected;
    // The deepest room is drawn first, because each room draws through its portal before its own
    // mesh.
    for (int k = rooms - 1; k >= 0; --k) expected.push_back(names[static_cast<std::size_t>(k)]);
    EXPECT_EQ(viewer.Drawn(), expected);
    EXPECT_EQ(checked, rooms);
    EXPECT_EQ(viewer.camera->GetPlaneQuantity(), Camera::FRUSTUM_PLANES);
}

TEST(Portal, TwelveRoomsOpenToEachOtherDrawABoundedNumberOfTimes)
{
    constexpr int rooms = 12;
    RefPointer<Node> root(new Node(rooms, 1));
    std::vector<ConvexRegion*> regions;
    std::vector<std::vector<Portal*>> portals(rooms);
    for (int i = 0; i < rooms; ++i) {
        std::vector<RefPointer<Portal>> own;
        for (int j = 0; j + 1 < rooms; ++j) {
            // Each opening covers the whole view.
            own.emplace_back(new Portal(Square(100.0f, 2.0f), nullptr, true));
            portals[static_cast<std::size_t>(i)].push_back(own.back().get());
        }
        RefPointer<ConvexRegion> region = Region("hall", SmallMesh("room", Vector3(0, 0, 10), 0.5f).get(), own);
        regions.push_back(region.get());
        root->SetChild(i, region.get());
    }
    for (int i = 0; i < rooms; ++i) {
        int slot = 0;
        // The slot counter skips j == i, so room i's 11 portals lead to each of the other rooms.
        for (int j = 0; j < rooms; ++j) {
            if (j != i)
                portals[static_cast<std::size_t>(i)][static_cast<std::size_t>(slot++)]->SetAdjacentRegion(
                    regions[static_cast<std::size_t>(j)]);
        }
    }
    root->UpdateWorld(0.0f, true);

    Viewer viewer;
    std::size_t draws[2] = {};
    for (std::size_t pass = 0; pass < 2; ++pass) {
        viewer.renderer.Clear();
        regions[0]->Draw(viewer.renderer);
        draws[pass] = viewer.Drawn().size();
        // Visit marks only block a room already on the current path, so in this graph each room is
        // reached again by other paths; the count is held to MAX_REGION_DRAWS plus one.
        EXPECT_LE(draws[pass], static_cast<std::size_t>(PortalPass::MAX_REGION_DRAWS) + 1);
        EXPECT_GT(draws[pass], static_cast<std::size_t>(rooms)) << "rooms behind rooms are drawn too";
        EXPECT_EQ(viewer.camera->GetPlaneQuantity(), Camera::FRUSTUM_PLANES);
        for (const ConvexRegion* region : regions) EXPECT_FALSE(region->IsVisited());
    }
    // Equal counts show that the draw budget is reset at the start of each pass rather than used
    // up by the first.
    EXPECT_EQ(draws[0], draws[1]) << "every pass has the whole budget";
}

TEST(ConvexRegionManager, TheEyesRegionIsDrawnOrElseTheOutside)
{
    // The manager's plane z = 0 separates room A (negative side) from room
    // B (positive side); the outside scene is "outside". The rooms' meshes
    // enclose the camera, which looks down +z.
    auto build = [](bool withB) {
        RefPointer<ConvexRegionManager> manager(new ConvexRegionManager);
        // The plane z = 0: points with z < 0 fall in the negative child (room A), points with z >
        // 0 in the positive child (room B).
        manager->SetModelPlane(Plane(Vector3(0, 0, 1), 0.0f));
        manager->SetNegativeChild(Region("A", SmallMesh("A", Vector3(0, 0, -2), 5.0f).get()).get());
        if (withB) manager->SetPositiveChild(Region("B", SmallMesh("B", Vector3(0, 0, 2), 5.0f).get()).get());
        manager->SetOutside(SmallMesh("outside", Vector3(0, 0, 50), 1.0f).get());
        manager->UpdateWorld(0.0f, true);
        return manager;
    };
    struct Row {
        const char* what;
        bool withB;
        bool useNearPlane;
        float z;
        Names expected;
    };
    const Row rows[] = {
        {"in A", true, false, -0.5f, {"A"}},
        {"in A, the eye one near distance ahead is in B", true, true, -0.5f, {"B"}},
        {"in no region", false, false, 0.5f, {"outside"}},
        {"in A, the eye ahead in no region", false, true, -0.5f, {"outside"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RefPointer<ConvexRegionManager> manager = build(row.withB);
        manager->SetUseNearPlane(row.useNearPlane);
        Viewer viewer;
        viewer.camera->SetLocation(Vector3(0, 0, row.z));
        viewer.renderer.DrawScene(manager.get());
        EXPECT_EQ(viewer.Drawn(), row.expected);
    }

    // A leaf that is a plain BSP node is no region.
    RefPointer<ConvexRegionManager> manager = build(true);
    // Replacing B with a plain BSP node makes points on the positive side belong to no region.
    manager->SetPositiveChild(new BspNode);
    manager->UpdateWorld(0.0f, true);
    EXPECT_EQ(manager->GetContainingRegion(Vector3(0, 0, 1)), nullptr);
    EXPECT_EQ(manager->GetContainingRegion(Vector3(0, 0, -1)), manager->GetNegativeChild());

    // Without a camera nothing is drawn.
    Viewer viewer;
    viewer.renderer.SetCamera(nullptr);
    manager->Draw(viewer.renderer);
    EXPECT_TRUE(viewer.renderer.calls.empty());
}
