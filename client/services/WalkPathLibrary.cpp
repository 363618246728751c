/*
 * Loads walk-path files and hands out start points on them per JID. The library pairs each "*.spn"
 * file under the scenes folder with a "*.tnx" file in scan order and parses a spacing line
 * followed by "x:y,x:y" segment lines. For each segment, WalkPath samples points at the spacing,
 * shuffles them and adds them to a free pool. TakeStartPoint moves a randomly chosen free point to
 * the JID's entry and returns that same point on later calls; ReleaseStartPoint puts it back in
 * the pool.
 */
#include "client/services/WalkPathLibrary.h"

#include <cmath>
#include <optional>
#include <utility>

#include "client/base/StringUtil.h"
#include "client/services/DirectoryScanner.h"
#include "client/services/ResourcePaths.h"
#include "platform/crt/Random.h"
#include "platform/paths/Paths.h"

namespace korvanth::client {

namespace {

constexpr float MinSpacing = 0.01f;
// Longest line read; a longer one ends the reading.
constexpr std::size_t MaxLineLength = 255;

// A point "x:y"; nothing with fewer than two fields or a value that is not
// a finite number.
std::optional<Tnx::Vector2> ParsePoint(const std::string& text)
{
    // Fields after the second are ignored, so "3:4:9" gives (3,4).
    const std::vector<std::string> fields = SplitString(text.c_str(), ':');
    if (fields.size() < 2)
        return std::nullopt;
    const float x = static_cast<float>(TextToDouble(fields[0]));
    const float y = static_cast<float>(TextToDouble(fields[1]));
    if (!std::isfinite(x) || !std::isfinite(y))
        return std::nullopt;
    return Tnx::Vector2(x, y);
}

// Number of points a segment of `length` yields at `spacing`.
double SampleCount(float length, float spacing)
{
    // A length of 2.5 at spacing 1 gives 3; a length of 0 gives none.
    return length > 0.0f ? std::ceil(static_cast<double>(length) / spacing) : 0.0;
}

} // namespace

void WalkPath::AddSegment(const Tnx::Vector2& a, const Tnx::Vector2& b, float spacing)
{
    Tnx::Vector2 direction = b - a;
    const float length = direction.Length();
    // For a zero-length segment the loop below never runs, so the unitized direction is never
    // used.
    direction.Unitize(1e-6f);
    m_segmentEnds.push_back(a);
    m_segmentEnds.push_back(b);

    std::vector<Tnx::Vector2> samples;
    float distance = 0.0f;
    // The distance is tested before it grows, so the last sample can pass b: a length of 2.5 at
    // spacing 1 samples 1, 2 and 3. Point a itself is never sampled.
    for (int k = 1; distance < length; ++k) {
        distance = static_cast<float>(k) * spacing;
        samples.push_back(a + direction * distance);
    }
    // Appended in an order drawn from the engine's generator.
    for (std::size_t i = samples.size(); i > 1; --i)
        std::swap(samples[i - 1], samples[static_cast<std::size_t>(platform::crt::Rand()) % i]);
    m_free.insert(m_free.end(), samples.begin(), samples.end());
}

const Tnx::Vector2* WalkPath::TakeStartPoint(const std::string& jid)
{
    // A JID that already holds a point gets the same one back, and no free point is used.
    auto held = m_assigned.find(jid);
    if (held != m_assigned.end())
        return &held->second;
    if (m_free.empty())
        return nullptr;
    // Because the pick is random, the free pool's order does not matter, and erasing from the
    // middle is fine.
    const std::size_t pick = static_cast<std::size_t>(platform::crt::Rand()) % m_free.size();
    const Tnx::Vector2 point = m_free[pick];
    m_free.erase(m_free.begin() + static_cast<std::ptrdiff_t>(pick));
    return &m_assigned.emplace(jid, point).first->second;
}

void WalkPath::ReleaseStartPoint(const std::string& jid)
{
    auto held = m_assigned.find(jid);
    if (held == m_assigned.end())
        return;
    // The released point goes to the end of the free pool and can be drawn again by any JID.
    m_free.push_back(held->second);
    m_assigned.erase(held);
}

WalkPathLibrary& WalkPathLibrary::Instance()
{
    // Built on first use from the scenes folder; later calls return the same library.
    static WalkPathLibrary library(ResourcePaths::Instance().GetScenesFolder());
    return library;
}

WalkPathLibrary::WalkPathLibrary(const std::string& scenesFolder)
{
    DirectoryScanner walkFiles(scenesFolder, "*.spn", SCAN_RECURSIVE | SCAN_FILES_ONLY);
    DirectoryScanner sceneFiles(scenesFolder, "*.tnx", SCAN_RECURSIVE | SCAN_FILES_ONLY);
    // The nth walk-path file is paired with the nth scene file from the second scanner, and the
    // scene path becomes the key in m_paths.
    while (const char* spn = walkFiles.Next()) {
        const std::string spnPath = spn;
        const char* scene = sceneFiles.Next();
        if (!scene)
            break; // no scene left for this or any later walk-path file
        // A file that fails to load is skipped, and the next pair is still tried.
        LoadWalkPath(spnPath, scene);
    }
}

bool WalkPathLibrary::LoadWalkPath(const std::string& spnPath, const std::string& scenePath)
{
    const std::optional<std::string> contents = platform::paths::ReadFile(spnPath);
    if (!contents)
        return false;

    WalkPath* path = nullptr;
    float spacing = 0.0f;
    std::size_t points = 0;
    std::size_t start = 0;
    while (start < contents->size()) {
        std::size_t end = contents->find('\n', start);
        if (end == std::string::npos)
            end = contents->size();
        std::string line = contents->substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back(); // a line end written as CR LF
        // Lines read before an overlong line stay loaded, including an already created path.
        if (line.size() > MaxLineLength)
            return false; // an overlong line ends the reading

        // The first line is "name=spacing", for example "spacing=0.5"; its name field is not
        // checked.
        if (!path) {
            const std::vector<std::string> fields = SplitString(line.c_str(), '=');
            if (fields.size() < 2)
                return false;
            spacing = static_cast<float>(TextToDouble(fields[1]));
            // The negated comparison also refuses NaN.
            if (!(spacing >= MinSpacing) || !std::isfinite(spacing))
                return false;
            // A second file for the same scene replaces the earlier path.
            auto& slot = m_paths[scenePath];
            slot = std::make_unique<WalkPath>();
            path = slot.get();
            continue;
        }

        const std::vector<std::string> fields = SplitString(line.c_str(), ',');
        // Lines without two comma fields, or with bad points, are skipped rather than ending the
        // reading.
        if (fields.size() < 2)
            continue;
        const std::optional<Tnx::Vector2> a = ParsePoint(fields[0]);
        const std::optional<Tnx::Vector2> b = ParsePoint(fields[1]);
        if (!a || !b)
            continue;
        // Rounding may add one point to the estimate.
        const double count = SampleCount((*b - *a).Length(), spacing) + 1.0;
        // A segment is skipped when its estimate would pass the remaining budget: with 100 points
        // left, a length of 50 at 0.5 estimates 101 and is skipped, while a shorter later segment
        // can still fit. Because each accepted segment adds no more than its estimate, `points`
        // stays within MaxPointsPerFile and the subtraction cannot wrap.
        if (!(count <= static_cast<double>(MaxPointsPerFile - points)))
            continue;
        // The actual growth of the free pool is counted, not the estimate.
        const std::size_t before = path->GetFreeCount();
        path->AddSegment(*a, *b, spacing);
        points += path->GetFreeCount() - before;
    }
    // A file with a valid spacing line but no usable segments still counts as loaded, with an
    // empty pool.
    return path != nullptr;
}

const Tnx::Vector2* WalkPathLibrary::AssignStartPoint(const std::string& scenePath, const std::string& jid)
{
    auto found = m_paths.find(scenePath);
    // An unknown scene, or one whose file failed before its spacing line, gives no point.
    if (found == m_paths.end() || !found->second)
        return nullptr;
    return found->second->TakeStartPoint(jid);
}

void WalkPathLibrary::ReleaseStartPoint(const std::string& jid)
{
    // The JID's point is returned on every scene, so the caller does not need to name the scene.
    for (auto& [scene, path] : m_paths) {
        if (path)
            path->ReleaseStartPoint(jid);
    }
}

const WalkPath* WalkPathLibrary::Find(const std::string& scenePath) const
{
    auto found = m_paths.find(scenePath);
    // Null for a scene without a walk-path file.
    return found == m_paths.end() ? nullptr : found->second.get();
}

} // namespace korvanth::client
