#pragma once
// Concrete classes that exist only in the tests and the loader's fuzz
// harness: they use every kind of stream field the engine classes use
// (scalars, value types, a version-gated field, an optional array, a counted
// link array and a back pointer), so the stream machinery is exercised before
// and beside the real engine classes.

#include "engine/core/ColorRGB.h"
#include "engine/core/Object.h"
#include "engine/core/SceneStream.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/effects/Controller.h"

#include <vector>

namespace Tnx::Test {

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

// Registers the classes above (after RegisterEngineClasses).
void RegisterTestClasses();

} // namespace Tnx::Test
