#pragma once
// Saving one object to record bytes and loading records back, for tests that
// check the exact bytes of a class's fields.

#include "engine/core/SceneStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace Tnx::test {

// The records a save of the object (top level) writes.
inline std::vector<std::uint8_t> SaveRecords(Object* object)
{
    SceneStream stream;
    stream.InsertTopLevel(object);
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(stream.SaveBuffer(bytes)) << stream.GetLastError();
    return bytes;
}

// The bytes after Object's fields of the object's own record, for an
// unnamed object without controllers (its record comes first).
inline std::vector<std::uint8_t> SavedBody(Object* object)
{
    const std::vector<std::uint8_t> bytes = SaveRecords(object);
    // Type name string, link ID, empty name, controller link.
    const std::size_t objectFields = 4 + std::strlen(object->GetTypeInfo().GetName()) + 12;
    const std::size_t start = SceneStream::TOP_LEVEL_SIZE + objectFields;
    const std::size_t end = SceneStream::TOP_LEVEL_SIZE + static_cast<std::size_t>(object->GetStreamSize());
    if (bytes.size() < end || end < start) return {};
    return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(end));
}

// Loads records with a layout version; the first top-level object of kind
// T, or null (the load failed or the kind differs).
template <class T>
RefPointer<T> LoadRecords(const std::vector<std::uint8_t>& bytes, const StreamVersion& version = StreamVersion(1, 4))
{
    SceneStream stream;
    stream.SetVersion(version);
    if (!stream.LoadBuffer(bytes.data(), bytes.size(), 0) || stream.GetObjectCount() == 0) return nullptr;
    Object* object = stream.GetObjectAt(0);
    return object->CastTo<T>();
}

} // namespace Tnx::test
