#pragma once
// The skin pictures of the windows, below "textures/gui/": the main
// window's chrome, the seven tool-window border sets, buttons with their
// highlighted twins ("_HL"), separators, presence and buddy-row pictures,
// sliders, the emoticon pictures and the avatar pictures ("_hl"), and the
// About window's Windows bitmap "BG_About.bmp". Sizes come from the table
// below; the sizes that bind the 3D view are fixed: "BDR_Left.tga" 20 wide,
// "BDR_Right.tga" 21 wide, "BDR_Top.tga" 437 x 30 and "IMG_Sep_Render.tga"
// placed at y 327, which leave the 3D view 396 x 297.

#include <string>
#include <vector>

namespace korvanth::mkcontent {

struct GuiPicture {
    std::string name; // below "textures/gui/"
    int width;
    int height;
};

// Every picture WriteGuiPictures writes (highlight twins and the avatar
// and emoticon pictures included), in writing order.
std::vector<GuiPicture> GuiPictureTable();

// The tool windows' border sets: the prefix below "textures/gui/" and the
// window's size.
struct BorderSet {
    std::string prefix; // e.g. "BDR_CFG_"
    int width;
    int height;
};
const std::vector<BorderSet>& BorderSets();

// Writes every picture below `guiFolder` ("textures/gui"), which must
// exist; false on the first that could not be written.
bool WriteGuiPictures(const std::string& guiFolder);

} // namespace korvanth::mkcontent
