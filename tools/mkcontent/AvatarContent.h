#pragma once
// The generated avatars: one folder per avatar below "avatars/" holding the
// avatar file "01_<NAME>.TNX" (a node about 80 units tall facing -y, with
// the deformable face parts "morph_mouth" and "morph_brow"; every part has a
// material and no vertex colours, and takes its colour from the picture
// "<name>skin.tnf" beside it), one emotion file "<NAME>_<EMOTION>.TNX" per
// emoticon (a node holding the two face parts in their changed shape) and
// "desc.txt" (the avatar's description); plus the shadow's fall-off picture
// "shadow_alpha.tnf".

#include "tools/mkcontent/Canvas.h"

#include <string>
#include <vector>

namespace korvanth::mkcontent {

struct AvatarInfo {
    std::string name; // folder and file name part, no '_'
    std::string description; // the first line of desc.txt
    Rgba skin;
    Rgba shirt;
    Rgba trousers;
    Rgba hair;
    float build; // width factor of the body
};

// The avatars, in the order the avatar chooser shows them.
const std::vector<AvatarInfo>& Avatars();
// The fifteen emotion names of the emoticon panel, in its order.
const std::vector<std::string>& EmotionNames();

// How an emotion bends a face: the mouth's curve (corners up > 0) and
// opening, the brows' raise and their tilt (inner ends up > 0).
struct FaceShape {
    float curve;
    float open;
    float raise;
    float tilt;
};
FaceShape FaceShapeOf(const std::string& emotion);

// Writes every avatar and "shadow_alpha.tnf" below `avatarsFolder`.
bool WriteAvatars(const std::string& avatarsFolder);

// The avatar's picture for the chooser (32 x 32); a neutral figure for
// null.
Canvas AvatarPicture(const AvatarInfo* avatar, bool highlighted);

} // namespace korvanth::mkcontent
