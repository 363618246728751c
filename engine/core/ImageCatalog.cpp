/*
 * Keeps one map from name to image, built on first use inside Entries(). Insertion never
 * overwrites an existing entry, and lookups return null when the name is absent. Removal works
 * either by name or by sweeping out every entry that points at a given image.
 */
#include "engine/core/ImageCatalog.h"

#include <map>

namespace Tnx {

namespace {
std::map<std::string, Image*>& Entries()
{
    static std::map<std::string, Image*> entries;
    return entries;
}
} // namespace

bool ImageCatalog::Insert(const std::string& name, Image* image)
{
    return Entries().emplace(name, image).second;
}

Image* ImageCatalog::Find(const std::string& name)
{
    auto it = Entries().find(name);
    return it == Entries().end() ? nullptr : it->second;
}

bool ImageCatalog::Remove(const std::string& name)
{
    return Entries().erase(name) > 0;
}

void ImageCatalog::RemoveImage(const Image* image)
{
    // A full scan, so one image stored under several names loses all of them.
    std::erase_if(Entries(), [image](const auto& entry) { return entry.second == image; });
}

int ImageCatalog::GetCount()
{
    return static_cast<int>(Entries().size());
}

} // namespace Tnx
