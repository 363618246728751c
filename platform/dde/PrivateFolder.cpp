/*
 * Finds and secures the per-user folder. BaseFolder picks its location from the environment,
 * GetPrivateFolder creates it and repeats every check on each call, and GetPrivatePath joins a
 * checked plain name onto it. Each failure writes its reason to the optional error string and
 * returns nothing.
 */
#include "platform/dde/PrivateFolder.h"

#include "platform/paths/TextRules.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::dde {

namespace {

void SetError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

std::string BaseFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Only an absolute value is used. An unset, empty or relative value falls back to the
    // uid-named folder, for example "/tmp/korvanth-1000" for uid 1000.
    if (runtime && runtime[0] == '/')
        return std::string(runtime) + "/korvanth";
    return "/tmp/korvanth-" + std::to_string(static_cast<unsigned long>(::getuid()));
}

} // namespace

std::optional<std::string> GetPrivateFolder(std::string* error)
{
    const std::string folder = BaseFolder();
    // EEXIST is tolerated, so a folder that already exists goes through the same checks as a newly
    // made one.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        SetError(error, "cannot create " + folder + ": " + std::strerror(errno));
        return std::nullopt;
    }
    struct stat st {};
    // lstat rather than stat, so a symbolic link is seen as a link and not as its target.
    if (::lstat(folder.c_str(), &st) != 0) {
        SetError(error, "cannot inspect " + folder + ": " + std::strerror(errno));
        return std::nullopt;
    }
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) {
        SetError(error, folder + " is not a real folder");
        return std::nullopt;
    }
    // Ownership is checked before chmod, so only a folder of the current user is ever narrowed.
    if (st.st_uid != ::getuid()) {
        SetError(error, folder + " belongs to another user");
        return std::nullopt;
    }
    // Any group or other bit triggers the narrowing: 0755 & 0077 = 0055 leads to chmod 0700, while
    // 0700 & 0077 = 0 skips it.
    if ((st.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        SetError(error, "cannot make " + folder + " private: " + std::strerror(errno));
        return std::nullopt;
    }
    return folder;
}

std::optional<std::string> GetPrivatePath(const std::string& name, std::string* error)
{
    // The name is checked first, so a name that is not plain never causes the folder to be
    // created.
    if (!platform::paths::IsPlainFileName(name)) {
        SetError(error, "not a plain name");
        return std::nullopt;
    }
    auto folder = GetPrivateFolder(error);
    if (!folder)
        return std::nullopt;
    return *folder + "/" + name;
}

} // namespace platform::dde
