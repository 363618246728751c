#pragma once
// Ad places of a scene and the pictures put on them: the slot file
// "ad_textures.txt" of the scene's folder, the picture as the scene receives
// it, and the narrow interface to the scene that carries the pictures.

#include <optional>
#include <string>
#include <vector>

namespace korvanth::chat {

// One ad place: the scene object's name and the size text the ad service is
// asked for.
struct AdSlot {
    std::string node;
    std::string size;

    bool operator==(const AdSlot&) const = default;
};

// Reads a slot file: one "node,size" per line; lines with fewer than two
// fields are skipped; reading ends at the first line of 255 or more
// characters and at a last line without a line end (neither is used).
// Nothing when the file cannot be opened.
std::optional<std::vector<AdSlot>> ReadAdSlotFile(const std::string& path);

// A loaded ad picture, mirrored vertically (the picture's top row last), as
// rows of RGB bytes; named by the picture's path.
struct AdPicture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;  // width * height * 3 bytes
    std::string name;
};

// Loads a picture with the toolkit's image loader (format from the
// content); nothing when it cannot be read.
std::optional<AdPicture> LoadAdPicture(const std::string& path);

// The scene below the opaque root, as far as the ads need it.
class AdScenePort {
public:
    virtual ~AdScenePort() = default;
    // True when the root holds an object of that exact name that can carry
    // render states.
    virtual bool HasSpatial(const std::string& nodeName) = 0;
    // Makes the picture the object's texture (unit 0, clamp in both
    // directions, linear filter, no mipmaps), replacing and releasing the
    // texture state it had, and updates the object so the change shows from
    // the next frame.
    virtual void ApplyPicture(const std::string& nodeName, AdPicture picture) = 0;
};

} // namespace korvanth::chat
