#pragma once
// Process-wide map from image name to the image loaded under it, so that
// asking for an image file that is already loaded gives the loaded image.
// The catalog holds no references; an image takes itself out when it is
// renamed or destroyed.

#include <string>

namespace Tnx {

class Image;

class ImageCatalog {
public:
    // Adds the entry unless the name is catalogued already (then false and
    // the existing entry stays).
    static bool Insert(const std::string& name, Image* image);
    // The image catalogued under name, or null.
    static Image* Find(const std::string& name);
    // Erases the entry of that name, whichever image it refers to.
    static bool Remove(const std::string& name);
    // Erases every entry that still refers to image (whatever its name).
    static void RemoveImage(const Image* image);
    static int GetCount();
};

} // namespace Tnx
