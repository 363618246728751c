#pragma once
// Checks on the names and paths that arrive over the companion link before
// they go anywhere near a file, a URL or an FTP command.

#include "platform/paths/TextRules.h"

#include <optional>
#include <string>

namespace korvanth::assistant {

using platform::paths::IsPlainFileName;

// A local path the client chose: not empty, no control characters, no ".."
// component, and ending in a plain file name.
bool IsSafeLocalPath(const std::string& path);

// The name an upload gets on the shared FTP account: a random prefix of
// eight hexadecimal digits, "_", then the original name, so that two users
// sending files of the same name do not overwrite each other. The prefix
// takes SentFileNamePrefixBytes (platform/paths/TextRules.h): a name of at
// most MaxSentFileNameBytes gives a remote name the name rule takes.
std::string MakeUniqueRemoteName(const std::string& name);

// The parts of an upload notification, "recipient~file name~description".
// The description is everything after the second '~'.
struct Notification {
    std::string recipient;
    std::string fileName;
    std::string description;

    std::string Text() const { return recipient + "~" + fileName + "~" + description; }
};
// Nothing when the text lacks a part or a part is empty.
std::optional<Notification> ParseNotification(const std::string& text);

} // namespace korvanth::assistant
