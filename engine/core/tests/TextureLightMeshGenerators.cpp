/*
 * Builds random scene objects of textures, lights, light and texture states, triangle meshes, and
 * camera and light nodes for the round-trip tests. Each Make function constructs one engine class.
 * It fills the base fields through RandomizeObject or RandomizeSpatial, sets its own fields from
 * the Rng, and draws references to already built objects from the Graph.
 * TextureLightMeshGenerators maps each stream type name to its maker in a table built once on
 * first use.
 */
#include "TextureLightMeshGenerators.h"

#include "SceneGraphGenerators.h"

#include "engine/core/CameraNode.h"
#include "engine/core/LightNode.h"
#include "engine/core/TriMesh.h"
#include "engine/effects/Light.h"
#include "engine/effects/LightState.h"
#include "engine/effects/TextureState.h"

namespace Tnx::test {

namespace {

// Enumerations mostly in range, now and then any int (streamed unchanged).
template <class E>
void AnyEnum(Rng& rng, E& value, int count)
{
    // Example with count 2: usually 0 or 1, but otherwise any int. This means the stream must
    // carry values that no enumerator names.
    value = static_cast<E>(rng.Chance(85) ? rng.Below(count) : rng.AnyInt());
}

Object* MakeTexture(Rng& rng, Graph& graph)
{
    auto* texture = new Texture;
    RandomizeObject(*texture, rng);
    texture->image = graph.Pick<Image>(rng, 40);
    AnyEnum(rng, texture->correction, 2);
    AnyEnum(rng, texture->apply, 6);
    texture->blendColor = AnyColor(rng);
    AnyEnum(rng, texture->uvMode, 5);
    AnyEnum(rng, texture->filter, 2);
    AnyEnum(rng, texture->mipmap, 7);
    AnyEnum(rng, texture->envmap, 3);
    texture->priority = rng.AnyFloat();
    texture->borderColor = AnyColor(rng);
    AnyEnum(rng, texture->combineFuncRGB, 8);
    AnyEnum(rng, texture->combineFuncAlpha, 8);
    // The combine sources and operands are three-element arrays, one entry per combine argument,
    // for both colour and alpha.
    for (int i = 0; i < 3; ++i) {
        AnyEnum(rng, texture->combineSrcRGB[i], 4);
        AnyEnum(rng, texture->combineSrcAlpha[i], 4);
        AnyEnum(rng, texture->combineOpRGB[i], 4);
        AnyEnum(rng, texture->combineOpAlpha[i], 4);
    }
    AnyEnum(rng, texture->combineScaleRGB, 3);
    AnyEnum(rng, texture->combineScaleAlpha, 3);
    return texture;
}

void RandomizeLight(Light& light, Rng& rng)
{
    // Fills the fields shared by every light. The makers below add only the position or direction
    // fields of their own kind.
    RandomizeObject(light, rng);
    light.ambient = AnyColor(rng);
    light.diffuse = AnyColor(rng);
    light.specular = AnyColor(rng);
    light.constant = rng.AnyFloat();
    light.linear = rng.AnyFloat();
    light.quadratic = rng.AnyFloat();
    light.intensity = rng.AnyFloat();
    light.attenuate = rng.Chance(50);
    light.on = rng.Chance(50);
    light.specularAfterTexture = rng.Chance(50);
}

Object* MakeAmbientLight(Rng& rng, Graph&)
{
    auto* light = new AmbientLight;
    RandomizeLight(*light, rng);
    return light;
}

Object* MakeDirectionalLight(Rng& rng, Graph&)
{
    auto* light = new DirectionalLight;
    RandomizeLight(*light, rng);
    light->direction = AnyVector(rng);
    return light;
}

Object* MakePointLight(Rng& rng, Graph&)
{
    auto* light = new PointLight;
    RandomizeLight(*light, rng);
    light->location = AnyVector(rng);
    return light;
}

Object* MakeSpotLight(Rng& rng, Graph&)
{
    auto* light = new SpotLight;
    RandomizeLight(*light, rng);
    light->location = AnyVector(rng);
    light->direction = AnyVector(rng);
    light->SetAngle(rng.AnyFloat());
    light->exponent = rng.AnyFloat();
    return light;
}

// Holes left by detaching; repeats come only from files (the fuzzer's).
Object* MakeLightState(Rng& rng, Graph& graph)
{
    auto* state = new LightState;
    RandomizeObject(*state, rng);
    // The draw is below MAX_LIGHTS + 2, so up to one more Attach can be tried than there are
    // slots.
    const int lights = rng.Below(LightState::MAX_LIGHTS + 2);
    for (int i = 0; i < lights; ++i) state->Attach(graph.Pick<Light>(rng, 20));
    for (int slot = 0; slot < LightState::MAX_LIGHTS; ++slot) {
        // Each slot is emptied with a chance of 15 in 100, leaving holes between the attached
        // lights.
        if (rng.Chance(15)) state->DetachSlot(slot);
    }
    return state;
}

Object* MakeTextureState(Rng& rng, Graph& graph)
{
    auto* state = new TextureState;
    RandomizeObject(*state, rng);
    // Every unit is given a Pick result.
    for (int unit = 0; unit < TextureState::MAX_UNITS; ++unit) state->Set(unit, graph.Pick<Texture>(rng, 40));
    return state;
}

Object* MakeTriMesh(Rng& rng, Graph& graph)
{
    const int vertices = rng.Below(6);
    // Triangles are made only when there are vertices, so Below(vertices) below is never called
    // with 0. Every index lands in 0 to vertices - 1, which the loader requires.
    const int triangles = vertices > 0 ? rng.Below(5) : 0;
    // With no triangles, no connectivity array is allocated and null is passed.
    auto* connectivity = triangles > 0 ? new std::int32_t[3 * static_cast<std::size_t>(triangles)] : nullptr;
    for (int i = 0; i < 3 * triangles; ++i) connectivity[i] = rng.Below(vertices);
    auto* mesh = new TriMesh(
        vertices, AnyArray<Vector3>(rng, vertices, 100, AnyVector), AnyArray<Vector3>(rng, vertices, 50, AnyVector),
        AnyArray<ColorRGB>(rng, vertices, 40, AnyColor), AnyArray<Vector2>(rng, vertices, 50, AnyVector2), triangles,
        connectivity, AnyArray<Vector2>(rng, vertices, 20, AnyVector2));
    RandomizeSpatial(*mesh, rng, graph);
    // Half the time the bound is replaced by an arbitrary sphere, so a bound unrelated to the
    // vertices is streamed too.
    if (rng.Chance(50)) mesh->modelBound = BoundingSphere(AnyVector(rng), rng.AnyFloat());
    return mesh;
}

template <class N, class Attached>
Object* MakeAttachingNode(Rng& rng, Graph& graph)
{
    // N is built from a picked object of type Attached plus two small ints drawn below 3 and 4.
    auto* node = new N(graph.Pick<Attached>(rng, 30), rng.Below(3), rng.Below(4));
    RandomizeSpatial(*node, rng, graph);
    const int slots = rng.Below(3);
    // From zero to two child slots are filled, each with a picked Spatial.
    for (int i = 0; i < slots; ++i) node->SetChild(i, graph.Pick<Spatial>(rng, 30));
    return node;
}

} // namespace

const std::map<std::string, Generator>& TextureLightMeshGenerators()
{
    // The keys are the stream type names. CameraNode and LightNode share one template maker and
    // differ only in the object they attach.
    static const std::map<std::string, Generator> generators = {
        {"TnxTexture", &MakeTexture},
        {"TnxAmbientLight", &MakeAmbientLight},
        {"TnxDirectionalLight", &MakeDirectionalLight},
        {"TnxPointLight", &MakePointLight},
        {"TnxSpotLight", &MakeSpotLight},
        {"TnxLightState", &MakeLightState},
        {"TnxTextureState", &MakeTextureState},
        {"TnxTriMesh", &MakeTriMesh},
        {"TnxCameraNode", &MakeAttachingNode<CameraNode, Camera>},
        {"TnxLightNode", &MakeAttachingNode<LightNode, Light>},
    };
    return generators;
}

} // namespace Tnx::test
