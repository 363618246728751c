// Costs of the foundation services that run per frame or per lookup: field
// splitting, profile reads (every settings read goes to the file) and path
// resolution with a case-insensitive fallback.
#include "client/base/StringUtil.h"
#include "platform/paths/Paths.h"
#include "platform/paths/tests/support/TempFolder.h"
#include "platform/win32/PrivateProfile.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using platform::paths::test::TempFolder;

void BM_SplitString(benchmark::State& state)
{
    const std::string line = " 12.5 , -3.25 , 100.0 , walk_point_17 , \\CITY\\CITY.TNX ";
    for (auto _ : state)
        benchmark::DoNotOptimize(korvanth::client::SplitString(line.c_str(), ','));
}
BENCHMARK(BM_SplitString);

void BM_ProfileReadLastKey(benchmark::State& state)
{
    TempFolder folder("korvanth-bench");
    const std::string path = folder.Internal() + "\\korvanth.ini";
    std::string contents = "[Chat]\n";
    for (int i = 0; i < state.range(0); ++i)
        contents += "buddy" + std::to_string(i) + "@chat.example=\\opt\\k\\avatars/\\B\\01_B.TNX\n";
    platform::paths::WriteFileAtomic(path, contents);
    const std::string key = "buddy" + std::to_string(state.range(0) - 1) + "@chat.example";
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::win32::GetPrivateProfileString("Chat", key, "nothing", path));
}
// Running 10 and 1000 entries shows how a read's cost grows with the length of the file.
BENCHMARK(BM_ProfileReadLastKey)->Arg(10)->Arg(1000);

void BM_ToNativeCaseInsensitive(benchmark::State& state)
{
    TempFolder folder("korvanth-bench");
    const std::string base = folder.Internal();
    // Parents first: City goes inside Scenes, so the folders are created in this order before the
    // file is written.
    platform::paths::CreateDirectory(base + "\\Scenes");
    platform::paths::CreateDirectory(base + "\\Scenes\\City");
    platform::paths::WriteFileAtomic(base + "\\Scenes\\City\\City.tnx", "x");
    // The path differs in case from what was created (SCENES, CITY, CITY.TNX) and has a stray
    // forward slash. Each lookup therefore needs the case-insensitive fallback to reach City.tnx.
    const std::string path = base + "\\SCENES/\\CITY\\CITY.TNX";
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::paths::ToNative(path));
}
BENCHMARK(BM_ToNativeCaseInsensitive);

} // namespace
