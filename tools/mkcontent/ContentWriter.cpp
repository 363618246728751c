/*
 * Produces all generated content at once. WriteContent creates the four content folders and runs
 * the scene, avatar, GUI picture and sound writers in turn. InstallContent runs WriteContent
 * inside a uniquely named temporary folder in the program folder, moves each content folder into
 * place, and then removes the temporary folder whatever happened.
 */
#include "tools/mkcontent/ContentWriter.h"

#include "platform/paths/Paths.h"
#include "tools/mkcontent/AvatarContent.h"
#include "tools/mkcontent/GuiPictures.h"
#include "tools/mkcontent/SceneContent.h"
#include "tools/mkcontent/SoundContent.h"

#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace korvanth::mkcontent {

namespace fs = std::filesystem;

namespace {

constexpr const char* ContentFolders[] = {"scenes", "avatars", "textures/gui", "sounds"};

} // namespace

bool WriteContent(const std::string& folder, std::string& error)
{
    // The writers get the path converted by ToInternal and join names onto it with backslashes.
    const std::string internal = platform::paths::ToInternal(folder);
    for (const char* sub : ContentFolders) {
        std::error_code code;
        fs::create_directories(fs::path(folder) / sub, code);
        if (code) {
            error = std::string("cannot make ") + sub;
            return false;
        }
    }
    if (!WriteScenes(internal + "\\scenes")) {
        error = "cannot write the scenes";
        return false;
    }
    if (!WriteAvatars(internal + "\\avatars")) {
        error = "cannot write the avatars";
        return false;
    }
    if (!WriteGuiPictures(internal + "\\textures/gui")) {
        error = "cannot write the skin pictures";
        return false;
    }
    if (!WriteSounds(internal + "\\sounds")) {
        error = "cannot write the sounds";
        return false;
    }
    return true;
}

bool InstallContent(const std::string& programFolder, std::string& error)
{
    std::error_code code;
    const fs::path target = fs::absolute(programFolder, code);
    fs::create_directories(target, code);
    // mkdtemp replaces the six X's in place with a unique suffix and creates that folder, so
    // pattern then holds the folder's real name.
    std::string pattern = (target / ".mkcontent-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = "cannot make a folder in " + target.string();
        return false;
    }
    const fs::path fresh = pattern;
    const bool written = WriteContent(fresh.string(), error);
    if (written) {
        for (const char* sub : ContentFolders) {
            const fs::path from = fresh / sub;
            const fs::path to = target / sub;
            fs::create_directories(to.parent_path(), code);
            // The old folder is removed before the rename, and the loop stops at the first failed
            // rename. A failure at that point leaves the old folder already gone.
            fs::remove_all(to, code);
            fs::rename(from, to, code);
            if (code) {
                error = "cannot put " + to.string() + " in place: " + code.message();
                break;
            }
        }
    }
    // Runs on success and failure alike, so any folders not yet moved are deleted with the
    // temporary folder.
    fs::remove_all(fresh, code);
    return written && error.empty();
}

} // namespace korvanth::mkcontent
