#pragma once
// The generated scenes. Each lives in a folder of its own below "scenes/"
// with exactly one scene file, one walk-path file, its pictures and its
// ad-slot list:
//   plaza/    "PLAZA.TNX": an open square between tall walls (about
//             2000 x 2000), a pillar, a fountain bowl (a Bezier mesh), a
//             glass pane "window1" (RGBA picture), a hedge "polySurface1"
//             carrying a blending state, two ad boards and two lamp posts
//             with spot lights. The default scene: it sorts first.
//   skycity/  "SKYCITY.TNX": a block of buildings around a crossroads, its
//             own colours, walk path and ad boards. Its path holds "CITY".

#include <string>
#include <vector>

namespace korvanth::mkcontent {

struct SceneInfo {
    std::string folder; // below "scenes/"
    std::string file; // the scene file's name
    std::string walkPath; // the walk-path file's name
    std::vector<std::string> adNodes;
};

// The scenes written by WriteScenes, the default first.
const std::vector<SceneInfo>& Scenes();

// Writes every scene below `scenesFolder` (which must exist); false on the
// first file that could not be written.
bool WriteScenes(const std::string& scenesFolder);

} // namespace korvanth::mkcontent
