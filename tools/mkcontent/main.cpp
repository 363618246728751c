// mkcontent OUTDIR: writes the client's content (scenes, avatars, skin
// pictures, sounds) into the program folder OUTDIR, replacing the content
// folders there and nothing else. The same bytes every run.

#include "engine/core/EngineClasses.h"
#include "engine/geometry/GeometryClasses.h"
#include "tools/mkcontent/ContentWriter.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkcontent OUTDIR\n");
        return 2;
    }
    Tnx::RegisterEngineClasses();
    Tnx::RegisterGeometryClasses();
    std::string error;
    if (!korvanth::mkcontent::InstallContent(argv[1], error)) {
        std::fprintf(stderr, "mkcontent: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
