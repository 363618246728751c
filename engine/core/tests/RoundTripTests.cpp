#include "RoundTripGenerators.h"

#include "engine/core/FactoryRegistry.h"
#include "engine/core/Particles.h"
#include "engine/core/SceneStream.h"
#include "platform/paths/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <unordered_set>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// The print text of objects with the lines that differ between two copies
// of one graph (addresses, IDs, reference counts) masked.
std::string MaskedText(const std::vector<const Object*>& objects)
{
    PrintTree root(1, 0, static_cast<int>(objects.size()), 0);
    root.SetString(0, "scene");
    for (std::size_t i = 0; i < objects.size(); ++i) root.SetChild(static_cast<int>(i), objects[i]->BuildPrintTree());
    static const std::regex varying(R"((^|\n)( *)(this =|ID   =|refs =)[^\n]*)");
    // An unnamed bone is printed by its address.
    static const std::regex boneAddress(R"((^|\n)( *)0x[0-9a-f]+( \(vertices influenced =))");
    const std::string text = std::regex_replace(root.ToText(2), varying, "$1$2$3 *");
    return std::regex_replace(text, boneAddress, "$1$2*$3");
}

// Engine objects a load creates beside the records: one quad mesh per
// particle set.
std::int64_t PrivatelyOwnedParts(const std::vector<const Object*>& objects)
{
    std::int64_t parts = 0;
    for (const Object* object : objects) parts += object->IsKindOf(Particles::TYPE) ? 1 : 0;
    return parts;
}

std::vector<const Object*> TopLevelInList(const SceneStream& stream)
{
    std::vector<const Object*> list;
    for (int i = 0; i < stream.GetObjectCount(); ++i) list.push_back(stream.GetObjectAt(i));
    return list;
}

// A random graph of 1 to 14 objects of the registered classes, with every
// object that nothing holds (and a few others) in the top-level list.
void BuildRandomScene(unsigned int seed, SceneStream& stream)
{
    Rng rng(seed);
    Graph graph;
    const auto& generators = RoundTripGenerators();
    std::vector<Generator> table;
    for (const auto& [name, make] : generators) {
        if (FactoryRegistry::Instance().Find(name)) table.push_back(make);
    }
    const int count = 1 + rng.Below(14);
    for (int i = 0; i < count; ++i) {
        graph.pool.emplace_back(table[static_cast<std::size_t>(rng.Below(static_cast<int>(table.size())))](rng, graph));
    }
    std::vector<Object*> order;
    for (const RefPointer<Object>& object : graph.pool) {
        if (object->GetReferences() == 1 || rng.Chance(20)) order.push_back(object.get());
    }
    for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[static_cast<std::size_t>(rng.Below(static_cast<int>(i)))]);
    for (Object* object : order) stream.InsertTopLevel(object);
}

} // namespace

TEST(RoundTrip, EveryConcreteRegisteredClassHasAGenerator)
{
    const FactoryRegistry& registry = FactoryRegistry::Instance();
    for (const std::string& name : registry.GetTypeNames()) {
        if (registry.IsAbstract(name)) continue;
        EXPECT_TRUE(RoundTripGenerators().count(name)) << name << " has no round-trip generator";
    }
    for (const auto& [name, make] : RoundTripGenerators()) {
        EXPECT_TRUE(registry.Find(name)) << name << " has a generator but is not registered";
    }
}

TEST(RoundTrip, SaveLoadSaveOverRandomGraphs)
{
    // KORVANTH_WRITE_CORPUS=<folder> also writes every saved scene there
    // (seed files for the loader's fuzzer).
    const char* corpus = std::getenv("KORVANTH_WRITE_CORPUS");
    for (unsigned int seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const std::int64_t liveBefore = Object::GetLiveCount();
        {
            SceneStream original;
            BuildRandomScene(seed, original);

            // 1. Exact size: markers plus the stream sizes of the save order.
            const std::vector<const Object*> order = original.GetSaveOrder();
            std::size_t expectedSize = 0;
            std::vector<const Object*> topInSaveOrder;
            for (const Object* object : order) {
                expectedSize += static_cast<std::size_t>(object->GetStreamSize());
                if (original.IsTopLevel(object)) {
                    expectedSize += SceneStream::TOP_LEVEL_SIZE;
                    topInSaveOrder.push_back(object);
                }
            }
            std::vector<std::uint8_t> first;
            ASSERT_TRUE(original.SaveBuffer(first)) << original.GetLastError();
            ASSERT_EQ(first.size(), expectedSize);
            ASSERT_EQ(static_cast<int>(topInSaveOrder.size()), original.GetObjectCount());
            // Accounting.
            EXPECT_EQ(original.GetDiskUsed(), first.size() - SceneStream::TOP_LEVEL_SIZE * topInSaveOrder.size());
            EXPECT_GT(original.GetMemoryUsed(), 0u);

            if (corpus) {
                std::string file(StreamVersion::CURRENT_HEADER, StreamVersion::HEADER_SIZE);
                file.append(first.begin(), first.end());
                platform::paths::WriteFileAtomic(platform::paths::ToInternal(corpus) + "\\roundtrip-" +
                                                     std::to_string(seed) + ".tnx",
                                                 file);
            }

            // 2. Fixed point: save(load(B1)) == B1. Every record is one object,
            //    plus the parts some objects own privately (a particle set's
            //    quad mesh).
            const std::int64_t liveBeforeLoad = Object::GetLiveCount();
            SceneStream loaded;
            ASSERT_TRUE(loaded.LoadBuffer(first.data(), first.size(), 0)) << loaded.GetLastError();
            EXPECT_EQ(Object::GetLiveCount() - liveBeforeLoad,
                      static_cast<std::int64_t>(order.size()) + PrivatelyOwnedParts(order));
            EXPECT_EQ(loaded.GetSaveOrder().size(), order.size());
            std::vector<std::uint8_t> second;
            ASSERT_TRUE(loaded.SaveBuffer(second)) << loaded.GetLastError();
            ASSERT_EQ(first, second);

            // 3. Structural equality: the same print text but for addresses,
            //    IDs and counts. The reloaded list follows the save order.
            const std::string before = MaskedText(topInSaveOrder);
            const std::string after = MaskedText(TopLevelInList(loaded));
            ASSERT_EQ(before, after);
        }
        EXPECT_EQ(Object::GetLiveCount(), liveBefore) << "objects leaked";
    }
}
