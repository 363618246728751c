// scenetool: developer tool for scene files.
//
//   scenetool text IN OUT [TABSIZE]   the text dump of IN (tab size 4 unless given)
//   scenetool resave IN OUT           IN loaded and saved again
//   scenetool check IN                IN loaded and checked; prints the number
//                                     of top-level objects
//
// Any failure prints one line naming the file and the reason on stderr and
// exits with status 1. Every class registered with the engine is loadable.
// Named images are looked up beside the input (and written beside the
// output when missing there).

#include "DxRenderer/RendererClasses.h"
#include "engine/core/EngineClasses.h"
#include "engine/core/SceneStream.h"
#include "engine/geometry/GeometryClasses.h"
#include "platform/paths/Paths.h"
#include "platform/paths/ScopedWorkingFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "scenetool: usage: scenetool text IN OUT [TABSIZE] | scenetool resave IN OUT | scenetool check IN\n");
    return 1;
}

int Fail(const std::string& file, const std::string& reason)
{
    std::fprintf(stderr, "scenetool: %s: %s\n", file.c_str(), reason.c_str());
    return 1;
}

bool ParseTabSize(const char* text, int& tabSize)
{
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 0 || value > 1000) return false;
    tabSize = static_cast<int>(value);
    return true;
}

// Image names inside scene files are relative to the scene's own folder: as
// in the client, the working folder is the scene's folder while it is read,
// and the output's folder while it is written (named images missing there
// are written beside it).
using platform::paths::Absolute;
using platform::paths::ScopedWorkingFolder;

} // namespace

int main(int argc, char** argv)
{
    Tnx::RegisterEngineClasses();
    Tnx::RegisterGeometryClasses();
    Tnx::RegisterRendererClasses();
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    const std::string in = argv[2];

    int tabSize = 4;
    if (command == "text") {
        if (argc != 4 && argc != 5) return Usage();
        if (argc == 5 && !ParseTabSize(argv[4], tabSize)) {
            return Fail(argv[4], "the tab size is not a whole number from 0 to 1000");
        }
    } else if (command == "resave") {
        if (argc != 4) return Usage();
    } else if (command == "check") {
        if (argc != 3) return Usage();
    } else {
        return Usage();
    }

    Tnx::SceneStream stream;
    const std::string inPath = Absolute(platform::paths::ToInternal(in));
    bool loaded = false;
    {
        ScopedWorkingFolder folder(inPath);
        loaded = stream.LoadFile(inPath);
    }
    if (!loaded) return Fail(in, stream.GetLastError());

    if (command == "check") {
        std::printf("%d\n", stream.GetObjectCount());
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    const std::string out = argv[3];
    const std::string outPath = Absolute(platform::paths::ToInternal(out));
    bool saved = false;
    {
        ScopedWorkingFolder folder(outPath);
        saved = command == "text" ? stream.SaveText(outPath, tabSize) : stream.SaveFile(outPath);
    }
    if (!saved) return Fail(out, stream.GetLastError());
    return 0;
}
