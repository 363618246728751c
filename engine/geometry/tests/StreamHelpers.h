#pragma once
// Saving objects to record bytes and loading them back, for the stream tests.

#include "engine/core/SceneStream.h"
#include "engine/core/tests/RecordBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Tnx::test {

// The first top-level object loaded from records (null when the load fails).
inline RefPointer<Object> LoadRecords(const std::vector<std::uint8_t>& bytes, std::string* error = nullptr,
                                      StreamVersion version = StreamVersion::Current())
{
    SceneStream stream;
    stream.SetVersion(version);
    const bool loaded = stream.LoadBuffer(bytes.data(), bytes.size(), 0);
    if (error) *error = stream.GetLastError();
    if (!loaded || stream.GetObjectCount() == 0) return nullptr;
    return RefPointer<Object>(stream.GetObjectAt(0));
}

// Saves object, lets edit change the bytes, and loads them back.
inline RefPointer<Object> Reloaded(Object* object, const std::function<void(std::vector<std::uint8_t>&)>& edit = {})
{
    std::vector<std::uint8_t> bytes = SaveRecords(object);
    if (edit) edit(bytes);
    return LoadRecords(bytes);
}

inline void PutInt(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

} // namespace Tnx::test
