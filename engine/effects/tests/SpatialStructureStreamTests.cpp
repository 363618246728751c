// The records of the spatial structures: their exact bodies, broken or
// hostile records, portals shared between regions, and what the print tree
// shows of a portal system.

#include "SpatialScenes.h"

#include "engine/core/tests/support/RecordBytes.h"

#include "engine/core/Node.h"
#include "engine/effects/BspTree.h"
#include "engine/effects/ConvexRegion.h"
#include "engine/effects/ConvexRegionManager.h"

#include <gtest/gtest.h>

#include <map>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// A saved scene with each record's place in the bytes and each object's
// link ID.
struct SavedScene {
    // Offsets are into bytes: begin is where the object's own record starts, after any top-level
    // marker, and end is one past its last byte; id is its link ID, numbered from 1 in save order.
    struct Record {
        std::size_t begin;
        std::size_t end;
        std::uint32_t id;
    };

    // Saves the given objects as top-level, then rebuilds each record's place by walking the save
    // order and summing GetStreamSize, so a size that disagrees with the written bytes makes the
    // final check fail.
    explicit SavedScene(std::initializer_list<Object*> topLevel)
    {
        SceneStream stream;
        for (Object* object : topLevel) stream.InsertTopLevel(object);
        EXPECT_TRUE(stream.SaveBuffer(bytes)) << stream.GetLastError();
        std::size_t at = 0;
        std::uint32_t id = 1;
        for (const Object* object : stream.GetSaveOrder()) {
            // Only top-level objects are preceded by a marker; linked objects pulled in by them
            // follow with no marker.
            if (stream.IsTopLevel(object)) at += SceneStream::TOP_LEVEL_SIZE;
            const std::size_t end = at + static_cast<std::size_t>(object->GetStreamSize());
            records[object] = {at, end, id++};
            at = end;
        }
        EXPECT_EQ(at, bytes.size());
    }

    std::vector<std::uint8_t> bytes;
    std::map<const Object*, Record> records;
};

// Names the new object and hands it to a RefPointer, so the caller holds it from the start.
template <class T>
RefPointer<T> Named(T* object, const char* name)
{
    object->SetName(name);
    return RefPointer<T>(object);
}

} // namespace

TEST(SpatialStructureStream, BodiesHaveTheirExactSizesAndFieldOrder)
{
    // The record's size without its type name.
    auto fields = [](const Object& object) {
        // Removing the type-name string leaves the link ID, name, controller link and body, so
        // differences between types compare only their own fields.
        return object.GetStreamSize() - SceneStream::StringSize(object.GetTypeInfo().GetName());
    };
    RefPointer<Node> node(new Node(3, 0));
    RefPointer<BspNode> bsp(new BspNode);
    const int bspSize = fields(*bsp);
    EXPECT_EQ(bspSize - fields(*node), 16);
    RefPointer<BspTree> tree(new BspTree);
    EXPECT_EQ(fields(*tree), bspSize);
    RefPointer<ConvexRegionManager> manager(new ConvexRegionManager(true));
    // The manager's body is a BspNode's plus one byte.
    EXPECT_EQ(fields(*manager) - bspSize, 1);
    RefPointer<ConvexRegion> region(new ConvexRegion({RefPointer<Portal>(new Portal), nullptr}, nullptr));
    // A 4-byte portal count, then one 4-byte link per entry; the null second entry still takes its
    // 4 bytes.
    EXPECT_EQ(fields(*region) - bspSize, 4 + 4 * 2);
    // With no children or portals set, each of these three saves as a single record behind a
    // single marker.
    for (Object* object :
         {static_cast<Object*>(bsp.get()), static_cast<Object*>(tree.get()), static_cast<Object*>(manager.get())}) {
        EXPECT_EQ(SaveRecords(object).size(),
                  SceneStream::TOP_LEVEL_SIZE + static_cast<std::size_t>(object->GetStreamSize()));
    }

    // A portal's body: count, vertices, open, then the adjacent region.
    RefPointer<ConvexRegion> next(new ConvexRegion);
    const std::vector<Vector3> corners = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    RefPointer<Portal> portal(new Portal(corners, next.get(), true));
    ByteWriter expected;
    expected.I32(3);
    for (const Vector3& corner : corners) expected.Vec3(corner);
    // Link IDs follow save order from 1: the portal is 1, so the region it leads to is 2.
    expected.Bool8(1).U32(2); // the region is written second
    EXPECT_EQ(SavedBody(portal.get()), expected.bytes);
    // The 9 bytes are the 4-byte count, the 1-byte open flag and the 4-byte link; each corner adds
    // three 4-byte floats, so 9 + 36 = 45.
    EXPECT_EQ(SavedBody(portal.get()).size(), 9u + 12u * 3u);
    // Saving the portal also writes the region it leads to, as a record with no marker of its own.
    EXPECT_EQ(SaveRecords(portal.get()).size(),
              SceneStream::TOP_LEVEL_SIZE + static_cast<std::size_t>(portal->GetStreamSize() + next->GetStreamSize()));
    RefPointer<Portal> empty(new Portal);
    // With no vertices, the count, flag and link remain: 9 bytes.
    EXPECT_EQ(SavedBody(empty.get()).size(), 9u);
}

TEST(SpatialStructureStream, BrokenOrHostileRecordsFailTheLoadOrLoadWithTheEntryEmpty)
{
    // A region whose portal leads back into it, beside a node and a mesh.
    RefPointer<Portal> door(new Portal(Square(1.0f, 5.0f), nullptr, true));
    RefPointer<ConvexRegion> room = Named(new ConvexRegion({door}, nullptr), "room");
    // The door leads back into its own room, so the saved links form a loop.
    door->SetAdjacentRegion(room.get());
    RefPointer<Node> node = Named(new Node, "node");
    RefPointer<TriMesh> mesh = Triangle("mesh", {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const SavedScene saved({room.get(), node.get(), mesh.get()});
    const SavedScene::Record& roomRecord = saved.records.at(room.get());
    const SavedScene::Record& doorRecord = saved.records.at(door.get());
    // The door is unnamed and has no controller: its count follows the type
    // name, the link ID, an empty name and an empty controller link.
    const std::size_t doorCount =
        doorRecord.begin + static_cast<std::size_t>(SceneStream::StringSize("TnxPortal")) + 12;

    // A region whose portal leads into a region nothing else keeps.
    RefPointer<ConvexRegion> lost = Named(new ConvexRegion, "lost");
    // Only hall is saved as top-level; lost is reached through the portal's adjacent link alone,
    // and the last row expects that load to fail.
    RefPointer<Portal> toLost(new Portal(Square(1.0f, 5.0f), lost.get(), true));
    RefPointer<ConvexRegion> hall = Named(new ConvexRegion({toLost}, nullptr), "hall");
    const SavedScene orphan({hall.get()});

    // at is the byte offset where value is written as a 32-bit integer, with 0 meaning the bytes
    // stay as saved; the two kept flags say whether the region's portal entry and the portal's
    // adjacent link survive the load.
    struct Row {
        const char* what;
        const std::vector<std::uint8_t>& bytes;
        std::size_t at;
        std::int32_t value;
        bool loads;
        bool portalKept;
        bool adjacentKept;
    };
    // The region's body ends with its portal count and one link per entry, so with one portal the
    // count sits 8 bytes before the record's end and the entry 4 before; the door's adjacent link
    // is its last 4 bytes.
    const Row rows[] = {
        {"unchanged", saved.bytes, 0, 0, true, true, true},
        {"negative portal count", saved.bytes, roomRecord.end - 8, -1, false, false, false},
        {"vertex count beyond the bytes left", saved.bytes, doorCount, 1000000, false, false, false},
        {"a portal entry naming a node", saved.bytes, roomRecord.end - 4,
         static_cast<std::int32_t>(saved.records.at(node.get()).id), true, false, false},
        {"an adjacent region naming a mesh", saved.bytes, doorRecord.end - 4,
         static_cast<std::int32_t>(saved.records.at(mesh.get()).id), true, true, false},
        {"an adjacent region nothing keeps", orphan.bytes, 0, 0, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row patches its own copy, so later rows start from unaltered bytes.
        std::vector<std::uint8_t> bytes = row.bytes;
        if (row.at != 0) PutInt(bytes, row.at, row.value);
        // The stream lives in the inner block, so every loaded object must be released before the
        // count is compared again.
        const std::int64_t liveBefore = Object::GetLiveCount();
        {
            SceneStream stream;
            const bool loaded = stream.LoadBuffer(bytes.data(), bytes.size(), 0);
            ASSERT_EQ(loaded, row.loads) << stream.GetLastError();
            if (!loaded) {
                EXPECT_FALSE(stream.GetLastError().empty());
                EXPECT_EQ(stream.GetObjectCount(), 0);
            } else {
                auto* region = stream.GetObjectAt(0)->CastTo<ConvexRegion>();
                ASSERT_NE(region, nullptr);
                // A wrong-typed entry does not shrink the list; its slot is left null instead.
                ASSERT_EQ(region->GetPortalQuantity(), 1) << "the entry is kept";
                Portal* portal = region->GetPortal(0);
                EXPECT_EQ(portal != nullptr, row.portalKept);
                if (portal) {
                    // Square gives four corners, and each has a world vertex after loading.
                    EXPECT_EQ(portal->GetVertexQuantity(), 4);
                    EXPECT_EQ(portal->GetWorldVertices().size(), 4u);
                    EXPECT_EQ(portal->GetAdjacentRegion() == region, row.adjacentKept);
                }
                // What loads draws.
                region->UpdateWorld(0.0f, true);
                Viewer viewer;
                region->Draw(viewer.renderer);
                EXPECT_EQ(viewer.camera->GetPlaneQuantity(), Camera::FRUSTUM_PLANES);
                std::vector<std::uint8_t> again;
                EXPECT_TRUE(stream.SaveBuffer(again)) << stream.GetLastError();
            }
        }
        EXPECT_EQ(Object::GetLiveCount(), liveBefore) << "objects leaked";
    }
}

TEST(SpatialStructureStream, APortalSharedByTwoRegionsAndTheTopLevelIsOneObject)
{
    const std::int64_t liveBefore = Object::GetLiveCount();
    {
        RefPointer<Portal> shared(new Portal(Square(1.0f, 5.0f), nullptr, true));
        RefPointer<ConvexRegion> first = Named(new ConvexRegion({shared}, nullptr), "first");
        // second holds the shared portal plus an empty entry.
        RefPointer<ConvexRegion> second = Named(new ConvexRegion({shared, nullptr}, nullptr), "second");
        shared->SetAdjacentRegion(second.get());
        std::vector<Object*> counted;
        first->ForEachCountedLink([&counted](Object* target) { counted.push_back(target); });
        // The portal is first's only counted link.
        EXPECT_EQ(counted, std::vector<Object*>{shared.get()});

        SceneStream stream;
        // The portal is also inserted on its own, yet the load below finds three objects, so it is
        // written once.
        for (Object* object : {static_cast<Object*>(first.get()), static_cast<Object*>(second.get()),
                               static_cast<Object*>(shared.get())}) {
            stream.InsertTopLevel(object);
        }
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(stream.SaveBuffer(bytes));
        SceneStream loaded;
        ASSERT_TRUE(loaded.LoadBuffer(bytes.data(), bytes.size(), 0)) << loaded.GetLastError();
        // The reloaded list follows the save order: first, its portal, second.
        ASSERT_EQ(loaded.GetObjectCount(), 3);
        auto* a = loaded.GetObjectAt(0)->CastTo<ConvexRegion>();
        auto* portal = loaded.GetObjectAt(1)->CastTo<Portal>();
        auto* b = loaded.GetObjectAt(2)->CastTo<ConvexRegion>();
        ASSERT_TRUE(a && portal && b);
        ASSERT_EQ(b->GetPortalQuantity(), 2);
        EXPECT_EQ(a->GetPortal(0), portal);
        EXPECT_EQ(b->GetPortal(0), portal);
        // The empty entry reloads as null.
        EXPECT_EQ(b->GetPortal(1), nullptr);
        EXPECT_EQ(portal->GetAdjacentRegion(), b);
        EXPECT_EQ(a->FindByName("second"), nullptr) << "searches do not follow the adjacent region";
    }
    // Nothing stays alive after the scope, despite the region, portal, region loop.
    EXPECT_EQ(Object::GetLiveCount(), liveBefore);
}

TEST(SpatialStructureStream, ThePrintTreeShowsTheNodesAndTheirContentsButNoPortals)
{
    RefPointer<ConvexRegionManager> manager = Named(new ConvexRegionManager, "house");
    RefPointer<Portal> door(new Portal(Square(1.0f, 5.0f), nullptr, true));
    door->SetName("door");
    RefPointer<ConvexRegion> room =
        Named(new ConvexRegion({door}, SmallMesh("table", Vector3::ZERO, 1.0f).get()), "room");
    door->SetAdjacentRegion(room.get());
    // Hangs the room under the manager as its negative child.
    manager->SetNegativeChild(room.get());
    const std::string text = manager->BuildPrintTree()->ToText(2);
    // Each class level prints its own line, so the manager and the room appear both as themselves
    // and as a BspNode, and the table appears with the room.
    for (const char* line : {"TnxConvexRegionManager <house>", "TnxBspNode <house>", "TnxConvexRegion <room>",
                             "TnxBspNode <room>", "TnxTriMesh <table>"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    }
    // Portals are left out of the print tree.
    EXPECT_EQ(text.find("TnxPortal"), std::string::npos);
    // Found through the region all the same.
    EXPECT_EQ(manager->FindByName("door"), door.get());
    std::vector<Object*> found;
    // FindAllByName reaches the door exactly once.
    manager->FindAllByName("door", found);
    EXPECT_EQ(found, std::vector<Object*>{door.get()});
}
