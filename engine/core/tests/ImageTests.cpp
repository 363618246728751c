#include "ByteWriter.h"

#include "engine/core/Image.h"
#include "engine/core/ImageCatalog.h"
#include "engine/core/SceneStream.h"
#include "platform/paths/Paths.h"
#include "platform/paths/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

using namespace Tnx;
using Tnx::Test::ByteWriter;
namespace paths = platform::paths;

namespace {

// Runs a test inside a private working folder (image names and the
// diagnostic files are relative to it).
class ImageTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_previous = paths::GetWorkingFolder();
        ASSERT_TRUE(paths::SetWorkingFolder(m_folder.Internal()));
        m_live = Object::GetLiveCount();
        m_catalogued = ImageCatalog::GetCount();
    }
    void TearDown() override
    {
        EXPECT_EQ(Object::GetLiveCount(), m_live) << "objects leaked";
        EXPECT_EQ(ImageCatalog::GetCount(), m_catalogued) << "catalog entries outlived their images";
        paths::SetWorkingFolder(m_previous);
    }

    static std::string Read(const std::string& name) { return paths::ReadFile(name).value_or("<missing>"); }
    static void Write(const std::string& name, const std::string& bytes) { ASSERT_TRUE(paths::WriteFileAtomic(name, bytes)); }

    static std::unique_ptr<std::uint8_t[]> Pixels(std::size_t n, std::uint8_t seed)
    {
        auto p = std::make_unique<std::uint8_t[]>(n);
        for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(seed + i * 7);
        return p;
    }

    static int OpenDescriptors()
    {
        int n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
        return n;
    }

    paths::testing::TempFolder m_folder{"image-test"};
    std::string m_previous;
    std::int64_t m_live = 0;
    int m_catalogued = 0;
};

std::string Header(int type, int w, int h)
{
    return "Tarnuxe Image File#" + std::to_string(type) + "#" + std::to_string(w) + "#" + std::to_string(h) + "#";
}

std::vector<std::uint8_t> SaveRecords(SceneStream& stream)
{
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(stream.SaveBuffer(bytes)) << stream.GetLastError();
    return bytes;
}

} // namespace

TEST_F(ImageTest, ImageFilesRoundTripForEveryFormat)
{
    for (int type = 0; type < 4; ++type) {
        SCOPED_TRACE(type);
        const int bpp = Image::BytesPerPixel(type);
        const std::size_t bytes = static_cast<std::size_t>(bpp) * 4 * 2;
        RefPointer<Image> image = new Image(type, 4, 2, Pixels(bytes, static_cast<std::uint8_t>(type)), "source");
        const std::string file = "t" + std::to_string(type) + ".tnf";
        ASSERT_TRUE(image->SaveFile(file.c_str()));
        const std::string expected =
            Header(type, 4, 2) + std::string(reinterpret_cast<const char*>(image->GetPixels()), bytes);
        EXPECT_EQ(Read(file), expected);

        RefPointer<Image> loaded = Image::LoadFile(file.c_str());
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->GetType(), type);
        EXPECT_EQ(loaded->GetWidth(), 4);
        EXPECT_EQ(loaded->GetHeight(), 2);
        EXPECT_EQ(loaded->GetQuantity(), 8);
        EXPECT_EQ(std::memcmp(loaded->GetPixels(), image->GetPixels(), bytes), 0);
        EXPECT_STREQ(loaded->GetName(), file.c_str());
        EXPECT_EQ(Image::LoadFile(file.c_str()), loaded.get()) << "the second load is the catalogued image";
    }
    // Bytes after the pixels are ignored; blanks of the header text match
    // any white space run.
    Write("tail.tnf", Header(1, 1, 1) + "abcXYZ");
    Write("blanks.tnf", "Tarnuxe\n\tImage  File#  3#1#1#wxyz");
    RefPointer<Image> tail = Image::LoadFile("tail.tnf");
    RefPointer<Image> blanks = Image::LoadFile("blanks.tnf");
    ASSERT_TRUE(tail);
    ASSERT_TRUE(blanks);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(tail->GetPixels()), 3), "abc");
    EXPECT_EQ(blanks->GetType(), Image::IT_RGBA8888);
    EXPECT_FALSE(image_has_nothing_to_save_check_placeholder_marker_dummy_for_compile_only(0));
}
