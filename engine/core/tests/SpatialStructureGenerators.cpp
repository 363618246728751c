#include "SpatialStructureGenerators.h"

#include "SceneGraphGenerators.h"

#include "engine/effects/BspTree.h"
#include "engine/effects/ConvexRegion.h"
#include "engine/effects/ConvexRegionManager.h"

namespace Tnx::test {

namespace {

// Mostly plain coordinates, so that built trees split and classify; now
// and then any float.
float Coordinate(Rng& rng) { return rng.Chance(85) ? static_cast<float>(rng.Below(9) - 4) : rng.AnyFloat(); }
Vector3 AnyPoint(Rng& rng) { return Vector3(Coordinate(rng), Coordinate(rng), Coordinate(rng)); }

// A BSP node's streamed fields and its three slots, children drawn from
// the pool (a plain BSP node's are usually BSP nodes).
void RandomizeBspNode(BspNode& node, Rng& rng, Graph& graph)
{
    RandomizeSpatial(node, rng, graph);
    node.SetModelPlane(Plane(AnyVector(rng), rng.AnyFloat()));
    for (int slot : {BspNode::POSITIVE_CHILD, BspNode::NEGATIVE_CHILD}) {
        Spatial* child = rng.Chance(70) ? graph.Pick<BspNode>(rng, 30) : graph.Pick<Spatial>(rng, 30);
        node.SetChild(slot, child);
    }
}

Object* MakeBspNode(Rng& rng, Graph& graph)
{
    auto* node = new BspNode;
    RandomizeBspNode(*node, rng, graph);
    node->SetChild(BspNode::COPLANAR_CHILD, graph.Pick<Spatial>(rng, 50));
    return node;
}

// Built from a few triangles; its own children come from the builder.
Object* MakeBspTree(Rng& rng, Graph& graph)
{
    BspTriangleList triangles;
    const int count = rng.Below(6);
    for (int i = 0; i < count; ++i) {
        const Vector3 normals[3] = {AnyPoint(rng), AnyPoint(rng), AnyPoint(rng)};
        BspTree::AddTriangle(triangles, AnyPoint(rng), AnyPoint(rng), AnyPoint(rng),
                             rng.Chance(50) ? normals : nullptr);
    }
    auto* tree = new BspTree(triangles);
    RandomizeSpatial(*tree, rng, graph);
    tree->SetChild(BspNode::COPLANAR_CHILD, graph.Pick<Spatial>(rng, 60));
    return tree;
}

// 0 to 6 vertices (the ones below 3 have no area), both open values, and
// any region of the pool as the adjacent one; regions made later may take
// the portal over as their own adjacent region.
Object* MakePortal(Rng& rng, Graph& graph)
{
    std::vector<Vector3> vertices(static_cast<std::size_t>(rng.Below(7)));
    for (Vector3& vertex : vertices) vertex = rng.Chance(80) ? AnyPoint(rng) : AnyVector(rng);
    auto* portal = new Portal(std::move(vertices), graph.Pick<ConvexRegion>(rng, 40), rng.Chance(60));
    RandomizeObject(*portal, rng);
    return portal;
}

// Portals from the pool (empty entries too), contents, and now and then a
// portal that leads back into this region.
Object* MakeConvexRegion(Rng& rng, Graph& graph)
{
    std::vector<RefPointer<Portal>> portals(static_cast<std::size_t>(rng.Below(4)));
    for (RefPointer<Portal>& portal : portals) portal = graph.Pick<Portal>(rng, 20);
    auto* region = new ConvexRegion(portals, graph.Pick<Spatial>(rng, 30));
    RandomizeSpatial(*region, rng, graph);
    region->SetModelPlane(Plane(AnyVector(rng), rng.AnyFloat()));
    for (RefPointer<Portal>& portal : portals) {
        if (portal && rng.Chance(30)) portal->SetAdjacentRegion(region);
    }
    return region;
}

Object* MakeConvexRegionManager(Rng& rng, Graph& graph)
{
    auto* manager = new ConvexRegionManager(rng.Chance(50));
    RandomizeBspNode(*manager, rng, graph);
    manager->SetOutside(graph.Pick<Spatial>(rng, 40));
    return manager;
}

} // namespace

const std::map<std::string, Generator>& SpatialStructureGenerators()
{
    static const std::map<std::string, Generator> generators = {
        {"TnxBspNode", &MakeBspNode},
        {"TnxBspTree", &MakeBspTree},
        {"TnxPortal", &MakePortal},
        {"TnxConvexRegion", &MakeConvexRegion},
        {"TnxConvexRegionManager", &MakeConvexRegionManager},
    };
    return generators;
}

} // namespace Tnx::test
