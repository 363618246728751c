/*
 * Registers TestGeometry and gives it draw and pick overrides that count their calls, plus a
 * builder from a point list.
 */
#include "SceneGraphTestClasses.h"

#include "engine/core/EngineClasses.h"

namespace Tnx::test {

TNX_IMPLEMENT_TYPE(TestGeometry, Geometry)

void RegisterSceneGraphTestClasses()
{
    RegisterClass<TestGeometry>();
}

void TestGeometry::Draw(Renderer& renderer)
{
    // Base drawing runs first; only a RecordingRenderer also records the draw.
    Geometry::Draw(renderer);
    ++draws;
    if (auto* recording = renderer.CastTo<RecordingRenderer>()) recording->RecordDraw(*this);
}

void TestGeometry::Pick(const Vector3&, const Vector3&, PickArray& results)
{
    // Ignores the ray and always reports this geometry once, with 0.0f.
    ++picks;
    results.push_back(std::make_unique<Geometry::PickResult>(this, 0.0f));
}

TestGeometry* MakeTestGeometry(const std::vector<Vector3>& points, const char* name)
{
    auto* vertices = new Vector3[points.size()];
    std::copy(points.begin(), points.end(), vertices);
    auto* geometry = new TestGeometry(static_cast<int>(points.size()), vertices);
    geometry->SetName(name);
    return geometry;
}

} // namespace Tnx::test
