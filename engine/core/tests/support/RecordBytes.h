#pragma once
// Saving objects to record bytes and loading records back, for tests that
// check the exact bytes of a class's fields and what a load makes of them.

#include "engine/core/SceneStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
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

// Loads records with a layout version (the current one unless given); the
// first top-level object when it is of kind T, or null (the load failed or
// the kind differs). error, when given, receives the stream's last error.
template <class T = Object>
RefPointer<T> LoadRecords(const std::vector<std::uint8_t>& bytes, StreamVersion version = StreamVersion::Current(),
                          std::string* error = nullptr)
{
    SceneStream stream;
    stream.SetVersion(version);
    const bool loaded = stream.LoadBuffer(bytes.data(), bytes.size(), 0);
    if (error) *error = stream.GetLastError();
    if (!loaded || stream.GetObjectCount() == 0) return nullptr;
    return stream.GetObjectAt(0)->CastTo<T>();
}

// Saves object, lets edit change the bytes, and loads them back.
inline RefPointer<Object> Reloaded(Object* object, const std::function<void(std::vector<std::uint8_t>&)>& edit = {})
{
    std::vector<std::uint8_t> bytes = SaveRecords(object);
    if (edit) edit(bytes);
    return LoadRecords(bytes);
}

// Where the record of `object` ends in the records a save of root writes;
// 0 when the save does not reach it.
inline std::size_t RecordEnd(Object* root, const Object* object)
{
    SceneStream stream;
    stream.InsertTopLevel(root);
    std::size_t end = 0;
    for (const Object* saved : stream.GetSaveOrder()) {
        end += (saved == root ? SceneStream::TOP_LEVEL_SIZE : 0) + static_cast<std::size_t>(saved->GetStreamSize());
        if (saved == object) return end;
    }
    return 0;
}

// Overwrites the little-endian word at offset at.
inline void PutInt(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

} // namespace Tnx::test
