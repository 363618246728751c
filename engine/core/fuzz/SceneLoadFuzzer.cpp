// libFuzzer target: whole scene files (header included), or records read
// with an old layout version picked by the first byte, into the loader.
// The engine classes and the test-only classes are registered, so every kind
// of field, link and check is reachable. Any broken invariant aborts.
//
// With KORVANTH_FUZZ_WRITE_DICT=<file> set, it writes a dictionary of the
// registered type names (with their length prefixes) and exits.

#include "engine/core/tests/SceneInvariants.h"
#include "engine/core/tests/TestClasses.h"

#include "DxRenderer/RendererClasses.h"
#include "engine/core/EngineClasses.h"
#include "engine/core/FactoryRegistry.h"
#include "engine/geometry/GeometryClasses.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void WriteDictionary(const char* path)
{
    std::FILE* file = std::fopen(path, "w");
    if (!file) std::exit(1);
    std::fprintf(file, "top_level=\"\\x09\\x00\\x00\\x00Top Level\"\n");
    std::fprintf(file, "header=\"Tarnuxe Version 1.0\"\n");
    std::fprintf(file, "zero=\"\\x00\\x00\\x00\\x00\"\none=\"\\x01\\x00\\x00\\x00\"\n");
    std::fprintf(file, "all_ones=\"\\xff\\xff\\xff\\xff\"\nint_max=\"\\xff\\xff\\xff\\x7f\"\n");
    std::fprintf(file, "float_one=\"\\x00\\x00\\x80\\x3f\"\n");
    int index = 0;
    for (const std::string& name : Tnx::FactoryRegistry::Instance().GetTypeNames()) {
        std::fprintf(file, "type%d=\"\\x%02x\\x00\\x00\\x00%s\"\n", index++, static_cast<unsigned>(name.size()), name.c_str());
    }
    std::exit(std::fclose(file) == 0 ? 0 : 1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Tnx::RegisterEngineClasses();
    Tnx::RegisterGeometryClasses();
    Tnx::RegisterRendererClasses();
    Tnx::test::RegisterTestClasses();
    if (const char* dict = std::getenv("KORVANTH_FUZZ_WRITE_DICT")) WriteDictionary(dict);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string problem = Tnx::test::CheckFuzzInput(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "scene loader invariant broken: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
