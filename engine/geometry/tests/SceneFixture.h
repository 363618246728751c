#pragma once
// Scene files that scenetool's tests read, kept beside them and written by
// the geometry fixture tests: the saved bytes must not change unnoticed.

#include "engine/core/SceneStream.h"
#include "platform/paths/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace Tnx::test {

// Saves root as a whole scene file and compares it with the fixture at
// relativePath (from the source root); with KORVANTH_WRITE_FIXTURES set it
// writes the fixture instead. Returns the fixture's one top-level object as
// loaded back, or null (after writing, or with the failure reported).
inline RefPointer<Object> MatchSceneFixture(Object* root, const std::string& relativePath)
{
    SceneStream stream;
    stream.InsertTopLevel(root);
    std::vector<std::uint8_t> records;
    if (!stream.SaveBuffer(records)) {
        ADD_FAILURE() << stream.GetLastError();
        return nullptr;
    }
    std::string file(StreamVersion::CURRENT_HEADER, StreamVersion::HEADER_SIZE);
    file.append(records.begin(), records.end());

    const std::string path = platform::paths::ToInternal(KORVANTH_SOURCE_DIR "/" + relativePath);
    if (std::getenv("KORVANTH_WRITE_FIXTURES")) {
        EXPECT_TRUE(platform::paths::WriteFileAtomic(path, file));
        return nullptr;
    }
    const std::optional<std::string> kept = platform::paths::ReadFile(path);
    if (!kept) {
        ADD_FAILURE() << "no fixture " << relativePath << "; run once with KORVANTH_WRITE_FIXTURES=1";
        return nullptr;
    }
    EXPECT_TRUE(*kept == file) << "the scene saves other bytes than the fixture " << relativePath;

    SceneStream loaded;
    if (!loaded.LoadFromMemory(kept->data(), kept->size()) || loaded.GetObjectCount() != 1) {
        ADD_FAILURE() << "the fixture " << relativePath << " does not load as one object: " << loaded.GetLastError();
        return nullptr;
    }
    return RefPointer<Object>(loaded.GetObjectAt(0));
}

} // namespace Tnx::test
