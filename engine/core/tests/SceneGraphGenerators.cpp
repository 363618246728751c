/*
 * Generators for render states, unnamed images, cameras, nodes and TestGeometry, plus helpers the
 * header exports. Value states are filled by a field visitor that each state class drives through
 * its own Fields function, so one template serves all ten states. The other Make functions set
 * fields by hand and take links from the pool through RandomizeSpatial and MakeAnyNode.
 * SceneGraphGenerators() hands its table to RoundTripGenerators() for merging.
 */
#include "SceneGraphGenerators.h"

#include "SceneGraphTestClasses.h"

#include "engine/core/Camera.h"
#include "engine/core/Image.h"
#include "engine/core/Node.h"
#include "engine/effects/AlphaState.h"
#include "engine/effects/CullState.h"
#include "engine/effects/DitherState.h"
#include "engine/effects/FogState.h"
#include "engine/effects/MaterialState.h"
#include "engine/effects/PolygonOffsetState.h"
#include "engine/effects/ShadeState.h"
#include "engine/effects/VertexColorState.h"
#include "engine/effects/WireframeState.h"
#include "engine/effects/ZBufferState.h"

namespace Tnx::test {

Vector3 AnyVector(Rng& rng) { return Vector3(rng.AnyFloat(), rng.AnyFloat(), rng.AnyFloat()); }
Vector2 AnyVector2(Rng& rng) { return Vector2(rng.AnyFloat(), rng.AnyFloat()); }
ColorRGB AnyColor(Rng& rng) { return ColorRGB(rng.AnyFloat(), rng.AnyFloat(), rng.AnyFloat()); }

void RandomizeCamera(Camera& camera, Rng& rng)
{
    RandomizeObject(camera, rng);
    // Frustum and viewport take any floats, edge values and NaN included; the frame is set only 70
    // percent of the time, otherwise the constructed frame stays.
    camera.SetFrustum(rng.AnyFloat(), rng.AnyFloat(), rng.AnyFloat(), rng.AnyFloat(), rng.AnyFloat(), rng.AnyFloat());
    camera.SetViewport(rng.AnyFloat(), rng.AnyFloat(), rng.AnyFloat(), rng.AnyFloat());
    if (rng.Chance(70)) camera.SetFrame(AnyVector(rng), AnyVector(rng), AnyVector(rng), AnyVector(rng));
    // Half the cameras get no user planes; the rest get 0 to MAX_PLANES - FRUSTUM_PLANES, so user
    // planes fit in the room MAX_PLANES leaves beyond the frustum planes.
    const int userPlanes = rng.Chance(50) ? 0 : rng.Below(Camera::MAX_PLANES - Camera::FRUSTUM_PLANES + 1);
    for (int i = 0; i < userPlanes; ++i) camera.AddCullingPlane(Plane(AnyVector(rng), rng.AnyFloat()));
}

// Spatial's streamed fields: local transform and a few attached states.
void RandomizeSpatial(Spatial& spatial, Rng& rng, Graph& graph)
{
    RandomizeObject(spatial, rng);
    // 60 percent of spatials get nine arbitrary floats as localRotate, not necessarily a rotation;
    // the rest keep the constructed matrix.
    if (rng.Chance(60)) {
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) spatial.localRotate[r][c] = rng.AnyFloat();
        }
    }
    spatial.localTranslate = AnyVector(rng);
    spatial.localScale = rng.AnyFloat();
    // Up to 3 states, each skipped when Pick returns null (10 percent of the time, or when no
    // RenderState has been made yet).
    const int states = rng.Below(4);
    for (int i = 0; i < states; ++i) {
        if (RenderState* state = graph.Pick<RenderState>(rng, 10)) spatial.SetRenderState(state);
    }
}

namespace {

// Fills the fields a value state lists; enumerations mostly in range, now
// and then any int (they are streamed unchanged).
struct RandomFields : fields::Visitor<RandomFields> {
    explicit RandomFields(Rng& random) : rng(random) {}
    Rng& rng;
    void Field(const char*, bool& value) { value = rng.Chance(50); }
    void Field(const char*, float& value) { value = rng.AnyFloat(); }
    void Field(const char*, ColorRGB& value) { value = ColorRGB(rng.AnyFloat(), rng.AnyFloat(), rng.AnyFloat()); }
    template <class E>
    void Enum(const char*, E& value, const fields::NameTable& names)
    {
        // In range means 0 to names.count - 1; the split is 80 to 20 percent.
        value = static_cast<E>(rng.Chance(80) ? rng.Below(names.count) : rng.AnyInt());
    }
};

template <class T>
Object* MakeValueState(Rng& rng, Graph&)
{
    auto* state = new T;
    RandomizeObject(*state, rng);
    RandomFields fields{rng};
    // T::Fields walks the state's listed fields and calls back into the visitor for each one, so
    // every listed field gets a random value.
    T::Fields(*state, fields);
    return state;
}

// Unnamed images only: a named one stands for a file beside the scene
// (the image tests cover those).
Object* MakeImage(Rng& rng, Graph&)
{
    // type runs 0..4 and can reach IT_QUANTITY or beyond, and such images never get pixels; width
    // 0..4 and height 0..3 allow empty images.
    const int type = rng.Below(5);
    const int width = rng.Below(5);
    const int height = rng.Below(4);
    std::unique_ptr<std::uint8_t[]> pixels;
    if (type < Image::IT_QUANTITY && rng.Chance(70)) {
        // Bytes per pixel times width times height: width 3 and height 2 give six pixels' worth,
        // and a zero side gives zero bytes.
        const auto bytes = static_cast<std::size_t>(Image::BytesPerPixel(type) * width * height);
        pixels = std::make_unique<std::uint8_t[]>(bytes);
        for (std::size_t i = 0; i < bytes; ++i) pixels[i] = static_cast<std::uint8_t>(rng.Bits32());
    }
    auto* image = new Image(type, width, height, std::move(pixels), "generated");
    image->SetName(nullptr);                          // out of the catalog
    static_cast<Object*>(image)->SetName(nullptr);    // and unnamed
    return image;
}

Object* MakeCamera(Rng& rng, Graph&)
{
    auto* camera = new Camera;
    RandomizeCamera(*camera, rng);
    return camera;
}

Object* MakeNode(Rng& rng, Graph& graph) { return MakeAnyNode<Node>(rng, graph); }

Object* MakeTestGeometry(Rng& rng, Graph& graph)
{
    // quantity 0..4 sizes every array; vertices use 100 percent and so are always allocated, while
    // the others appear 50, 40, 50, 30, 20, 20 and 20 percent of the time.
    const int quantity = rng.Below(5);
    auto* geometry = new TestGeometry(
        quantity, AnyArray<Vector3>(rng, quantity, 100, AnyVector), AnyArray<Vector3>(rng, quantity, 50, AnyVector),
        AnyArray<ColorRGB>(rng, quantity, 40, AnyColor), AnyArray<Vector2>(rng, quantity, 50, AnyVector2),
        AnyArray<Vector2>(rng, quantity, 30, AnyVector2), AnyArray<Vector2>(rng, quantity, 20, AnyVector2),
        AnyArray<Vector2>(rng, quantity, 20, AnyVector2), AnyArray<Vector2>(rng, quantity, 20, AnyVector2));
    RandomizeSpatial(*geometry, rng, graph);
    // Half the geometries get a random model bound after RandomizeSpatial, so the bound need not
    // enclose the vertices.
    if (rng.Chance(50)) geometry->modelBound = BoundingSphere(AnyVector(rng), rng.AnyFloat());
    return geometry;
}

} // namespace

const std::map<std::string, Generator>& SceneGraphGenerators()
{
    // One entry per stream type name; the ten value states share the MakeValueState template,
    // instantiated once per class.
    static const std::map<std::string, Generator> generators = {
        {"TnxAlphaState", &MakeValueState<AlphaState>},
        {"TnxDitherState", &MakeValueState<DitherState>},
        {"TnxCullState", &MakeValueState<CullState>},
        {"TnxFogState", &MakeValueState<FogState>},
        {"TnxMaterialState", &MakeValueState<MaterialState>},
        {"TnxPolygonOffsetState", &MakeValueState<PolygonOffsetState>},
        {"TnxShadeState", &MakeValueState<ShadeState>},
        {"TnxVertexColorState", &MakeValueState<VertexColorState>},
        {"TnxWireframeState", &MakeValueState<WireframeState>},
        {"TnxZBufferState", &MakeValueState<ZBufferState>},
        {"TnxImage", &MakeImage},
        {"TnxCamera", &MakeCamera},
        {"TnxNode", &MakeNode},
        {"TnxTestGeometry", &MakeTestGeometry},
    };
    return generators;
}

} // namespace Tnx::test
