#include "engine/core/Image.h"

#include "engine/core/ImageCatalog.h"
#include "engine/core/SceneStream.h"
#include "platform/paths/Paths.h"

#include <cctype>
#include <climits>
#include <cstring>

namespace Tnx {

TNX_IMPLEMENT_TYPE(Image, Object)

namespace {

const char* const TYPE_TEXTS[] = {"RGBA4444", "RGB888", "RGBA5551", "RGBA8888"};

const char* const LOAD_FAILED_EXPLANATION =
    "Image loading failed.  A likely problem "
    "is that the image name is only a\n"
    "partial pathname and the application has "
    "changed the working directory.\n"
    "Failed loads:\n\n";

// Matches the header format the way a formatted scan does: a blank in the
// format matches any run of white space (also none), %d skips white space
// and reads an optionally signed decimal, other characters match exactly.
// Unlike a scan, the final '#' is required and a number that does not fit
// an int fails. Returns the offset of the first pixel byte, or 0.
std::size_t ParseHeader(const std::string& data, int values[3])
{
    const char* format = Image::FILE_HEADER;
    const std::size_t limit = data.size();
    std::size_t at = 0;
    int converted = 0;
    auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    for (const char* f = format; *f; ++f) {
        if (isSpace(*f)) {
            while (at < limit && isSpace(data[at])) ++at;
        } else if (f[0] == '%' && f[1] == 'd') {
            ++f;
            while (at < limit && isSpace(data[at])) ++at;
            bool negative = false;
            if (at < limit && (data[at] == '+' || data[at] == '-')) negative = data[at++] == '-';
            const std::size_t digits = at;
            long long value = 0;
            while (at < limit && data[at] >= '0' && data[at] <= '9') {
                value = value * 10 + (data[at++] - '0');
                if (value > static_cast<long long>(INT_MAX) + 1) return 0;
            }
            if (at == digits) return 0;
            if (negative) value = -value;
            if (value < INT_MIN || value > INT_MAX) return 0;
            values[converted++] = static_cast<int>(value);
        } else {
            if (at >= limit || data[at] != *f) return 0;
            ++at;
        }
    }
    return converted == 3 ? at : 0;
}

std::string FormatFileHeader(int type, int width, int height)
{
    return FormatText(Image::FILE_HEADER, type, width, height);
}

} // namespace

const fields::NameTable Image::TYPE_NAMES(TYPE_TEXTS);

Image::Image() = default;

Image::Image(int type, int width, int height, std::unique_ptr<std::uint8_t[]> pixels, const char* name)
    : m_type(type), m_width(width), m_height(height),
      m_quantity(static_cast<std::int32_t>(static_cast<std::int64_t>(width) * height)), m_pixels(std::move(pixels))
{
    const std::string fallback = FormatText("image%u.tnf", GetID());
    SetName(name ? name : fallback.c_str());
}

Image::~Image()
{
    SetName(nullptr);
    // An image renamed past this class (through Object) may still sit in the
    // catalog under its old name; it must not stay there once gone.
    ImageCatalog::RemoveImage(this);
}

void Image::SetName(const char* name)
{
    const char* current = GetName();
    if (name == current) return;
    if (current) ImageCatalog::Remove(current);
    if (name) {
        Object::SetName(name);
        ImageCatalog::Insert(GetName(), this);
    }
}

int Image::BytesPerPixel(int type)
{
    static const int table[] = {2, 3, 2, 4};
    return IsValidType(type) ? table[type] : 0;
}

std::uint64_t Image::GetPixelByteCount() const
{
    if (m_quantity <= 0) return 0;
    return static_cast<std::uint64_t>(BytesPerPixel(m_type)) * static_cast<std::uint64_t>(m_quantity);
}

bool Image::IsPowerOfTwo(int value)
{
    const auto v = static_cast<unsigned int>(value);
    return (v & (0u - v)) == v;
}

bool Image::IsSafeSaveName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    if (name.size() >= 2 && name[1] == ':') return false;  // a drive letter
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// ---- Image files ---------------------------------------------------------------

Image* Image::LoadFile(const char* fileName)
{
    if (!fileName) return nullptr;
    // The catalogued image of that name is this file's only when it was read
    // from this very file as it is now: a picture of the same name in
    // another folder (or one made in memory) is another picture.
    const std::optional<platform::paths::FileIdentity> file = platform::paths::GetFileIdentity(fileName);
    if (!file) return nullptr;
    if (Image* loaded = ImageCatalog::Find(fileName); loaded && loaded->m_file == file) return loaded;
    const std::optional<std::string> data = platform::paths::ReadFile(fileName);
    if (!data) return nullptr;

    int header[3] = {0, 0, 0};
    const std::size_t start = ParseHeader(*data, header);
    if (start == 0) return nullptr;
    const int type = header[0];
    const int width = header[1];
    const int height = header[2];
    if (!IsValidType(type) || width <= 0 || height <= 0) return nullptr;
    const std::uint64_t quantity = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (quantity > static_cast<std::uint64_t>(INT_MAX)) return nullptr;
    const std::uint64_t bytes = quantity * static_cast<std::uint64_t>(BytesPerPixel(type));
    if (bytes > data->size() - start) return nullptr;

    auto pixels = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(bytes));
    std::memcpy(pixels.get(), data->data() + start, static_cast<std::size_t>(bytes));

    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height)) {
        platform::paths::WriteFileAtomic(
            NOT_POWER_OF_TWO_FILE,
            FormatText("An image dimension is not power of two.  Width = %d  Height = %d\n", width, height));
    }
    auto* image = new Image(type, width, height, std::move(pixels), fileName);
    image->m_file = file;
    return image;
}

bool Image::SaveFile(const char* fileName) const
{
    if (!fileName || !IsValidType(m_type) || !m_pixels || m_width < 0 || m_height < 0) return false;
    // Header and pixels into a file that replaces the old one only once
    // it is complete.
    const std::string header = FormatFileHeader(m_type, m_width, m_height);
    platform::paths::AtomicFile file(fileName);
    return file.Write(header.data(), header.size()) &&
           file.Write(m_pixels.get(), static_cast<std::size_t>(GetPixelByteCount())) && file.Commit();
}

void Image::ReportLoadFailure(const std::string& name)
{
    std::string text;
    if (!platform::paths::FileExists(LOAD_FAILED_FILE)) text = LOAD_FAILED_EXPLANATION;
    text += name + "\n";
    platform::paths::AppendFile(LOAD_FAILED_FILE, text);  // skipped when it cannot be written
}

// ---- Stream --------------------------------------------------------------------

Object* Image::CreateFromStream(SceneStream& stream)
{
    auto* image = new Image;
    ObjectLink& link = stream.CreateLink(image);
    image->Load(stream, link);
    // The stream holds the placeholder until the load is over; the image of
    // the named file is what the scene gets.
    return link.GetObject();
}

void Image::Load(SceneStream& stream, ObjectLink& link)
{
    Streamed::Load(stream, link);
    const char* name = FileName();
    if (stream.HasFailed() || !name) return;
    // A file that exists but does not load counts as missing: the empty
    // placeholder stays the loaded object.
    Image* loaded = platform::paths::FileExists(name) ? LoadFile(name) : nullptr;
    if (loaded) {
        m_replacement = loaded;
        link.SetObject(loaded);
    } else {
        ReportLoadFailure(name);
    }
}

void Image::Save(SceneStream& stream) const
{
    Streamed::Save(stream);
    // The file of a named image is written beside the scene when it does
    // not exist yet, never outside the working folder.
    const char* name = FileName();
    if (name && HasSavablePixels() && IsSafeSaveName(name) && !platform::paths::FileExists(name)) SaveFile(name);
}

int Image::GetMemorySize() const { return Streamed::GetMemorySize() + m_quantity; }

void Image::ForEachCountedLink(const std::function<void(Object*)>& fn) const
{
    Streamed::ForEachCountedLink(fn);
    if (m_replacement) fn(m_replacement.get());
}

void Image::ReleaseLinks()
{
    Streamed::ReleaseLinks();
    m_replacement = nullptr;
}

} // namespace Tnx
