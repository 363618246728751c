/*
 * Tests WalkPathLibrary. Walk-path text is written to files, loaded, and the sampled free points
 * and segment ends are inspected. Load() gives each call a new numbered .spn file under the work
 * folder and registers it as scene "S" in a fresh library. The tests cover sampling along
 * segments, which lines the parser accepts, independence from the desktop locale, handing out and
 * releasing start points per buddy, and a library built by scanning a scenes folder. Tests that
 * pick points seed platform::crt first, so the picks repeat from run to run.
 */
#include "client/services/WalkPathLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "client/services/tests/support/ServicesTestSupport.h"
#include "platform/crt/Random.h"
#include "platform/paths/Paths.h"

namespace korvanth::client::test {

using Tnx::Vector2;
namespace fs = std::filesystem;

namespace {

using Points = std::vector<std::pair<float, float>>;

// The sort puts free points in a fixed order, so comparisons do not depend on how the library
// orders them.
Points Sorted(const std::vector<Vector2>& points)
{
    Points out;
    for (const Vector2& p : points)
        out.emplace_back(p.x, p.y);
    std::sort(out.begin(), out.end());
    return out;
}

// Loads `text` as the walk-path file of scene "S" into a fresh library.
struct Loaded {
    WalkPathLibrary library;
    // This holds the value LoadWalkPath returned. A path can be registered even when this is
    // false.
    bool complete = false;
    // It is null when no walk path was registered for "S".
    const WalkPath* path = nullptr;
};

std::unique_ptr<Loaded> Load(const std::string& text)
{
    // The counter makes each file name unique within the process, so every loaded text stays on
    // disk as its own file.
    static int serial = 0;
    const fs::path file = WorkFolder() / "walk" / ("path" + std::to_string(++serial) + ".spn");
    WriteAll(file, text);
    auto loaded = std::make_unique<Loaded>();
    // The path is converted to the program's internal form before it is handed to the library.
    loaded->complete = loaded->library.LoadWalkPath(platform::paths::ToInternal(file.string()), "S");
    loaded->path = loaded->library.Find("S");
    return loaded;
}

} // namespace

TEST(WalkPaths, SamplesEverySpacingUpToTheFirstPastTheEnd)
{
    platform::crt::Srand(7);
    struct Case {
        const char* text;
        Points points;  // as a set
    } cases[] = {
        {"walk=2.5\n0:0,10:0\n", {{2.5f, 0}, {5, 0}, {7.5f, 0}, {10, 0}}},
        {"walk=3\n0:0,10:0\n", {{3, 0}, {6, 0}, {9, 0}, {12, 0}}},
        {"walk=1\n5:5,5:5\n", {}},
        {"walk=5\n0:0,0:-4\n0:0,1:0\n", {{0, -5}, {1 * 5.0f, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto loaded = Load(c.text);
        ASSERT_NE(loaded->path, nullptr);
        EXPECT_TRUE(loaded->complete);
        EXPECT_EQ(Sorted(loaded->path->GetFreePoints()), c.points);
    }

    // Along a slanted segment (0,0)-(3,4) of length 5: at 2, 4 and 6.
    auto slanted = Load("walk=2\n0:0,3:4\n");
    ASSERT_NE(slanted->path, nullptr);
    // The unit direction is (0.6, 0.8). Distances 2, 4 and 6 give (1.2,1.6), (2.4,3.2) and
    // (3.6,4.8).
    const Points expected{{1.2f, 1.6f}, {2.4f, 3.2f}, {3.6f, 4.8f}};
    const Points got = Sorted(slanted->path->GetFreePoints());
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, expected[i].first, 1e-5);
        EXPECT_NEAR(got[i].second, expected[i].second, 1e-5);
    }

    auto first = Load("walk=2.5\n0:0,10:0\n");
    // The segment ends are the two points as written in the file, in file order.
    EXPECT_EQ(first->path->GetSegmentEnds(), (std::vector<Vector2>{{0, 0}, {10, 0}}));
}

TEST(WalkPaths, ParsesOnlyWhatTheFormatAllows)
{
    const std::string longLine(300, '1');
    struct Case {
        const char* what;
        std::string text;
        bool hasPath;
        std::size_t points;
    } cases[] = {
        {"spacing below 0.01", "walk=0.005\n0:0,10:0\n", false, 0},
        {"spacing 0.01", "walk=0.01\n0:0,0.035:0\n", true, 4},
        {"no '='", "walk 2.5\n0:0,10:0\n", false, 0},
        {"no name", "=2.5\n0:0,10:0\n", false, 0},
        {"spacing not a number", "walk=abc\n0:0,10:0\n", false, 0},
        {"spacing nan", "walk=nan\n0:0,10:0\n", false, 0},
        {"empty file", "", false, 0},
        {"only the first line", "walk=1", true, 0},
        {"text after a second '='", "walk=2.5=9\n0:0,10:0\n", true, 4},
        {"CR LF line ends", "walk=2.5\r\n0:0,10:0\r\n0:0,0:5\r\n", true, 6},
        {"blanks around numbers", "walk = 2.5 \n 0 : 0 , 10 : 0 \n", true, 4},
        {"one field", "walk=2.5\n,3:4\n0:0,10:0\n", true, 4},
        {"a point with one field", "walk=2.5\n0:0,10\n0,10:0\n0:0,10:0\n", true, 4},
        {"fields after the second ','", "walk=2.5\n0:0,10:0,99:99\n", true, 4},
        {"trailing text in numbers", "walk=2.5xyz\n0:0,10abc:0\n", true, 4},
        {"non-finite coordinates", "walk=1\n0:0,inf:0\nnan:0,1:0\n0:0,1:0\n", true, 1},
        {"huge coordinates", "walk=0.01\n0:0,1e30:0\n-1e38:0,1e38:0\n0:0,1:0\n", true, 100},
        {"a line over 255 characters ends the reading", "walk=2.5\n0:0,10:0\n" + longLine + "\n0:0,0:5\n", true, 4},
        {"a line of 255 characters is read", "walk=2.5\n0:0," + std::string(247, '0') + "10:0\n0:0,0:5\n", true, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto loaded = Load(c.text);
        ASSERT_EQ(loaded->path != nullptr, c.hasPath);
        if (loaded->path) {
            EXPECT_EQ(loaded->path->GetFreeCount(), c.points);
        }
    }
}

TEST(WalkPaths, NumbersIgnoreTheDesktopLocale)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The string setlocale returns may be overwritten by the next setlocale call, so it is copied
    // before the locale changes.
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no decimal-comma locale installed";
    auto loaded = Load("walk=2.5\n0:0,7.5:0\n");
    // The locale is restored before any ASSERT, so an early return cannot leave the decimal-comma
    // locale in place for other tests.
    std::setlocale(LC_ALL, saved.c_str());
    ASSERT_NE(loaded->path, nullptr);
    EXPECT_EQ(Sorted(loaded->path->GetFreePoints()), (Points{{2.5f, 0}, {5, 0}, {7.5f, 0}}));
}

TEST(WalkPaths, StartPointsAreTakenOncePerBuddyAndReleasedToTheEnd)
{
    platform::crt::Srand(12345);
    auto loaded = Load("walk=1\n0:0,3:0\n");
    WalkPathLibrary& library = loaded->library;
    const Points all{{1, 0}, {2, 0}, {3, 0}};

    const Vector2* ann = library.AssignStartPoint("S", "ann");
    ASSERT_NE(ann, nullptr);
    // A second request by the same buddy returns the same point and takes no further point.
    EXPECT_EQ(library.AssignStartPoint("S", "ann"), ann) << "asking twice gives the same point";
    EXPECT_EQ(loaded->path->GetFreeCount(), 2u);
    const Vector2 annPoint = *ann;

    const Vector2* ben = library.AssignStartPoint("S", "ben");
    const Vector2* cat = library.AssignStartPoint("S", "cat");
    ASSERT_TRUE(ben && cat);
    EXPECT_EQ(Sorted({annPoint, *ben, *cat}), all);
    EXPECT_EQ(library.AssignStartPoint("S", "dan"), nullptr) << "no free point left";
    EXPECT_EQ(library.AssignStartPoint("elsewhere", "dan"), nullptr) << "a scene without a walk path";

    // Releasing a buddy that holds nothing changes nothing.
    library.ReleaseStartPoint("nobody");
    EXPECT_EQ(loaded->path->GetFreeCount(), 0u);
    library.ReleaseStartPoint("ann");
    ASSERT_EQ(loaded->path->GetFreeCount(), 1u);
    // A released point goes back at the end of the free list.
    EXPECT_EQ(loaded->path->GetFreePoints().back(), annPoint);

    // Reloads the first file Load wrote in this process, this time as scene "T".
    library.LoadWalkPath(platform::paths::ToInternal((WorkFolder() / "walk" / "path1.spn").string()), "T");
    ASSERT_NE(library.AssignStartPoint("T", "ben"), nullptr) << "one point in each scene";
    const std::size_t freeInT = library.Find("T")->GetFreeCount();
    // One release frees ben's points in every scene: "T" gains one, and "S" goes from 1 to 2.
    library.ReleaseStartPoint("ben");
    EXPECT_EQ(library.Find("T")->GetFreeCount(), freeInT + 1);
    EXPECT_EQ(loaded->path->GetFreeCount(), 2u);

    // The same seed hands out the same points.
    platform::crt::Srand(99);
    auto one = Load("walk=1\n0:0,20:0\n");
    const Vector2 pickOne = *one->library.AssignStartPoint("S", "x");
    platform::crt::Srand(99);
    auto two = Load("walk=1\n0:0,20:0\n");
    EXPECT_EQ(*two->library.AssignStartPoint("S", "x"), pickOne);
    // Besides the pick, the points left over come in the same order for the same seed.
    EXPECT_EQ(one->path->GetFreePoints(), two->path->GetFreePoints());
}

TEST(WalkPaths, LibraryPairsWalkFilesWithScenesInScanOrder)
{
    const fs::path scenes = WorkFolder() / "library" / "Scenes";
    fs::remove_all(scenes.parent_path());
    WriteAll(scenes / "beach" / "Beach.tnx", "x");
    WriteAll(scenes / "beach" / "beach.SPN", "beach=1\n0:0,2:0\n");
    WriteAll(scenes / "City" / "city.TNX", "x");
    WriteAll(scenes / "City" / "City.spn", "city=1\n0:0,0:3\n");
    WriteAll(scenes / "zoo" / "zoo.tnx", "x"); // no walk path

    // The folder is given with a lower-case "scenes" and mixed separators, and lookups below use
    // upper-case names. All of them still resolve to the mixed-case folders on disk.
    const std::string folder = platform::paths::ToInternal(scenes.parent_path().string()) + "\\scenes/";
    WalkPathLibrary library(folder);
    // "zoo" has a scene but no .spn file, so only beach and City are counted.
    EXPECT_EQ(library.GetSceneCount(), 2u);
    const WalkPath* beach = library.Find(folder + "\\BEACH\\BEACH.TNX");
    const WalkPath* city = library.Find(folder + "\\CITY\\CITY.TNX");
    ASSERT_TRUE(beach && city);
    EXPECT_EQ(Sorted(beach->GetFreePoints()), (Points{{1, 0}, {2, 0}}));
    EXPECT_EQ(Sorted(city->GetFreePoints()), (Points{{0, 1}, {0, 2}, {0, 3}}));
    EXPECT_EQ(library.AssignStartPoint(folder + "\\ZOO\\ZOO.TNX", "ann"), nullptr);

    // More walk-path files than scenes: the extra one has no scene.
    WriteAll(scenes / "zz" / "extra.spn", "extra=1\n0:0,1:0\n");
    fs::remove(scenes / "zoo" / "zoo.tnx");
    // With zoo.tnx gone there are two scenes but three walk-path files, and the count stays at
    // two.
    EXPECT_EQ(WalkPathLibrary(folder).GetSceneCount(), 2u);
}

} // namespace korvanth::client::test
