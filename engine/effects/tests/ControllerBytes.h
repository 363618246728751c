#pragma once
// Hand-made controller records for the controller tests: the record head up
// to the end of Controller's fields, the controller's own fields left to the
// caller.

#include "engine/core/Object.h"
#include "engine/core/Vector3.h"
#include "engine/core/tests/support/ByteWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace Tnx::test {

struct ControllerTiming {
    std::int32_t repeat = 0;
    float minTime = 0.0f;
    float maxTime = 0.0f;
    float phase = 0.0f;
    float frequency = 1.0f;
};

// Type name, Object's fields (unnamed, no controllers of its own), then
// Controller's: timing, object link, next link.
inline ByteWriter& ControllerHead(ByteWriter& out, const std::string& type, std::uint32_t id, std::uint32_t object,
                                  std::uint32_t next = 0, const ControllerTiming& timing = {})
{
    out.Str(type).ObjectFields(id);
    out.I32(timing.repeat).F32(timing.minTime).F32(timing.maxTime).F32(timing.phase).F32(timing.frequency);
    return out.U32(object).U32(next);
}

// Bytes of Controller's own fields.
constexpr std::size_t CONTROLLER_FIELDS = 28;

// Each component within tolerance: EXPECT_TRUE(Near(actual, expected)).
inline testing::AssertionResult Near(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f)
{
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                       << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

} // namespace Tnx::test
