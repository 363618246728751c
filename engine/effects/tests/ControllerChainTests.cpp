/*
 * Checks two things about a chain of controllers hung on one object: the order in which a save
 * writes its records, and that a chain of 200000 keyframe controllers survives search, save, load
 * and a second save. Both tests rely on AttachController putting each new controller at the head,
 * so the one attached first ends the chain. SkinWithBone gives each skin one distinct bone, so
 * each bone shows its own place in the save order.
 */
#include "engine/core/Node.h"
#include "engine/core/SceneStream.h"
#include "engine/core/TriMesh.h"
#include "engine/effects/KeyframeController.h"
#include "engine/effects/SkinController.h"

#include <gtest/gtest.h>

using namespace Tnx;

namespace {

RefPointer<SkinController> SkinWithBone(Spatial* bone)
{
    RefPointer<SkinController> skin(new SkinController);
    skin->SetBoneQuantity(1);
    skin->SetBone(0, bone);
    return skin;
}

} // namespace

TEST(ControllerChain, SaveOrderIsThatOfAWalkThroughNext)
{
    // Each controller's record comes when the walk reaches it, the links of
    // its own class after the rest of the chain: mesh, c1, c2, c3, then the
    // bones of c3, c2, c1.
    RefPointer<TriMesh> mesh(new TriMesh);
    RefPointer<Node> bones[3] = {RefPointer<Node>(new Node), RefPointer<Node>(new Node), RefPointer<Node>(new Node)};
    RefPointer<SkinController> skins[3];
    // Attaching index 2 first and index 0 last leaves skins[0] at the head, so the walk meets
    // skins[0], skins[1] and skins[2] in that order.
    for (int i = 2; i >= 0; --i) {
        skins[i] = SkinWithBone(bones[i].get());
        mesh->AttachController(skins[i].get());
    }
    SceneStream stream;
    stream.InsertTopLevel(mesh.get());
    const std::vector<const Object*> expected = {mesh.get(),     skins[0].get(), skins[1].get(), skins[2].get(),
                                                 bones[2].get(), bones[1].get(), bones[0].get()};
    EXPECT_EQ(stream.GetSaveOrder(), expected);
}

TEST(ControllerChain, TwoHundredThousandControllersSaveFindAndReload)
{
    constexpr int LENGTH = 200000;
    RefPointer<Node> node(new Node);
    node->SetName("holder");
    for (int i = 0; i < LENGTH; ++i) {
        auto* controller = new KeyframeController;
        // Named on the first attach, it ends the chain, so both searches must walk all 200000
        // links to reach it.
        if (i == 0) controller->SetName("last");
        node->AttachController(controller);
    }
    EXPECT_EQ(node->GetControllers()->FindByName("last")->GetName(), std::string("last"));
    std::vector<Object*> found;
    node->GetControllers()->FindAllByName("last", found);
    EXPECT_EQ(found.size(), 1u);

    SceneStream stream;
    stream.InsertTopLevel(node.get());
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(stream.SaveBuffer(bytes)) << stream.GetLastError();
    // 200000 controllers plus the node give 200001 entries.
    EXPECT_EQ(stream.GetSaveOrder().size(), static_cast<std::size_t>(LENGTH) + 1);

    SceneStream loaded;
    ASSERT_TRUE(loaded.LoadBuffer(bytes.data(), bytes.size(), 0)) << loaded.GetLastError();
    Controller* head = loaded.GetObjectAt(0)->GetControllers();
    ASSERT_NE(head, nullptr);
    EXPECT_NE(head->FindByName("last"), nullptr);
    std::vector<std::uint8_t> again;
    ASSERT_TRUE(loaded.SaveBuffer(again)) << loaded.GetLastError();
    // Equal bytes show that the load rebuilt the whole chain in its saved order, with its fields
    // intact.
    EXPECT_EQ(again, bytes);
}
