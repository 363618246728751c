// Korvanth, the 3D chat client.
//
// Environment settings (for developers, tests and the local demo):
//   KORVANTH_PASSWORD_FILE  a file whose first line is the chat password for
//                           this run; it must be readable by its owner only.
//                           The password is kept in memory for the run and
//                           never reaches the desktop's secret store, the
//                           settings file or the log.
//   KORVANTH_EXIT_AFTER_FRAMES=N  close the client in order after N frames;
//                           the log then also tells the time from the start
//                           of the program to the first frame.
//   KORVANTH_DEVICE         the 3D device's back end ("gl" or "record").

#include "DxRenderer/RendererClasses.h"
#include "client/ClientApp.h"
#include "client/base/ProgramEnvironment.h"
#include "engine/core/EngineClasses.h"
#include "engine/geometry/GeometryClasses.h"
#include "platform/win32/CredentialStore.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/stat.h>

#include <wx/app.h>

wxIMPLEMENT_APP_NO_MAIN(korvanth::client::ClientApp);

namespace {

// The password of KORVANTH_PASSWORD_FILE into a memory-only credential
// store; false (with a message) when the file is missing, unreadable or
// open to other users.
bool TakePasswordFile()
{
    const char* path = std::getenv("KORVANTH_PASSWORD_FILE");
    if (path == nullptr)
        return true;
    const std::string file = path;
    ::unsetenv("KORVANTH_PASSWORD_FILE"); // nothing the client starts inherits it

    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fprintf(stderr, "Korvanth: the password file %s cannot be read\n", file.c_str());
        return false;
    }
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        std::fprintf(stderr,
                     "Korvanth: the password file %s is open to other users; allow only its owner "
                     "(chmod 600)\n",
                     file.c_str());
        return false;
    }
    std::ifstream in(file);
    std::string password;
    if (!in || !std::getline(in, password)) {
        std::fprintf(stderr, "Korvanth: the password file %s cannot be read\n", file.c_str());
        return false;
    }
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    auto store = platform::win32::MakeMemoryCredentialStore();
    store->Store("zizuzad", password);
    password.assign(password.size(), '\0');
    platform::win32::SetCredentialStore(std::move(store));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // The GL canvas of Debian's toolkit build works on X11 only (the
    // programs the client starts get the user's choice).
    korvanth::client::SetForThisProgram("GDK_BACKEND", "x11");
    Tnx::RegisterEngineClasses();
    Tnx::RegisterGeometryClasses();
    Tnx::RegisterRendererClasses();
    if (!TakePasswordFile())
        return 1;
    korvanth::client::SendToolkitAssertionsToDebugOutput();
    return wxEntry(argc, argv);
}
