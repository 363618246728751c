#pragma once
// Helpers of the figure tests: the process's content folder (written by the
// tests' main before anything reads it), paths in the system's form, the
// scene setting and the roster.

#include "chat/Buddy.h"
#include "chat/BuddyList.h"
#include "client/base/Settings.h"
#include "client/scene/tests/support/SceneFixtures.h"
#include "client/services/ResourcePaths.h"
#include "client/services/tests/support/ServicesTestSupport.h"
#include "engine/core/Image.h"
#include "platform/paths/Paths.h"

#include <filesystem>
#include <string>

namespace korvanth::client::test {

// The walk paths of the two fixture scenes: CITY's points lie on y = 0 at
// x = 35, 60, 85, 110 (the last on the step); PARK's on x = -50 at y = 50,
// 100, 150.
inline constexpr float CITY_SPACING = 25.0f;
inline constexpr float PARK_SPACING = 50.0f;

inline std::filesystem::path AvatarsFolder()
{
    return WorkFolder() / "avatars";
}

inline std::filesystem::path ShadowAlphaFile()
{
    return AvatarsFolder() / "shadow_alpha.tnf";
}

// A path in the system's form.
inline std::string Internal(const std::filesystem::path& path)
{
    return platform::paths::ToInternal(path.string());
}

// The content of every test process.
inline void WriteContent(const std::filesystem::path& folder)
{
    WriteGuy(folder / "avatars");
    WriteShadowAlpha(folder / "avatars" / "shadow_alpha.tnf", Tnx::Image::IT_RGB888, 16, 16);
    WriteScene(folder / "scenes", "CITY", CITY_SPACING, {"10:0,110:0"});
    WriteScene(folder / "scenes", "PARK", PARK_SPACING, {"-50:0,-50:150"});
}

// The fixture avatar's file as the content services name it.
inline std::string GuyFile()
{
    return ResourcePaths::Instance().GetAvatarsFolder() + "\\GUY\\01_GUY.TNX";
}

// A fixture scene's path as the scene scanner (and so the walk paths) name it.
inline std::string ScenePath(const std::string& name)
{
    return ResourcePaths::Instance().GetScenesFolder() + "\\" + name + "\\" + name + ".TNX";
}

// The user's scene ([Chat] "scene").
inline void SetSceneSetting(const std::string& scene)
{
    Settings::Instance().WriteString(SETTINGS_CHAT, "scene", scene.c_str());
}

// A roster buddy with its status and files set directly.
inline chat::Buddy* AddRosterBuddy(const std::string& jid, int status, const std::string& avatarFile,
                                   const std::string& sceneFile)
{
    chat::Buddy* buddy = chat::BuddyList::Instance().AddBuddy(jid, jid);
    buddy->SetStatus(status);
    buddy->SetAvatarFile(avatarFile);
    buddy->SetSceneFile(sceneFile);
    return buddy;
}

} // namespace korvanth::client::test
