#pragma once
// The engine's picture: a pixel format, a size and the raw pixel bytes, rows
// from the top down. Named images are catalogued once per name and live in
// their own image files ("Tarnuxe Image File#type#width#height#" followed by
// the pixels); a scene file refers to a named image by its name only and
// loads the file while it reads the scene. Names are relative to the working
// folder, which the client points at the folder of the file it loads.
//
// Two diagnostic files in the working folder report trouble:
// "ImageNotPowerOfTwo.txt" (overwritten) for a size that is not a power of
// two, "ImageLoadFailed.txt" (appended) for images a scene names but whose
// file does not load.

#include "engine/core/FieldList.h"
#include "engine/core/Object.h"
#include "platform/paths/Paths.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Tnx {

class Image : public Streamed<Image, Object> {
    TNX_DECLARE_TYPE
public:
    enum ImageType : std::int32_t {
        IT_RGBA4444 = 0,
        IT_RGB888 = 1,
        IT_RGBA5551 = 2,
        IT_RGBA8888 = 3,
        IT_QUANTITY = 4  // also the type of an empty image
    };

    static constexpr const char* FILE_HEADER = "Tarnuxe Image File#%d#%d#%d#";
    static constexpr const char* NOT_POWER_OF_TWO_FILE = "ImageNotPowerOfTwo.txt";
    static constexpr const char* LOAD_FAILED_FILE = "ImageLoadFailed.txt";

    // An empty image: type 4, no size, no pixels, no name (the stream uses it).
    Image();
    // Takes the pixels (bytesPerPixel(type) * width * height bytes, or null).
    // A null name becomes "image<ID>.tnf"; the image is catalogued under its
    // name unless another image already is.
    Image(int type, int width, int height, std::unique_ptr<std::uint8_t[]> pixels, const char* name);
    ~Image() override;

    // Renames the image and moves its catalog entry: the entry of the old
    // name is removed (whichever image it refers to), the new name is
    // catalogued unless taken. Null removes the entry and keeps the old text.
    void SetName(const char* name);

    int GetType() const { return m_type; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetQuantity() const { return m_quantity; }
    const std::uint8_t* GetPixels() const { return m_pixels.get(); }
    std::uint8_t* GetPixels() { return m_pixels.get(); }
    // 2, 3, 2, 4 for the four formats; 0 for any other type.
    static int BytesPerPixel(int type);
    // Bytes of the pixel block of a valid image: bytes-per-pixel * quantity.
    std::uint64_t GetPixelByteCount() const;

    // The catalogued image of that name when it was read from this very
    // file, unchanged since; else the file read (and catalogued unless the
    // name is taken). Null when the file is missing or not a valid image
    // file.
    static Image* LoadFile(const char* fileName);
    // Writes the image file; false for a null name, an image without a valid
    // type or pixels, or a file that cannot be written.
    bool SaveFile(const char* fileName) const;
    // v & -v == v (so also true for 0).
    static bool IsPowerOfTwo(int value);
    // A name an image file may be written under while a scene is saved:
    // relative to the working folder and not climbing out of it.
    static bool IsSafeSaveName(const std::string& name);

    // The stream constructor: a named image whose file loads is replaced by
    // the image of that file.
    static Object* CreateFromStream(SceneStream& stream);

    static const fields::NameTable TYPE_NAMES;

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Show("type =", s.m_type, TYPE_NAMES);
        v.Show("width =", static_cast<int>(s.m_width));
        v.Show("height =", static_cast<int>(s.m_height));
        // A named image's record ends with its name: the pixels are its file's.
        if (s.FileName()) return;
        v.Field(nullptr, s.m_type);
        v.Field(nullptr, s.m_width);
        v.Field(nullptr, s.m_height);
        v.Field(nullptr, s.m_quantity);
        const bool pixels = v.Present(s.HasSavablePixels());
        v.Check([&s, pixels] { return s.IsPossibleRecord(pixels); }, "an image record has an impossible type or size");
        if (pixels) {
            v.Array(s.m_pixels, static_cast<std::int64_t>(s.GetPixelByteCount()),
                    "an image's pixels do not fit in the bytes left");
        }
    }

    // A named image is replaced by the image of its file (which is read);
    // one whose file does not load is reported and stays empty.
    void Load(SceneStream& stream, ObjectLink& link) override;
    // Also writes a named image's file beside the scene.
    void Save(SceneStream& stream) const override;
    int GetMemorySize() const override;
    void ForEachCountedLink(const std::function<void(Object*)>& fn) const override;
    void ReleaseLinks() override;

private:
    static bool IsValidType(std::int32_t type) { return type >= 0 && type < IT_QUANTITY; }
    // The name that stands for an image file: an empty name is written like
    // no name at all (length 0), so it must be treated as none, or the record
    // would not read back.
    const char* FileName() const
    {
        const char* name = GetName();
        return name && name[0] != '\0' ? name : nullptr;
    }
    bool HasSavablePixels() const { return m_pixels && IsValidType(m_type); }
    // Type, size and quantity agree (an empty image of type 4 has no pixels).
    bool IsPossibleRecord(bool hasPixels) const
    {
        const bool typeAllowed = IsValidType(m_type) || (m_type == IT_QUANTITY && !hasPixels);
        return typeAllowed && m_width >= 0 && m_height >= 0 &&
               static_cast<std::int64_t>(m_width) * m_height == static_cast<std::int64_t>(m_quantity);
    }
    static void ReportLoadFailure(const std::string& name);

    std::int32_t m_type = IT_QUANTITY;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_quantity = 0;
    std::unique_ptr<std::uint8_t[]> m_pixels;
    // The file the pixels were read from, as it was then; none for an image
    // made in memory or read from a stream.
    std::optional<platform::paths::FileIdentity> m_file;
    // While a load runs: the image of the named file that replaces this
    // placeholder, held until the stream lets the placeholder go.
    RefPointer<Image> m_replacement;
};

} // namespace Tnx
