#pragma once
// The per-user private folder that holds the companion link's socket and the
// assistant's single-instance marker: "$XDG_RUNTIME_DIR/korvanth" when that
// variable names an absolute folder, else "/tmp/korvanth-<uid>". The folder
// is created with mode 0700 and accepted only when it is a real folder (not a
// symbolic link) owned by the current user; a folder of ours with wider
// permissions is narrowed to 0700.

#include <optional>
#include <string>

namespace platform::dde {

// The native path of the private folder, created when missing; nothing when
// it cannot be created or fails the checks (`error` then says why).
std::optional<std::string> GetPrivateFolder(std::string* error = nullptr);

// The native path "<private folder>/<name>" for a plain file name (the rule
// of platform/paths/TextRules.h); nothing
// when the name is not plain or the folder is unusable.
std::optional<std::string> GetPrivatePath(const std::string& name, std::string* error = nullptr);

} // namespace platform::dde
