#pragma once
// Start points for buddies standing in a scene. Each scene may come with a
// walk-path file ("*.spn"): a first line "name=spacing" and then one ground
// segment "x1:y1,x2:y2" per line. Points are sampled along the segments every
// `spacing` units and handed out one per buddy, so figures do not stand on
// top of each other.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Vector2.h"

namespace korvanth::client {

class WalkPath {
public:
    WalkPath() = default;
    WalkPath(const WalkPath&) = default;
    WalkPath& operator=(const WalkPath&) = default;
    virtual ~WalkPath() = default;

    // Appends the points at spacing, 2 * spacing, ... along the segment from
    // `a` to `b`, the last being the first to reach or pass `b`, in random
    // order; a segment of length 0 gives none.
    void AddSegment(const Tnx::Vector2& a, const Tnx::Vector2& b, float spacing);

    // The point of `jid`: the one it holds, else a free one taken at random;
    // null when none is free. Valid until the JID's point is released.
    const Tnx::Vector2* TakeStartPoint(const std::string& jid);
    // Puts the point of `jid`, if any, back at the end of the free points.
    void ReleaseStartPoint(const std::string& jid);

    const std::vector<Tnx::Vector2>& GetFreePoints() const { return m_free; }
    std::size_t GetFreeCount() const { return m_free.size(); }
    // Both ends of every segment in file order: start, end, start, end, ...
    const std::vector<Tnx::Vector2>& GetSegmentEnds() const { return m_segmentEnds; }

private:
    std::vector<Tnx::Vector2> m_free;
    std::map<std::string, Tnx::Vector2> m_assigned;
    std::vector<Tnx::Vector2> m_segmentEnds;
};

class WalkPathLibrary {
public:
    // Most points one walk-path file may yield; a segment that would pass it
    // (a hand-edited file with huge coordinates) is skipped.
    static constexpr std::size_t MaxPointsPerFile = 65536;

    // The library of the program's scenes folder, built on first use.
    static WalkPathLibrary& Instance();

    // Pairs the i-th "*.spn" under `scenesFolder` with the i-th "*.tnx" (both
    // in scan order) and loads each pair.
    explicit WalkPathLibrary(const std::string& scenesFolder);
    // An empty library.
    WalkPathLibrary() = default;

    // Reads one walk-path file for the scene `scenePath`; true when the file
    // was read to its end. A valid first line replaces the scene's path.
    bool LoadWalkPath(const std::string& spnPath, const std::string& scenePath);

    // A start point of the scene for `jid`; null when the scene has no walk
    // path or no free point.
    const Tnx::Vector2* AssignStartPoint(const std::string& scenePath, const std::string& jid);
    // Frees the points `jid` holds in every scene.
    void ReleaseStartPoint(const std::string& jid);

    // The walk path of a scene (keyed by its path as the scanner gives it).
    const WalkPath* Find(const std::string& scenePath) const;
    std::size_t GetSceneCount() const { return m_paths.size(); }

private:
    std::map<std::string, std::unique_ptr<WalkPath>> m_paths;
};

} // namespace korvanth::client
