#include "chat/AdSlots.h"

#include "client/base/StringUtil.h"
#include "platform/paths/Paths.h"

#include <wx/image.h>
#include <wx/log.h>

#include <cstdio>
#include <cstring>

namespace korvanth::chat {

namespace {

// Lines are read into a buffer of this size: at most one less characters
// fit with the terminating zero.
constexpr size_t LineBufferSize = 255;

} // namespace

std::optional<std::vector<AdSlot>> ReadAdSlotFile(const std::string& path)
{
    std::FILE* file = platform::paths::OpenFile(path, "rb");
    if (!file)
        return std::nullopt;
    std::vector<AdSlot> slots;
    std::string line;
    for (;;) {
        const int c = std::fgetc(file);
        if (c == EOF)
            break;  // a last line without a line end is not used
        if (c != '\n') {
            line += static_cast<char>(c);
            if (line.size() >= LineBufferSize)
                break;  // too long: this line and all after it are not used
            continue;
        }
        const auto fields = client::SplitString(line.c_str(), ',');
        if (fields.size() >= 2)
            slots.push_back(AdSlot{fields[0], fields[1]});
        line.clear();
    }
    std::fclose(file);
    return slots;
}

std::optional<AdPicture> LoadAdPicture(const std::string& path)
{
    wxLogNull noLog;
    wxImage image;
    if (!image.LoadFile(wxString::FromUTF8(platform::paths::ToNative(path)), wxBITMAP_TYPE_ANY) ||
        !image.IsOk())
        return std::nullopt;
    image = image.Mirror(false);
    AdPicture picture;
    picture.width = image.GetWidth();
    picture.height = image.GetHeight();
    const size_t bytes = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3;
    picture.rgb.assign(image.GetData(), image.GetData() + bytes);
    picture.name = path;
    return picture;
}

} // namespace korvanth::chat
