/*
 * Supplies the random values and the Make functions that build round-trip test graphs, and merges
 * every generator table into one map keyed by stream type name. Each Make function allocates one
 * object, fills its streamed fields through Rng and draws links from Graph::pool through Pick. The
 * caller then appends the object to the pool, so links only ever reach objects made earlier.
 */
#include "RoundTripGenerators.h"

#include "ControllerGenerators.h"
#include "DrawableGenerators.h"
#include "EffectNodeGenerators.h"
#include "GeometryGenerators.h"
#include "RendererGenerators.h"
#include "SceneGraphGenerators.h"
#include "SpatialStructureGenerators.h"
#include "TestClasses.h"
#include "TextureLightMeshGenerators.h"

#include "platform/crt/Random.h"

#include <bit>
#include <cfloat>
#include <limits>

namespace Tnx::test {

// Reseeds the shared engine generator, so constructing a second Rng restarts the sequence for
// every Rng alive.
Rng::Rng(unsigned int seed) { platform::crt::Srand(seed); }

// Non-positive n gives 0 without drawing; otherwise the remainder gives 0..n-1, for example
// Below(14) gives 0 to 13.
int Rng::Below(int n) { return n <= 0 ? 0 : static_cast<int>(Bits32() % static_cast<std::uint32_t>(n)); }

std::uint32_t Rng::Bits32()
{
    // Three draws are shifted apart (a by 17, b by 2) and XORed, so the result does not rest on
    // the range of a single Rand call.
    const auto a = static_cast<std::uint32_t>(platform::crt::Rand());
    const auto b = static_cast<std::uint32_t>(platform::crt::Rand());
    const auto c = static_cast<std::uint32_t>(platform::crt::Rand());
    return (a << 17) ^ (b << 2) ^ c;
}

float Rng::AnyFloat()
{
    static const float edges[] = {
        0.0f, -0.0f, 1.0f, -1.5f, 1e-40f, FLT_MAX, -FLT_MAX,
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::bit_cast<float>(0x7FC12345u), std::bit_cast<float>(0xFFC00001u), 0.5f, 3.25f,
    };
    // 60 percent of calls pick one of the 13 listed values; the rest reinterpret 32 random bits,
    // which can themselves be NaN, infinite or denormal.
    if (Chance(60)) return edges[Below(static_cast<int>(std::size(edges)))];
    return std::bit_cast<float>(Bits32());
}

std::int32_t Rng::AnyInt()
{
    static const std::int32_t edges[] = {0, 1, -1, 2, 3, 0x7FFFFFFF, static_cast<std::int32_t>(0x80000000), 1000000};
    // 70 percent of calls take one of the 8 listed values, else any 32-bit pattern.
    if (Chance(70)) return edges[Below(static_cast<int>(std::size(edges)))];
    return static_cast<std::int32_t>(Bits32());
}

std::optional<std::string> Rng::AnyName()
{
    // 40 percent of names are absent, which RandomizeObject passes on as a null name.
    if (Chance(40)) return std::nullopt;
    std::string name(static_cast<std::size_t>(1 + Below(16)), 'a');
    // Each byte is 1 + Below(255), so 1..255 and never NUL, which keeps c_str() equal to the whole
    // name.
    for (char& c : name) c = static_cast<char>(1 + Below(255));
    return name;
}

void RandomizeObject(Object& object, Rng& rng)
{
    const std::optional<std::string> name = rng.AnyName();
    object.SetName(name ? name->c_str() : nullptr);
}

namespace {

Object* MakeTestNode(Rng& rng, Graph& graph)
{
    auto* node = new TestNode;
    RandomizeObject(*node, rng);
    node->value = rng.AnyFloat();
    node->position = Vector3(rng.AnyFloat(), rng.AnyFloat(), rng.AnyFloat());
    node->uv = Vector2(rng.AnyFloat(), rng.AnyFloat());
    node->color = ColorRGB(rng.AnyFloat(), rng.AnyFloat(), rng.AnyFloat());
    node->flag = rng.Chance(50);
    node->number = rng.AnyInt();
    node->extra = rng.AnyInt();
    node->hasWeights = rng.Chance(60);
    // Weights are filled only when hasWeights is set, and a set flag can still come with 0 to 4
    // entries.
    if (node->hasWeights) {
        node->weights.resize(static_cast<std::size_t>(rng.Below(5)));  // empty arrays too
        for (float& w : node->weights) w = rng.AnyFloat();
    }
    // 0 to 3 child slots, each null 25 percent of the time or when the pool holds no TestNode;
    // watch is null half the time.
    const int slots = rng.Below(4);
    for (int i = 0; i < slots; ++i) node->children.emplace_back(graph.Pick<TestNode>(rng, 25));
    node->watch = graph.Pick<Object>(rng, 50);
    return node;
}

Object* MakeTestController(Rng& rng, Graph& graph)
{
    auto* controller = new TestController;
    RandomizeObject(*controller, rng);
    controller->SetRepeatType(rng.AnyInt());
    controller->SetMinTime(rng.AnyFloat());
    controller->SetMaxTime(rng.AnyFloat());
    controller->SetPhase(rng.AnyFloat());
    controller->SetFrequency(rng.AnyFloat());
    controller->SetActive(rng.Chance(50));
    // Controllers are attached to objects that are not controllers, so that
    // chains never hold their own owners.
    std::vector<Object*> owners;
    // Only pool objects that are not controllers can own the new controller, which is not in the
    // pool yet itself.
    for (const RefPointer<Object>& object : graph.pool) {
        if (!object->IsKindOf(Controller::TYPE)) owners.push_back(object.get());
    }
    // With no such owner, or in 15 percent of draws, the controller stays unattached.
    if (!owners.empty() && rng.Chance(85)) {
        owners[static_cast<std::size_t>(rng.Below(static_cast<int>(owners.size())))]->AttachController(controller);
    }
    return controller;
}

Object* MakeTestBlob(Rng& rng, Graph&)
{
    auto* blob = new TestBlob;
    RandomizeObject(*blob, rng);
    // kind covers all 256 byte values; indices and bytes get 0 to 5 and 0 to 8 entries, each the
    // low bits of a 32-bit draw.
    blob->kind = static_cast<std::uint8_t>(rng.Below(256));
    blob->indices.resize(static_cast<std::size_t>(rng.Below(6)));
    for (std::uint16_t& index : blob->indices) index = static_cast<std::uint16_t>(rng.Bits32());
    blob->bytes.resize(static_cast<std::size_t>(rng.Below(9)));
    for (std::uint8_t& byte : blob->bytes) byte = static_cast<std::uint8_t>(rng.Bits32());
    return blob;
}

Object* MakeTestFields(Rng& rng, Graph& graph)
{
    auto* record = new TestFields;
    RandomizeObject(*record, rng);
    record->flag = rng.Chance(50);
    record->SetScale(rng.AnyFloat());
    record->spot = Vector3(rng.AnyFloat(), rng.AnyFloat(), rng.AnyFloat());
    record->secret = rng.AnyInt();
    // mode is 0..2 80 percent of the time, else any int, so out-of-range enumerators are generated
    // too.
    record->mode = static_cast<TestFields::Mode>(rng.Chance(80) ? rng.Below(3) : rng.AnyInt());
    record->label = rng.AnyName();
    // pointCount (0..3) sizes both optional arrays: with a count of 0 an allocated array is
    // non-null but empty, and a count above 0 can come with no array at all.
    record->pointCount = rng.Below(4);
    record->limit = rng.Below(1000);
    if (rng.Chance(80)) {
        record->points = std::make_unique<Vector3[]>(static_cast<std::size_t>(record->pointCount));
        for (int i = 0; i < record->pointCount; ++i) record->points[i] = Vector3(rng.AnyFloat(), 0.0f, 1.0f);
    }
    if (rng.Chance(50)) {
        record->colors = std::make_unique<ColorRGB[]>(static_cast<std::size_t>(record->pointCount));
        for (int i = 0; i < record->pointCount; ++i) record->colors[i] = ColorRGB(rng.AnyFloat(), 0.5f, 0.25f);
    }
    record->samples.resize(static_cast<std::size_t>(rng.Below(5)));
    for (std::uint16_t& sample : record->samples) sample = static_cast<std::uint16_t>(rng.Bits32());
    record->late = rng.AnyFloat();
    record->first = graph.Pick<TestNode>(rng);
    record->second = graph.Pick<Object>(rng);
    record->watch = graph.Pick<Object>(rng, 50);
    const int items = rng.Below(3);
    for (int i = 0; i < items; ++i) record->items.emplace_back(graph.Pick<TestNode>(rng, 30));
    const int slots = rng.Below(3);
    for (int i = 0; i < slots; ++i) record->slots.emplace_back(graph.Pick<Object>(rng, 30));
    record->between = rng.AnyInt();
    return record;
}

} // namespace

const std::map<std::string, Generator>& RoundTripGenerators()
{
    // Built once by the lambda on the first call; later calls return the same map.
    static const std::map<std::string, Generator> generators = [] {
        std::map<std::string, Generator> table = {
            {"TnxTestNode", &MakeTestNode},
            {"TnxTestController", &MakeTestController},
            {"TnxTestBlob", &MakeTestBlob},
            {"TnxTestFields", &MakeTestFields},
        };
        // insert keeps an existing key, so for a duplicated name the four entries above win, then
        // the tables in the order merged here. begin() and end() come from two separate calls, so
        // each table function must return the same map every time.
        table.insert(SceneGraphGenerators().begin(), SceneGraphGenerators().end());
        table.insert(TextureLightMeshGenerators().begin(), TextureLightMeshGenerators().end());
        table.insert(GeometryGenerators().begin(), GeometryGenerators().end());
        table.insert(RendererGenerators().begin(), RendererGenerators().end());
        table.insert(DrawableGenerators().begin(), DrawableGenerators().end());
        table.insert(SpatialStructureGenerators().begin(), SpatialStructureGenerators().end());
        table.insert(ControllerGenerators().begin(), ControllerGenerators().end());
        table.insert(EffectNodeGenerators().begin(), EffectNodeGenerators().end());
        return table;
    }();
    return generators;
}

} // namespace Tnx::test
