/*
 * Tests the base controller's time mapping, its defaults, its stream round trip and its print
 * tree. CountingController is the smallest concrete controller, counting calls to Update, and
 * Holder is a bare object that carries a chain. Registration registers the engine classes and both
 * of these; ControllerDefaults creates it once, as a function-local static, before loading their
 * records. The mapping test sets each field through the setters and compares GetControlTime, which
 * scales the time by frequency and adds phase before applying the repeat rule.
 */
#include "engine/core/EngineClasses.h"
#include "engine/core/SceneStream.h"
#include "engine/effects/Controller.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Tnx;

namespace {

class CountingController : public Controller {
    TNX_DECLARE_TYPE
public:
    bool Update(float) override
    {
        ++updates;
        return false;
    }
    int updates = 0;
};

TNX_IMPLEMENT_TYPE(CountingController, Controller)

class Holder : public Object {
    TNX_DECLARE_TYPE
};

TNX_IMPLEMENT_TYPE(Holder, Object)

struct Registration {
    Registration()
    {
        RegisterEngineClasses();
        RegisterClass<CountingController>();
        RegisterClass<Holder>();
    }
};

} // namespace

TEST(ControllerTime, MappingTable)
{
    struct Case {
        int repeat;
        float min, max, frequency, phase, time, expected;
    };
    // Worked cases: repeat 0 clamps 3 * 2 + 1 = 7 into [0, 100]. Repeat 1 wraps 7 into [2, 6] by
    // the period 4, giving 3. Repeat 2 takes u = (7 - 2) / 4 = 1.25; floor 1 is odd, so it runs
    // back from 6 by 0.25 * 4 to 5. For 11, u = 2.25 has an even floor, giving 2 + 1 = 3.
    const Case cases[] = {
        // Clamp.
        {0, 0, 10, 1, 0, -1, 0},
        {0, 0, 10, 1, 0, 5, 5},
        {0, 0, 10, 1, 0, 10, 10},
        {0, 0, 10, 1, 0, 12, 10},
        {0, 0, 100, 2, 1, 3, 7},  // frequency and phase
        // Wrap.
        {1, 2, 6, 1, 0, 7, 3},
        {1, 2, 6, 1, 0, 2, 2},
        {1, 2, 6, 1, 0, 6, 2},
        {1, 2, 6, 1, 0, 1, 5},  // before the range
        // Cycle: odd periods run backwards, also for negative periods.
        {2, 2, 6, 1, 0, 7, 5},
        {2, 2, 6, 1, 0, 11, 3},
        {2, 2, 6, 1, 0, 1, 3},
        {2, 2, 6, 1, 0, -3, 5},  // u = -1.25, floor -2 is even
        // Any other repeat value cycles.
        {5, 2, 6, 1, 0, 7, 5},
        {-1, 2, 6, 1, 0, 7, 5},
        // Degenerate ranges give the minimum.
        {1, 4, 4, 1, 0, 9, 4},
        {2, 4, 4, 1, 0, 9, 4},
        {1, 6, 2, 1, 0, 9, 6},
        {2, 6, 2, 1, 0, -9, 6},
        // A clock far beyond the int range stays defined.
        {2, 0, 1, 1, 0, 3.0e10f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "repeat " << c.repeat << " [" << c.min << "," << c.max << "] f "
                                        << c.frequency << " p " << c.phase << " t " << c.time);
        CountingController k;
        k.SetRepeatType(c.repeat);
        k.SetMinTime(c.min);
        k.SetMaxTime(c.max);
        k.SetFrequency(c.frequency);
        k.SetPhase(c.phase);
        EXPECT_FLOAT_EQ(k.GetControlTime(c.time), c.expected);
    }
    // Non-finite times give some value, never a trap.
    CountingController k;
    // Only the cycle rule is fed infinity and NaN; the test passes as long as neither call traps.
    k.SetRepeatType(2);
    k.SetMaxTime(1);
    (void)k.GetControlTime(std::numeric_limits<float>::infinity());
    (void)k.GetControlTime(std::numeric_limits<float>::quiet_NaN());
}

TEST(ControllerDefaults, ConstructedAndLoadedControllersAreActive)
{
    static Registration registration;
    CountingController fresh;
    EXPECT_EQ(fresh.GetRepeatType(), 0);
    EXPECT_EQ(fresh.GetMinTime(), 0.0f);
    EXPECT_EQ(fresh.GetMaxTime(), 0.0f);
    EXPECT_EQ(fresh.GetPhase(), 0.0f);
    EXPECT_EQ(fresh.GetFrequency(), 1.0f);
    EXPECT_TRUE(fresh.IsActive());
    EXPECT_EQ(fresh.GetObject(), nullptr);
    EXPECT_EQ(fresh.GetNext(), nullptr);

    // Saved inactive, loaded active; fields survive.
    SceneStream out;
    auto* holder = new Holder;
    auto* first = new CountingController;
    auto* second = new CountingController;
    // second is attached last, so it becomes the head that the load returns; it is saved inactive,
    // and the loaded head reads active again.
    second->SetActive(false);
    second->SetRepeatType(2);
    second->SetMinTime(-1.0f);
    second->SetMaxTime(3.0f);
    second->SetPhase(0.25f);
    second->SetFrequency(-2.0f);
    holder->AttachController(first);
    holder->AttachController(second);
    out.InsertTopLevel(holder);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(out.SaveBuffer(bytes));
    // The controller record size does not depend on field values: first and second, set
    // differently, are counted as the same size below.
    EXPECT_EQ(first->GetStreamSize(), 16 + 21 + 28);
    EXPECT_EQ(bytes.size(), 13u + holder->GetStreamSize() + 2u * first->GetStreamSize());

    SceneStream in;
    ASSERT_TRUE(in.LoadBuffer(bytes.data(), bytes.size(), 0)) << in.GetLastError();
    Object* loaded = in.GetObjectAt(0);
    ASSERT_NE(loaded, nullptr);
    Controller* head = loaded->GetControllers();
    ASSERT_NE(head, nullptr);
    EXPECT_TRUE(head->IsActive());
    EXPECT_EQ(head->GetRepeatType(), 2);
    EXPECT_EQ(head->GetMinTime(), -1.0f);
    EXPECT_EQ(head->GetMaxTime(), 3.0f);
    EXPECT_EQ(head->GetPhase(), 0.25f);
    EXPECT_EQ(head->GetFrequency(), -2.0f);
    // The object link is a plain back pointer; the next link is counted.
    EXPECT_EQ(head->GetObject(), loaded);
    EXPECT_EQ(loaded->GetReferences(), 1);
    ASSERT_NE(head->GetNext(), nullptr);
    EXPECT_EQ(head->GetNext()->GetReferences(), 1);
    EXPECT_EQ(head->GetNext()->GetObject(), loaded);
    EXPECT_EQ(head->GetNext()->GetNext(), nullptr);
}

// The repeat type set here gets no line. The five lines are the name header, min and max time,
// phase and the unchanged frequency 1, and one child holds the Object part.
TEST(ControllerPrint, FiveLinesAndObjectChild)
{
    CountingController k;
    k.SetName("fader");
    k.SetMinTime(1.0f);
    k.SetMaxTime(2.5f);
    k.SetPhase(-0.5f);
    k.SetRepeatType(1);
    auto tree = k.BuildPrintTree();
    ASSERT_EQ(tree->GetLineQuantity(), 5);
    EXPECT_EQ(*tree->GetString(0), "TnxController <fader>");
    EXPECT_EQ(*tree->GetString(1), "min time = 1.000000");
    EXPECT_EQ(*tree->GetString(2), "max time = 2.500000");
    EXPECT_EQ(*tree->GetString(3), "phase = -0.500000");
    EXPECT_EQ(*tree->GetString(4), "frequency = 1.000000");
    ASSERT_EQ(tree->GetChildQuantity(), 1);
    EXPECT_EQ(*tree->GetChild(0)->GetString(0), "TnxObject <fader>");
}
