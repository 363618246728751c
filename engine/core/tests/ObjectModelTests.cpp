#include "TestClasses.h"

#include "engine/core/Object.h"
#include "engine/core/SceneStream.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Tnx;
using Tnx::test::TestController;
using Tnx::test::TestNode;

namespace {

// Every object a test creates is gone when it ends.
class ObjectModel : public testing::Test {
protected:
    void SetUp() override { m_live = Object::GetLiveCount(); }
    void TearDown() override { EXPECT_EQ(Object::GetLiveCount(), m_live) << "objects leaked"; }
    std::int64_t m_live = 0;
};

std::vector<Controller*> Chain(const Object& object)
{
    std::vector<Controller*> chain;
    for (Controller* c = object.GetControllers(); c; c = c->GetNext()) chain.push_back(c);
    return chain;
}

} // namespace

TEST_F(ObjectModel, RefPointerDeletesExactlyOnceOnLastRelease)
{
    const int before = TestNode::s_destroyed;
    auto* a = new TestNode;
    auto* b = new TestNode;
    {
        RefPointer<TestNode> p(a);
        EXPECT_EQ(a->GetReferences(), 1);
        RefPointer<TestNode> q(p);  // copy
        EXPECT_EQ(a->GetReferences(), 2);
        q = a;  // same target: nothing happens
        EXPECT_EQ(a->GetReferences(), 2);
        q = q;  // self-assignment
        EXPECT_EQ(a->GetReferences(), 2);
        q = b;  // other target: a released, b held
        EXPECT_EQ(a->GetReferences(), 1);
        EXPECT_EQ(b->GetReferences(), 1);
        p = q;  // last holder of a assigned b: a dies
        EXPECT_EQ(TestNode::s_destroyed, before + 1);
        EXPECT_EQ(b->GetReferences(), 2);
        RefPointer<Object> base(q);  // converting copy
        EXPECT_EQ(b->GetReferences(), 3);
        EXPECT_TRUE(base == q.get());
        EXPECT_TRUE(p == q);
        q = nullptr;
        EXPECT_FALSE(q);
        EXPECT_EQ(b->GetReferences(), 2);
    }
    EXPECT_EQ(TestNode::s_destroyed, before + 2);

    // An object never held is never deleted by counting.
    TestNode plain;
    EXPECT_EQ(plain.GetReferences(), 0);
}

TEST_F(ObjectModel, RefPointerStoresBeforeReleasingOld)
{
    // The old target's destructor looks at its holder and must see the new one.
    struct Watcher : TestNode {
        RefPointer<Object>* holder = nullptr;
        Object* seen = reinterpret_cast<Object*>(1);
        ~Watcher() override { seen = holder->get(); *seenOut = seen; }
        Object** seenOut = nullptr;
    };
    Object* seen = nullptr;
    auto* w = new Watcher;
    RefPointer<Object> holder(w);
    w->holder = &holder;
    w->seenOut = &seen;
    auto* next = new TestNode;
    holder = next;
    EXPECT_EQ(seen, next);
}

TEST_F(ObjectModel, TypeRecordsExactKindAndCast)
{
    TestNode node;
    TestController controller;
    struct Case {
        Object* object;
        const TypeInfo* type;
        bool exact, kind;
    };
    const Case cases[] = {
        {&node, &TestNode::TYPE, true, true},
        {&node, &Object::TYPE, false, true},
        {&node, &Controller::TYPE, false, false},
        {&node, &TestController::TYPE, false, false},
        {&controller, &TestController::TYPE, true, true},
        {&controller, &Controller::TYPE, false, true},
        {&controller, &Object::TYPE, false, true},
        {&controller, &TestNode::TYPE, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.object->GetTypeInfo().GetName()) + " vs " + c.type->GetName());
        EXPECT_EQ(c.object->IsExactType(*c.type), c.exact);
        EXPECT_EQ(c.object->IsKindOf(*c.type), c.kind);
        EXPECT_EQ(c.object->CastTo(*c.type), c.kind ? c.object : nullptr);
    }
    EXPECT_EQ(static_cast<Object&>(controller).CastTo<Controller>(), &controller);
    EXPECT_EQ(static_cast<Object&>(node).CastTo<Controller>(), nullptr);
    // Identity of records, not of names.
    static const TypeInfo impostor("TestNode", &Object::TYPE);
    EXPECT_STREQ(impostor.GetName(), TestNode::TYPE.GetName());
    EXPECT_FALSE(node.IsKindOf(impostor));
    EXPECT_STREQ(Controller::TYPE.GetName(), "TnxController");
    EXPECT_EQ(Controller::TYPE.GetBaseType(), &Object::TYPE);
    EXPECT_EQ(Object::TYPE.GetBaseType(), nullptr);
}

TEST_F(ObjectModel, IdsAreConsecutiveAndNamesSafe)
{
    TestNode a, b, c;
    EXPECT_EQ(b.GetID(), a.GetID() + 1);
    EXPECT_EQ(c.GetID(), b.GetID() + 1);

    EXPECT_EQ(a.GetName(), nullptr);
    a.SetName("Lamp");
    // Setting the own name again must not read released memory (ASan).
    a.SetName(a.GetName());
    EXPECT_STREQ(a.GetName(), "Lamp");
    a.SetName(nullptr);
    EXPECT_EQ(a.GetName(), nullptr);

    struct Case {
        const char* objectName;
        const char* query;
        bool found;
    };
    const Case cases[] = {
        {"Lamp", "Lamp", true}, {"Lamp", "lamp", false}, {"Lamp", nullptr, false},
        {nullptr, "Lamp", false}, {nullptr, nullptr, false}, {"Lamp", "Lamp2", false},
        {"", "", true},
    };
    for (const Case& k : cases) {
        b.SetName(k.objectName);
        EXPECT_EQ(b.Object::FindByName(k.query), k.found ? &b : nullptr);
        std::vector<Object*> all{&c};  // appends after what the caller had
        b.Object::FindAllByName(k.query, all);
        EXPECT_EQ(all.size(), k.found ? 2u : 1u);
        if (k.found) {
            EXPECT_EQ(all.back(), &b);
        }
    }
}

TEST_F(ObjectModel, StreamSizeMatchesWhatSaveWrites)
{
    // An unnamed "TnxObject" record is 25 bytes: 16 + 9 for the type name.
    struct Bare : Object {};
    Bare bare;
    EXPECT_EQ(bare.GetStreamSize(), 25);
    bare.SetName("abc");
    EXPECT_EQ(bare.GetStreamSize(), 28);

    // The stream's checked writer proves Save and GetStreamSize agree.
    SceneStream stream;
    auto* node = new TestNode;
    node->SetName("n");
    node->AttachController(new TestController);
    stream.InsertTopLevel(node);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(stream.SaveBuffer(bytes));
    EXPECT_EQ(bytes.size(), 13u + node->GetStreamSize() + node->GetControllers()->GetStreamSize());
    EXPECT_EQ(node->GetControllers()->GetStreamSize(), 16 + 17 + 28);
}

TEST_F(ObjectModel, PrintTreeShowsObjectRecordAndControllers)
{
    TestNode node;
    node.SetName("root");
    auto tree = node.Object::BuildPrintTree();
    ASSERT_EQ(tree->GetLineQuantity(), 4);
    EXPECT_EQ(*tree->GetString(0), "TnxObject <root>");
    EXPECT_EQ(tree->GetString(1)->rfind("this = ", 0), 0u);
    EXPECT_EQ(*tree->GetString(2), "ID   = " + std::to_string(node.GetID()));
    EXPECT_EQ(*tree->GetString(3), "refs = 0");
    EXPECT_EQ(tree->GetChildQuantity(), 0);

    auto* first = new TestController;
    auto* second = new TestController;
    second->SetName("fader");
    node.AttachController(first);
    node.AttachController(second);
    tree = node.Object::BuildPrintTree();
    ASSERT_EQ(tree->GetChildQuantity(), 1);
    const PrintTree* list = tree->GetChild(0);
    EXPECT_EQ(*list->GetString(0), "controllers");
    ASSERT_EQ(list->GetChildQuantity(), 2);
    EXPECT_EQ(*list->GetChild(0)->GetString(0), "TnxController <fader>");
    EXPECT_EQ(*list->GetChild(1)->GetString(0), "TnxController");
    EXPECT_EQ(*list->GetChild(0)->GetChild(0)->GetString(0), "TnxObject <fader>");
}

TEST_F(ObjectModel, ControllerChainAttachDetachAndRefusals)
{
    RefPointer<TestNode> node(new TestNode);
    auto* a = new TestController;
    auto* b = new TestController;
    auto* c = new TestController;
    RefPointer<Controller> holdC(c);

    ASSERT_TRUE(node->AttachController(a));
    ASSERT_TRUE(node->AttachController(b));
    ASSERT_TRUE(node->AttachController(c));
    EXPECT_EQ(Chain(*node), (std::vector<Controller*>{c, b, a}));  // newest first
    EXPECT_EQ(a->GetObject(), node.get());

    // Refusals: null, already attached, or with a successor.
    TestNode other;
    EXPECT_FALSE(node->AttachController(nullptr));
    EXPECT_FALSE(other.AttachController(b));
    RefPointer<TestController> loose(new TestController);
    EXPECT_FALSE(node->DetachController(loose.get()));  // not a member
    EXPECT_FALSE(other.DetachController(nullptr));
    EXPECT_FALSE(other.DetachController(a));  // empty chain

    // Detaching the middle one leaves the others chained and clears it.
    RefPointer<Controller> holdB(b);
    ASSERT_TRUE(node->DetachController(b));
    EXPECT_EQ(Chain(*node), (std::vector<Controller*>{c, a}));
    EXPECT_EQ(b->GetNext(), nullptr);
    EXPECT_EQ(b->GetObject(), nullptr);
    // Once detached it can be attached elsewhere.
    EXPECT_TRUE(other.AttachController(b));
    EXPECT_TRUE(other.DetachController(b));

    // Detaching the last reference deletes the controller.
    const int before = TestController::s_destroyed;
    ASSERT_TRUE(node->DetachController(a));
    EXPECT_EQ(TestController::s_destroyed, before + 1);
    EXPECT_EQ(Chain(*node), (std::vector<Controller*>{c}));

    // A controller with a successor cannot be attached anywhere.
    EXPECT_FALSE(other.AttachController(c));

    // An object that dies leaves no dangling back pointer in a controller
    // someone else still holds.
    node = nullptr;
    EXPECT_EQ(c->GetObject(), nullptr);
}

TEST_F(ObjectModel, ControllerWithSuccessorButNoObjectIsRefused)
{
    // The owner dies while someone else still holds the head of its chain:
    // the head loses its object but keeps its successor.
    RefPointer<Controller> keep;
    {
        RefPointer<TestNode> owner(new TestNode);
        owner->AttachController(new TestController);
        owner->AttachController(new TestController);
        keep = owner->GetControllers();
    }
    ASSERT_EQ(keep->GetObject(), nullptr);
    ASSERT_NE(keep->GetNext(), nullptr);
    EXPECT_EQ(keep->GetNext()->GetObject(), nullptr);
    TestNode other;
    EXPECT_FALSE(other.AttachController(keep.get()));
    EXPECT_EQ(other.GetControllers(), nullptr);
}

TEST_F(ObjectModel, ControllerFindSearchesObjectThenChain)
{
    TestNode node;
    node.SetName("lamp");
    auto* a = new TestController;
    auto* b = new TestController;
    a->SetName("wobble");
    b->SetName("fader");
    node.AttachController(a);
    node.AttachController(b);  // chain: b, a

    EXPECT_EQ(b->FindByName("fader"), b);
    EXPECT_EQ(b->FindByName("lamp"), &node);
    EXPECT_EQ(b->FindByName("wobble"), a);
    EXPECT_EQ(b->FindByName("nothing"), nullptr);
    // The object's own search does not look at its controllers.
    EXPECT_EQ(node.FindByName("fader"), nullptr);

    std::vector<Object*> found;
    a->SetName("lamp");
    b->FindAllByName("lamp", found);
    EXPECT_EQ(found, (std::vector<Object*>{&node, a, &node}));
}

TEST_F(ObjectModel, LongControllerChainsAreFreedWithoutDeepRecursion)
{
    const int before = TestController::s_destroyed;
    {
        RefPointer<TestNode> owner(new TestNode);
        for (int i = 0; i < 200000; ++i) ASSERT_TRUE(owner->AttachController(new TestController));
        // A held middle part outlives the owner and then goes too.
        RefPointer<Controller> middle = owner->GetControllers();
        for (int i = 0; i < 1000; ++i) middle = middle->GetNext();
        owner = nullptr;
        EXPECT_EQ(TestController::s_destroyed, before + 1000);
        EXPECT_EQ(middle->GetObject(), nullptr);
    }
    EXPECT_EQ(TestController::s_destroyed, before + 200000);
}
