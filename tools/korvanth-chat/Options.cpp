/*
 * Turns the command line into Options. Each option except --help takes the next argument as its
 * value, and numbers are checked before they are stored. The password is taken only from the first
 * line of a file or from the environment, and only after every argument has parsed. --help stops
 * parsing at once, so nothing after it is checked and no password is needed.
 */
#include "tools/korvanth-chat/Options.h"

#include "client/base/Settings.h"
#include "platform/paths/Paths.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace korvanth::chat_tool {

const char* Usage()
{
    return "usage: korvanth-chat --user NAME [--server HOST] [--password-file FILE]\n"
           "                     [--timeout SECONDS] [--reconnect SECONDS] [--avatar SETTING] [--scene SETTING]\n"
           "                     [--content FOLDER]\n"
           "The password comes from KORVANTH_PASSWORD or from the first line of --password-file.\n"
           "Lines on standard input: \"msg JID TEXT\", \"presence online|away\", \"add JID NAME\",\n"
           "\"raw STANZA\" (sent as it stands), \"quit\".\n";
}

namespace {

// Accepts only text that strtod consumes to its end. So "2.5" passes, while "2.5s" and "" fail.
bool ParseNumber(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // "nan" and "inf" are numbers to strtod but no time-out or interval.
    return !text.empty() && end != nullptr && *end == '\0' && std::isfinite(value);
}

} // namespace

bool ParseOptions(int argc, const char* const* argv, const char* environmentPassword, Options& options,
                  std::string& error)
{
    // The default is set first so that a later --server replaces it.
    options.server = client::Settings::DefaultJabberServer();
    std::string passwordFile;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--help" || name == "-h") {
            options.help = true;
            return true;
        }
        // rfind at position 0 is a prefix test. The option is refused whether its value is joined
        // with "=" or given as the next argument.
        if (name == "--password" || name.rfind("--password=", 0) == 0) {
            error = "the password is not taken on the command line; set KORVANTH_PASSWORD or use --password-file";
            return false;
        }
        // Every option that gets here needs a value. An unknown flag or a valued option given last
        // is reported here.
        if (i + 1 >= argc) {
            error = "unknown option or missing value: " + name;
            return false;
        }
        // The next argument is taken as the value even if it starts with "--". For example,
        // "--user --server" makes the user "--server".
        const std::string value = argv[++i];
        double number = 0;
        if (name == "--server") {
            options.server = value;
        } else if (name == "--user") {
            options.user = value;
        } else if (name == "--password-file") {
            passwordFile = value;
        } else if (name == "--timeout" && ParseNumber(value, number) && number > 0) {
            options.timeout = number;
        } else if (name == "--reconnect" && ParseNumber(value, number)) {
            // The connection clamps it to 1..30 seconds.
            options.reconnectInterval = number < 1 ? 1 : (number > 30 ? 30 : static_cast<int>(number));
        } else if (name == "--avatar") {
            options.avatarSetting = value;
        } else if (name == "--content") {
            options.contentFolder = value;
        } else if (name == "--scene") {
            options.sceneSetting = value;
        } else {
            error = "unknown option or bad value: " + name + " " + value;
            return false;
        }
    }
    if (options.user.empty()) {
        error = "--user is required";
        return false;
    }
    // The file is read only after all arguments are accepted, so argument errors are reported
    // before file errors.
    if (!passwordFile.empty()) {
        const auto contents = platform::paths::ReadFile(platform::paths::ToInternal(passwordFile));
        if (!contents) {
            error = "cannot read the password file " + passwordFile;
            return false;
        }
        // Keeps the text up to the first CR or LF. "secret\r\nmore" gives "secret", and a file
        // with no line break is taken whole.
        options.password = contents->substr(0, contents->find_first_of("\r\n"));
    } else if (environmentPassword != nullptr && *environmentPassword != '\0') {
        options.password = environmentPassword;
    } else {
        error = "no password: set KORVANTH_PASSWORD or use --password-file FILE";
        return false;
    }
    return true;
}

} // namespace korvanth::chat_tool
