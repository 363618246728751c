/*
 * Builds random effect nodes for the round-trip tests. Each maker constructs one effect through
 * its constructor from objects picked out of the graph plus a random flag, unit or float, then
 * randomizes the node fields that the constructor leaves. EffectNodeGenerators returns a static
 * table, built on the first call, that maps each stream class name to its maker.
 */
#include "EffectNodeGenerators.h"

#include "SceneGraphGenerators.h"

#include "engine/effects/BumpMap.h"
#include "engine/effects/GlossMap.h"
#include "engine/effects/PlanarReflection.h"
#include "engine/effects/PlanarShadow.h"

namespace Tnx::test {

namespace {

// Node's fields of an effect built through its constructor: the spatial's,
// and now and then the child slot its members usually sit in.
void RandomizeEffectNode(Node& node, Rng& rng, Graph& graph)
{
    RandomizeSpatial(node, rng, graph);
    // Now and then child slot 0 is overwritten with a spatial picked from the graph, replacing
    // what the constructor put there.
    if (rng.Chance(40)) node.SetChild(0, graph.Pick<Spatial>(rng, 30));
}

// Mostly 0..3, now and then a unit no texture state has.
int AnyUnit(Rng& rng)
{
    static const int outside[] = {-1, 4, 7};
    if (rng.Chance(80)) return rng.Below(4);
    // Otherwise a fixed unit outside 0 to 3, or, less often, any int at all.
    return rng.Chance(70) ? outside[rng.Below(3)] : rng.AnyInt();
}

Object* MakeBumpMap(Rng& rng, Graph& graph)
{
    auto* effect = new BumpMap(graph.Pick<Node>(rng), graph.Pick<Texture>(rng), graph.Pick<Light>(rng), rng.Chance(50));
    RandomizeEffectNode(*effect, rng, graph);
    return effect;
}

Object* MakeGlossMap(Rng& rng, Graph& graph)
{
    auto* effect = new GlossMap(graph.Pick<Node>(rng), graph.Pick<Texture>(rng), AnyUnit(rng));
    RandomizeEffectNode(*effect, rng, graph);
    return effect;
}

Object* MakePlanarReflection(Rng& rng, Graph& graph)
{
    auto* effect = new PlanarReflection(graph.Pick<Node>(rng), graph.Pick<TriMesh>(rng), rng.AnyFloat());
    RandomizeEffectNode(*effect, rng, graph);
    return effect;
}

Object* MakePlanarShadow(Rng& rng, Graph& graph)
{
    auto* effect = new PlanarShadow(graph.Pick<Node>(rng), graph.Pick<TriMesh>(rng), graph.Pick<Light>(rng));
    RandomizeEffectNode(*effect, rng, graph);
    return effect;
}

} // namespace

const std::map<std::string, Generator>& EffectNodeGenerators()
{
    // Keys are the class names as written in the stream.
    static const std::map<std::string, Generator> generators = {
        {"TnxBumpMap", &MakeBumpMap},
        {"TnxGlossMap", &MakeGlossMap},
        {"TnxPlanarReflection", &MakePlanarReflection},
        {"TnxPlanarShadow", &MakePlanarShadow},
    };
    return generators;
}

} // namespace Tnx::test
