#include "RoundTripGenerators.h"

#include "engine/core/FactoryRegistry.h"
#include "engine/core/SceneStream.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// Where the record of the index-th object of the save order starts: its
// "Top Level" marker when it is top level, then its type name and its link
// ID (index + 1). Empty when the bytes at at are something else.
std::string RecordHeadAt(const std::vector<std::uint8_t>& bytes, std::size_t at, const SceneStream& stream,
                         const Object& object, std::size_t index)
{
    auto readString = [&bytes, &at](std::string& text) {
        std::int32_t length = 0;
        if (bytes.size() - at < 4) return false;
        std::memcpy(&length, bytes.data() + at, 4);
        if (length < 0 || bytes.size() - at - 4 < static_cast<std::size_t>(length)) return false;
        text.assign(reinterpret_cast<const char*>(bytes.data() + at + 4), static_cast<std::size_t>(length));
        at += 4 + static_cast<std::size_t>(length);
        return true;
    };
    std::string text;
    if (stream.IsTopLevel(&object) && (!readString(text) || text != SceneStream::TOP_LEVEL)) return "no marker";
    if (!readString(text) || text != object.GetTypeInfo().GetName()) return "no type name";
    std::uint32_t id = 0;
    if (bytes.size() - at < 4) return "no link ID";
    std::memcpy(&id, bytes.data() + at, 4);
    return id == index + 1 ? "" : "another link ID";
}

} // namespace

// Every record a save writes is exactly as long as its object's
// GetStreamSize says: each record ends where the next one's head begins, and
// the last one at the end of the buffer.
TEST(StreamSize, EqualsTheBytesSaveWritesForEveryGeneratedClass)
{
    const FactoryRegistry& registry = FactoryRegistry::Instance();
    for (const auto& [name, make] : RoundTripGenerators()) {
        if (!registry.Find(name)) continue;
        SCOPED_TRACE(name);
        int checked = 0;
        for (unsigned int seed = 1; seed <= 30; ++seed) {
            SCOPED_TRACE(testing::Message() << "seed " << seed);
            Rng rng(seed);
            Graph graph;
            // Some objects of any class to link to, then three of this one.
            std::vector<Generator> any;
            for (const auto& [other, generator] : RoundTripGenerators()) {
                if (registry.Find(other)) any.push_back(generator);
            }
            const int others = rng.Below(6);
            for (int i = 0; i < others; ++i) {
                graph.pool.emplace_back(
                    any[static_cast<std::size_t>(rng.Below(static_cast<int>(any.size())))](rng, graph));
            }
            SceneStream stream;
            for (int i = 0; i < 3; ++i) {
                graph.pool.emplace_back(make(rng, graph));
                stream.InsertTopLevel(graph.pool.back().get());
            }
            for (const RefPointer<Object>& object : graph.pool) {
                if (object->GetReferences() == 1) stream.InsertTopLevel(object.get());
            }

            std::vector<std::uint8_t> bytes;
            ASSERT_TRUE(stream.SaveBuffer(bytes)) << stream.GetLastError();
            const std::vector<const Object*> order = stream.GetSaveOrder();
            std::size_t at = 0;
            for (std::size_t i = 0; i < order.size(); ++i) {
                const Object& object = *order[i];
                ASSERT_EQ(RecordHeadAt(bytes, at, stream, object, i), "")
                    << "record " << i << " (" << object.GetTypeInfo().GetName() << ") at byte " << at;
                if (stream.IsTopLevel(&object)) at += SceneStream::TOP_LEVEL_SIZE;
                at += static_cast<std::size_t>(object.GetStreamSize());
                if (object.GetTypeInfo().GetName() == name) ++checked;
            }
            ASSERT_EQ(at, bytes.size()) << "the last record is not as long as its stream size";
        }
        EXPECT_GE(checked, 30);
    }
}
