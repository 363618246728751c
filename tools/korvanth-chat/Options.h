#pragma once
// Command line of korvanth-chat. The password is never taken from the
// command line (other users can read it there): it comes from the
// environment variable KORVANTH_PASSWORD or from the first line of a file.

#include <string>

namespace korvanth::chat_tool {

struct Options {
    std::string server;
    std::string user;
    std::string password;
    double timeout = 2.5;
    int reconnectInterval = 30;
    std::string avatarSetting = "nothing";
    std::string sceneSetting = "nothing";
    // Folder holding "avatars" and "scenes"; "" for none.
    std::string contentFolder;
    bool help = false;
};

// Reads the arguments and the password; false with a message in `error`.
// `environmentPassword` is KORVANTH_PASSWORD's value, or null.
bool ParseOptions(int argc, const char* const* argv, const char* environmentPassword, Options& options,
                  std::string& error);

const char* Usage();

} // namespace korvanth::chat_tool
