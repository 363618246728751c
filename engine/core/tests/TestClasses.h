#pragma once
// Concrete classes that exist only in the tests and the loader's fuzz
// harness: they use every kind of stream field the engine classes use
// (scalars, value types, a version-gated field, an optional array, a counted
// link array and a back pointer), so the stream machinery is exercised before
// and beside the real engine classes.

#include "engine/core/ColorRGB.h"
#include "engine/core/FieldList.h"
#include "engine/core/Object.h"
#include "engine/core/SceneStream.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/effects/Controller.h"

#include <vector>

namespace Tnx::test {

class TestNode : public Object {
    TNX_DECLARE_TYPE
public:
    TestNode() = default;
    ~TestNode() override { ++s_destroyed; }

    void Load(SceneStream& stream, ObjectLink& link) override;
    void Link(SceneStream& stream, ObjectLink& link) override;
    bool Register(SceneStream& stream) const override;
    void Save(SceneStream& stream) const override;
    std::unique_ptr<PrintTree> BuildPrintTree() const override;
    int GetMemorySize() const override;
    int GetStreamSize() const override;
    Object* FindByName(const char* name) override;
    void ForEachCountedLink(const std::function<void(Object*)>& fn) const override;
    void ReleaseLinks() override;

    float value = 0.0f;
    Vector3 position;
    Vector2 uv;
    ColorRGB color;
    bool flag = false;
    std::int32_t number = 0;
    // Stored only from layout 1.03 on.
    std::int32_t extra = 7;
    // Optional array: present or not, count stored before it.
    bool hasWeights = false;
    std::vector<float> weights;
    std::vector<RefPointer<TestNode>> children;  // slots may be empty
    Object* watch = nullptr;                   // back pointer, not counted

    static inline int s_destroyed = 0;
};

class TestController : public Controller {
    TNX_DECLARE_TYPE
public:
    TestController() = default;
    ~TestController() override { ++s_destroyed; }
    bool Update(float time) override
    {
        ++updates;
        lastTime = time;
        return result;
    }

    int updates = 0;
    float lastTime = 0.0f;
    bool result = false;
    static inline int s_destroyed = 0;
};

// Raw byte fields: a single byte, a 16-bit array and a byte run, each with
// its count before it.
class TestBlob : public Object {
    TNX_DECLARE_TYPE
public:
    void Load(SceneStream& stream, ObjectLink& link) override;
    void Save(SceneStream& stream) const override;
    std::unique_ptr<PrintTree> BuildPrintTree() const override;
    int GetMemorySize() const override;
    int GetStreamSize() const override;

    std::uint8_t kind = 0;
    std::vector<std::uint16_t> indices;
    std::vector<std::uint8_t> bytes;
};

// Every entry of the field list in one record, so that each is proved by the
// round trip, the stream-size test and the fuzzer before a real class needs
// it.
class TestFields : public Streamed<TestFields, Object> {
    TNX_DECLARE_TYPE
public:
    enum Mode : std::int32_t { MODE_OFF, MODE_ON, MODE_AUTO };
    static const fields::NameTable MODE_NAMES;

    TestFields() = default;

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Field("flag =", s.flag);
        v.Field("scale =", s.m_scale);
        v.AfterLoad(s, [](TestFields& t) { t.SetScale(t.m_scale); });
        v.Field("spot =", s.spot);
        v.Field(nullptr, s.secret);
        v.Enum("mode =", s.mode, MODE_NAMES);
        v.String("label =", s.label);
        v.Count("point count =", s.pointCount, sizeof(Vector3));
        v.Field("limit =", s.limit);
        v.Check([&s] { return s.limit >= 0; }, "a test record has a negative limit");
        v.Array(s.points, s.pointCount);
        v.OptionalArray(s.colors, s.pointCount);
        v.CountedArray(s.samples);
        // From layout 1.03 on; up to 1.02 six unused bytes stood here.
        if (v.Since(1, 3)) v.Field("late =", s.late);
        if (v.UpTo(1, 2)) v.Skip(6);
        v.Link(s.first);
        v.Link(s.second, fields::Hidden);
        v.RawLink(s.watch);
        v.LinkArray(s.items);
        v.LinkCount("slot count =", s.slots);
        v.Field("between =", s.between);
        v.LinkSlots(s.slots, fields::Hidden);
        v.Show("half scale =", s.m_half);
        v.Show("mode again =", s.mode, MODE_NAMES);
        v.Show("sample count =", [&s] { return static_cast<int>(s.samples.size()); });
        v.ShowChild([&s] {
            auto list = std::make_unique<PrintTree>(1, 0, 0, 0);
            list->SetString(0, "samples " + std::to_string(s.samples.size()));
            return list;
        });
    }

    // Keeps the half in step, as a class with derived values would.
    void SetScale(float scale)
    {
        m_scale = scale;
        m_half = scale / 2;
    }
    float GetScale() const { return m_scale; }

    bool flag = false;
    Vector3 spot;
    std::int32_t secret = 0;
    Mode mode = MODE_OFF;
    std::optional<std::string> label;
    std::int32_t pointCount = 0;
    std::int32_t limit = 0;
    std::unique_ptr<Vector3[]> points;
    std::unique_ptr<ColorRGB[]> colors;
    std::vector<std::uint16_t> samples;
    float late = 7.0f;
    RefPointer<TestNode> first;
    RefPointer<Object> second;
    Object* watch = nullptr;
    std::vector<RefPointer<TestNode>> items;
    std::vector<RefPointer<Object>> slots;
    std::int32_t between = 0;

private:
    float m_scale = 1.0f;
    float m_half = 0.5f;
};

// Registers the classes above (after RegisterEngineClasses).
void RegisterTestClasses();

} // namespace Tnx::test
