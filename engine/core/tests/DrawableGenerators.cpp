/*
 * Builds random drawables and nodes for round-trip stream tests, one generator per stream type
 * name, returned by DrawableGenerators. Each drawable is constructed with arrays of a random
 * length n, each built by AnyArray with its own percentage. The generator then randomizes the
 * shared Object or Spatial fields and adds the fields of its own kind. Stored values that are not
 * recomputed, such as active counts, model bounds, active children and level distances, often get
 * out-of-range or arbitrary values, so the stream is tested on them exactly as stored.
 */
#include "DrawableGenerators.h"

#include "SceneGraphGenerators.h"

#include "engine/core/BillboardNode.h"
#include "engine/core/DlodNode.h"
#include "engine/core/Particles.h"
#include "engine/core/Polyline.h"
#include "engine/core/Polypoint.h"
#include "engine/core/ScreenPolygon.h"

namespace Tnx::test {

namespace {

// A plain function to pass to AnyArray for float arrays.
float AnyScalar(Rng& rng) { return rng.AnyFloat(); }

// An active quantity for n elements: n, one inside, one above, a negative
// one, or any int (all are stored and saved as they are).
int AnyActive(Rng& rng, int n)
{
    // Five branches, each equally likely: case 1 stays within 0 to n, case 2 lies above n, and
    // case 3 is negative.
    switch (rng.Below(5)) {
    case 0: return n;
    case 1: return rng.Below(n + 1);
    case 2: return n + 1 + rng.Below(3);
    case 3: return -1 - rng.Below(3);
    default: return rng.AnyInt();
    }
}

// Geometry's model bound is stored, not recomputed: sometimes an odd one.
void MaybeAnyBound(Geometry& geometry, Rng& rng)
{
    // Half the time the bound is replaced after RandomizeSpatial, so it need not enclose the
    // points.
    if (rng.Chance(50)) geometry.modelBound = BoundingSphere(AnyVector(rng), rng.AnyFloat());
}

Object* MakeParticles(Rng& rng, Graph& graph)
{
    const int n = rng.Below(5);
    // Positions and sizes are built at 100 percent, normals and colours at 40. The first flag is
    // true 60 percent of the time and the other four 30 percent.
    auto* particles =
        new Particles(n, AnyArray<Vector3>(rng, n, 100, AnyVector), AnyArray<Vector3>(rng, n, 40, AnyVector),
                      AnyArray<ColorRGB>(rng, n, 40, AnyColor), AnyArray<float>(rng, n, 100, AnyScalar), rng.Chance(60),
                      rng.Chance(30), rng.Chance(30), rng.Chance(30), rng.Chance(30));
    RandomizeSpatial(*particles, rng, graph);
    MaybeAnyBound(*particles, rng);
    // Set after construction, so the active count can be any value AnyActive gives, not only n.
    particles->SetActiveQuantity(AnyActive(rng, n));
    particles->SetSizeAdjust(rng.AnyFloat());
    return particles;
}

Object* MakePolyline(Rng& rng, Graph& graph)
{
    const int n = rng.Below(5);
    auto* line = new Polyline(n, AnyArray<Vector3>(rng, n, 100, AnyVector), AnyArray<Vector3>(rng, n, 50, AnyVector),
                              AnyArray<ColorRGB>(rng, n, 40, AnyColor), AnyArray<Vector2>(rng, n, 50, AnyVector2),
                              rng.Chance(50));
    RandomizeSpatial(*line, rng, graph);
    MaybeAnyBound(*line, rng);
    return line;
}

Object* MakePolypoint(Rng& rng, Graph& graph)
{
    const int n = rng.Below(5);
    auto* points = new Polypoint(n, AnyArray<Vector3>(rng, n, 100, AnyVector), AnyArray<Vector3>(rng, n, 40, AnyVector),
                                 AnyArray<ColorRGB>(rng, n, 40, AnyColor), AnyArray<Vector2>(rng, n, 50, AnyVector2));
    RandomizeSpatial(*points, rng, graph);
    MaybeAnyBound(*points, rng);
    points->SetActiveQuantity(AnyActive(rng, n));
    return points;
}

// With and without a mesh; the mesh is a record of its own, with states
// from the pool.
Object* MakeScreenPolygon(Rng& rng, Graph& graph)
{
    // A quarter of the polygons have no mesh; only their Object fields are randomized.
    if (rng.Chance(25)) {
        auto* bare = new ScreenPolygon;
        RandomizeObject(*bare, rng);
        return bare;
    }
    // The corner count comes from Below(6), a wider range than the Below(5) of the other
    // drawables.
    const int n = rng.Below(6);
    auto* polygon =
        new ScreenPolygon(n, AnyArray<Vector3>(rng, n, 100, AnyVector), AnyArray<Vector3>(rng, n, 30, AnyVector),
                          AnyArray<ColorRGB>(rng, n, 40, AnyColor), AnyArray<Vector2>(rng, n, 50, AnyVector2),
                          AnyArray<Vector2>(rng, n, 20, AnyVector2), AnyArray<Vector2>(rng, n, 20, AnyVector2),
                          AnyArray<Vector2>(rng, n, 20, AnyVector2), AnyArray<Vector2>(rng, n, 20, AnyVector2));
    RandomizeObject(*polygon, rng);
    // The mesh is randomized as a spatial in its own right, pool states included, and may get an
    // odd bound like any other geometry.
    RandomizeSpatial(*polygon->GetMesh(), rng, graph);
    MaybeAnyBound(*polygon->GetMesh(), rng);
    return polygon;
}

// -1, a slot, one beyond the slots, or any int.
void AnyActiveChild(SwitchNode& node, Rng& rng)
{
    // Picks one of four kinds of value. GetQuantity is read at call time, so it counts the
    // children MakeAnyNode attached.
    switch (rng.Below(4)) {
    case 0: node.SetActiveChild(SwitchNode::NO_CHILD); break;
    case 1: node.SetActiveChild(rng.Below(node.GetQuantity() + 1)); break;
    case 2: node.SetActiveChild(node.GetQuantity() + rng.Below(3)); break;
    default: node.SetActiveChild(rng.AnyInt()); break;
    }
}

Object* MakeBillboardNode(Rng& rng, Graph& graph) { return MakeAnyNode<BillboardNode>(rng, graph); }

Object* MakeSwitchNode(Rng& rng, Graph& graph)
{
    SwitchNode* node = MakeAnyNode<SwitchNode>(rng, graph);
    // The only addition to the node MakeAnyNode built is the active child.
    AnyActiveChild(*node, rng);
    return node;
}

// Minimum and maximum arrays of different lengths as often as not.
Object* MakeDlodNode(Rng& rng, Graph& graph)
{
    // Up to four distance settings follow. Their indexes come from Below(7) and need not match the
    // children, and min and max may be set at different indexes.
    DlodNode* node = MakeAnyNode<DlodNode>(rng, graph);
    AnyActiveChild(*node, rng);
    // One node in five keeps its default model center.
    if (rng.Chance(80)) node->SetModelCenter(AnyVector(rng));
    const int settings = rng.Below(5);
    for (int i = 0; i < settings; ++i) {
        const int index = rng.Below(7);
        switch (rng.Below(3)) {
        case 0: node->SetModelDistance(index, rng.AnyFloat(), rng.AnyFloat()); break;
        case 1: node->SetModelMinDistance(index, rng.AnyFloat()); break;
        default: node->SetModelMaxDistance(index, rng.AnyFloat()); break;
        }
    }
    return node;
}

} // namespace

const std::map<std::string, Generator>& DrawableGenerators()
{
    // Built once, on first use, and keyed by stream type name.
    static const std::map<std::string, Generator> generators = {
        {"TnxParticles", &MakeParticles},         {"TnxPolyline", &MakePolyline},
        {"TnxPolypoint", &MakePolypoint},         {"TnxScreenPolygon", &MakeScreenPolygon},
        {"TnxBillboardNode", &MakeBillboardNode}, {"TnxSwitchNode", &MakeSwitchNode},
        {"TnxDlodNode", &MakeDlodNode},
    };
    return generators;
}

} // namespace Tnx::test
