#include "platform/dde/PrivateFolder.h"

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
    if (runtime && runtime[0] == '/')
        return std::string(runtime) + "/korvanth";
    return "/tmp/korvanth-" + std::to_string(static_cast<unsigned long>(::getuid()));
}

} // namespace

bool IsPlainFileName(const std::string& name)
{
    if (name.empty() || name.size() > 255 || name[0] == '.' || name.find("..") != std::string::npos)
        return false;
    for (unsigned char c : name) {
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

std::optional<std::string> GetPrivateFolder(std::string* error)
{
    const std::string folder = BaseFolder();
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        SetError(error, "cannot create " + folder + ": " + std::strerror(errno));
        return std::nullopt;
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        SetError(error, "cannot inspect " + folder + ": " + std::strerror(errno));
        return std::nullopt;
    }
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) {
        SetError(error, folder + " is not a real folder");
        return std::nullopt;
    }
    if (st.st_uid != ::getuid()) {
        SetError(error, folder + " belongs to another user");
        return std::nullopt;
    }
    if ((st.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        SetError(error, "cannot make " + folder + " private: " + std::strerror(errno));
        return std::nullopt;
    }
    return folder;
}

std::optional<std::string> GetPrivatePath(const std::string& name, std::string* error)
{
    if (!IsPlainFileName(name)) {
        SetError(error, "not a plain name");
        return std::nullopt;
    }
    auto folder = GetPrivateFolder(error);
    if (!folder)
        return std::nullopt;
    return *folder + "/" + name;
}

} // namespace platform::dde
