/*
 * Tests Image file reading and writing, the ImageCatalog of images held by name, renaming, image
 * records inside scene streams, and the diagnostic files written for odd sizes and failed loads.
 * Every test runs in a fresh temporary working folder set up by the ImageTest fixture. The fixture
 * also checks that no Object and no catalog entry outlives the test. Image files are built as
 * Header() text followed by raw pixel bytes. Scene records are built with ByteWriter or saved from
 * a SceneStream and compared byte for byte.
 */
#include "engine/core/tests/support/ByteWriter.h"

#include "engine/core/Image.h"
#include "engine/core/ImageCatalog.h"
#include "engine/core/SceneStream.h"
#include "platform/paths/Paths.h"
#include "platform/paths/tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

using namespace Tnx;
using Tnx::test::ByteWriter;
namespace paths = platform::paths;

namespace {

// Runs a test inside a private working folder (image names and the
// diagnostic files are relative to it).
class ImageTest : public testing::Test {
protected:
    // The live-object and catalog counts are taken after the folder switch. TearDown compares
    // against them, so anything still held when the test ends shows up as a leak.
    void SetUp() override
    {
        m_previous = paths::GetWorkingFolder();
        ASSERT_TRUE(paths::SetWorkingFolder(m_folder.Internal()));
        m_live = Object::GetLiveCount();
        m_catalogued = ImageCatalog::GetCount();
    }
    // The original working folder is restored here even when an assertion stopped the test while
    // it was in a subfolder.
    void TearDown() override
    {
        EXPECT_EQ(Object::GetLiveCount(), m_live) << "objects leaked";
        EXPECT_EQ(ImageCatalog::GetCount(), m_catalogued) << "catalog entries outlived their images";
        paths::SetWorkingFolder(m_previous);
    }

    // A missing file reads as "<missing>", so comparisons report a clear mismatch instead of
    // dereferencing an empty optional.
    static std::string Read(const std::string& name) { return paths::ReadFile(name).value_or("<missing>"); }
    static void Write(const std::string& name, const std::string& bytes) { ASSERT_TRUE(paths::WriteFileAtomic(name, bytes)); }

    // Byte i is (seed + 7i) mod 256; for example, seed 1 gives 1, 8, 15, and so on.
    static std::unique_ptr<std::uint8_t[]> Pixels(std::size_t n, std::uint8_t seed)
    {
        auto p = std::make_unique<std::uint8_t[]>(n);
        for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(seed + i * 7);
        return p;
    }

    // Counts the entries of /proc/self/fd. Only the difference between two calls is used.
    static int OpenDescriptors()
    {
        int n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
        return n;
    }

    paths::test::TempFolder m_folder{"image-test"};
    std::string m_previous;
    std::int64_t m_live = 0;
    int m_catalogued = 0;
};

// For example, Header(1, 4, 2) gives "Tarnuxe Image File#1#4#2#".
std::string Header(int type, int w, int h)
{
    return "Tarnuxe Image File#" + std::to_string(type) + "#" + std::to_string(w) + "#" + std::to_string(h) + "#";
}

// A failed save is recorded as a test failure, and whatever the buffer holds is returned.
std::vector<std::uint8_t> SaveRecords(SceneStream& stream)
{
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(stream.SaveBuffer(bytes)) << stream.GetLastError();
    return bytes;
}

} // namespace

TEST_F(ImageTest, ImageFilesRoundTripForEveryFormat)
{
    // Types 0 to 3; each image is 4 x 2 pixels, so 8 times the type's bytes per pixel.
    for (int type = 0; type < 4; ++type) {
        SCOPED_TRACE(type);
        const int bpp = Image::BytesPerPixel(type);
        const std::size_t bytes = static_cast<std::size_t>(bpp) * 4 * 2;
        RefPointer<Image> image = new Image(type, 4, 2, Pixels(bytes, static_cast<std::uint8_t>(type)), "source");
        const std::string file = "t" + std::to_string(type) + ".tnf";
        ASSERT_TRUE(image->SaveFile(file.c_str()));
        const std::string expected =
            Header(type, 4, 2) + std::string(reinterpret_cast<const char*>(image->GetPixels()), bytes);
        // The file is exactly the header followed by the pixels, with nothing in between and
        // nothing after.
        EXPECT_EQ(Read(file), expected);

        RefPointer<Image> loaded = Image::LoadFile(file.c_str());
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->GetType(), type);
        EXPECT_EQ(loaded->GetWidth(), 4);
        EXPECT_EQ(loaded->GetHeight(), 2);
        EXPECT_EQ(loaded->GetQuantity(), 8);
        EXPECT_EQ(std::memcmp(loaded->GetPixels(), image->GetPixels(), bytes), 0);
        // A loaded image is named after the file it came from.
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
    // Nothing valid to write: no pixels, or no format.
    RefPointer<Image> empty = new Image;
    EXPECT_FALSE(empty->SaveFile("empty.tnf"));
    EXPECT_FALSE(paths::FileExists("empty.tnf"));
    EXPECT_FALSE(tail->SaveFile(nullptr));
}

TEST_F(ImageTest, ACataloguedImageIsGivenOnlyForTheFileItWasReadFrom)
{
    // Pictures of one name in two folders, the first one's kept loaded.
    ASSERT_TRUE(paths::CreateDirectory("A"));
    ASSERT_TRUE(paths::CreateDirectory("B"));
    Write("A\\skin.tnf", Header(1, 1, 1) + "AAA");
    Write("B\\skin.tnf", Header(1, 1, 1) + "BBB");
    const std::string root = paths::GetWorkingFolder();
    auto pixelsOf = [](const Image* image) {
        return image ? std::string(reinterpret_cast<const char*>(image->GetPixels()), 3) : "<none>";
    };
    // Switches to the given subfolder for the load and then back to the root, so the same relative
    // name resolves to a different file.
    auto loadIn = [&](const char* folder, const char* name) {
        EXPECT_TRUE(paths::SetWorkingFolder(root + "\\" + folder));
        RefPointer<Image> image = Image::LoadFile(name);
        EXPECT_TRUE(paths::SetWorkingFolder(root));
        return image;
    };

    RefPointer<Image> a = loadIn("A", "skin.tnf");
    RefPointer<Image> b = loadIn("B", "skin.tnf");
    EXPECT_EQ(pixelsOf(a.get()), "AAA");
    EXPECT_EQ(pixelsOf(b.get()), "BBB");
    EXPECT_EQ(loadIn("A", "skin.tnf").get(), a.get()) << "the same file gives the same image";

    // The file replaced since: its new pixels.
    Write("A\\skin.tnf", Header(1, 1, 1) + "CCC");
    RefPointer<Image> replaced = loadIn("A", "skin.tnf");
    EXPECT_EQ(pixelsOf(replaced.get()), "CCC");

    // A picture made in memory under a file's name is not that file's
    // picture, nor any picture without a file.
    RefPointer<Image> made = new Image(1, 1, 1, Pixels(3, 'M'), "made.tnf");
    // With no file on disk, the in-memory image of that name is not returned.
    EXPECT_EQ(Image::LoadFile("made.tnf"), nullptr);
    Write("made.tnf", Header(1, 1, 1) + "FFF");
    RefPointer<Image> read = Image::LoadFile("made.tnf");
    EXPECT_EQ(pixelsOf(read.get()), "FFF");
    // After the file has been read, the catalog still holds the image made in memory, because the
    // existing entry is kept.
    EXPECT_EQ(ImageCatalog::Find("made.tnf"), made.get());
}

// Each case is written to disk and must load as nothing. The overflow cases rely on width x height
// x bytes per pixel exceeding int: 65536 x 65536 x 4, and a width of 2^32 + 1.
TEST_F(ImageTest, InvalidImageFilesGiveNoImage)
{
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"type 4", Header(4, 1, 1) + "abcd"},
        {"negative type", Header(-1, 1, 1) + "abcd"},
        {"width 0", Header(1, 0, 1) + "abc"},
        {"height 0", Header(1, 1, 0) + "abc"},
        {"negative width", Header(1, -2, 2) + std::string(12, 'x')},
        {"both negative", Header(1, -2, -2) + std::string(12, 'x')},
        {"size overflows", Header(3, 65536, 65536) + "abcd"},
        {"number beyond int", "Tarnuxe Image File#1#4294967297#1#abc"},
        {"short pixels", Header(1, 2, 2) + std::string(11, 'x')},
        {"missing final #", "Tarnuxe Image File#1#1#1abc"},
        {"wrong prefix", "Tarnuxe Picture File#1#1#1#abc"},
        {"no digits", "Tarnuxe Image File#1##1#abc"},
        {"empty file", ""},
    };
    // The descriptor count taken before all the loads must match the count after them, so every
    // failing path must close its file.
    const int descriptors = OpenDescriptors();
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "bad" + std::to_string(index++) + ".tnf";
        Write(name, c.bytes);
        EXPECT_EQ(Image::LoadFile(name.c_str()), nullptr);
        EXPECT_EQ(ImageCatalog::Find(name), nullptr);
    }
    EXPECT_EQ(Image::LoadFile("missing.tnf"), nullptr);
    EXPECT_EQ(Image::LoadFile(nullptr), nullptr);
    EXPECT_EQ(OpenDescriptors(), descriptors) << "a file stayed open";
    // None of these rejected files counts as an odd size, so the diagnostic file is never created.
    EXPECT_FALSE(paths::FileExists(Image::NOT_POWER_OF_TWO_FILE));
}

TEST_F(ImageTest, PowerOfTwoDiagnosticIsOverwrittenWithEachOddSize)
{
    const struct {
        int width, height;
        bool reported;
    } cases[] = {{256, 256, false}, {300, 256, true}, {256, 300, true}, {1, 1, false}, {3, 5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // The diagnostic file is removed before each case, so its presence reflects only the load
        // that follows.
        paths::RemoveFile(Image::NOT_POWER_OF_TWO_FILE);
        const std::string name = "p" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".tnf";
        // Type 1 uses three bytes per pixel, so the file holds exactly width x height x 3 bytes.
        Write(name, Header(1, c.width, c.height) + std::string(static_cast<std::size_t>(c.width * c.height * 3), 'p'));
        RefPointer<Image> image = Image::LoadFile(name.c_str());
        ASSERT_TRUE(image) << "the image loads all the same";
        if (c.reported) {
            EXPECT_EQ(Read(Image::NOT_POWER_OF_TWO_FILE),
                      "An image dimension is not power of two.  Width = " + std::to_string(c.width) +
                          "  Height = " + std::to_string(c.height) + "\n");
        } else {
            EXPECT_FALSE(paths::FileExists(Image::NOT_POWER_OF_TWO_FILE));
        }
    }

    const struct {
        int value;
        bool expected;
    } powers[] = {{0, true}, {1, true}, {2, true}, {6, false}, {1024, true}, {-4, false}, {INT_MIN, true}, {INT_MAX, false}};
    for (const auto& p : powers) EXPECT_EQ(Image::IsPowerOfTwo(p.value), p.expected) << p.value;
}

TEST_F(ImageTest, NamesAndTheCatalog)
{
    RefPointer<Image> unnamed = new Image(1, 1, 1, Pixels(3, 0), nullptr);
    // An image created without a name is named "image" followed by its ID and ".tnf", and is
    // catalogued under that name.
    const std::string generated = "image" + std::to_string(unnamed->GetID()) + ".tnf";
    EXPECT_EQ(unnamed->GetName(), generated);
    EXPECT_EQ(ImageCatalog::Find(generated), unnamed.get());

    RefPointer<Image> a = new Image(1, 1, 1, Pixels(3, 0), "a.tnf");
    RefPointer<Image> second = new Image(1, 1, 1, Pixels(3, 0), "a.tnf");
    // The second image with the same name does not displace the first image's catalog entry.
    EXPECT_EQ(ImageCatalog::Find("a.tnf"), a.get()) << "an existing entry wins";

    a->SetName("b.tnf");
    EXPECT_EQ(ImageCatalog::Find("a.tnf"), nullptr);
    EXPECT_EQ(ImageCatalog::Find("b.tnf"), a.get());
    a->SetName(a->GetName());  // the very text: nothing happens
    EXPECT_EQ(ImageCatalog::Find("b.tnf"), a.get());
    // A null name removes the catalog entry but leaves the image's old text in place.
    a->SetName(nullptr);
    EXPECT_EQ(ImageCatalog::Find("b.tnf"), nullptr);
    EXPECT_STREQ(a->GetName(), "b.tnf") << "the old text stays";

    // Renamed past the image's own operation: the catalog must not keep a
    // dangling entry once the image is gone.
    RefPointer<Image> c = new Image(1, 1, 1, Pixels(3, 0), "c.tnf");
    // This rename goes through Object, so the catalog still holds "c.tnf". The entry must
    // disappear when the image is released on the next line.
    static_cast<Object*>(c.get())->SetName("d.tnf");
    c = nullptr;
    EXPECT_EQ(ImageCatalog::Find("c.tnf"), nullptr);

    const std::unique_ptr<PrintTree> tree = unnamed->BuildPrintTree();
    EXPECT_EQ(*tree->GetString(0), "TnxImage <" + generated + ">");
    EXPECT_EQ(*tree->GetString(1), "type = RGB888");
    EXPECT_EQ(*tree->GetString(2), "width = 1");
    EXPECT_EQ(*tree->GetString(3), "height = 1");
    RefPointer<Image> empty = new Image;
    // A default image has type 4, so the type line is null instead of text.
    EXPECT_EQ(empty->BuildPrintTree()->GetString(1), nullptr) << "type 4 leaves the line empty";
}

TEST_F(ImageTest, UnnamedImageRecordsRoundTrip)
{
    SceneStream stream;
    RefPointer<Image> withPixels = new Image(3, 2, 1, Pixels(8, 9), nullptr);
    // The constructor gives a generated name to an image created with null. Clearing it through
    // Object makes the record unnamed, and an unnamed record carries its pixels inline.
    static_cast<Object*>(withPixels.get())->SetName(nullptr);  // unnamed in the file
    RefPointer<Image> withoutPixels = new Image(1, 16, 8, nullptr, nullptr);
    static_cast<Object*>(withoutPixels.get())->SetName(nullptr);
    stream.InsertTopLevel(withPixels);
    stream.InsertTopLevel(withoutPixels);
    const std::vector<std::uint8_t> bytes = SaveRecords(stream);
    // The 20 bytes are type, width, height, quantity and the pixel presence word, at 4 bytes each.
    // The 8 bytes are two RGBA pixels.
    EXPECT_EQ(withPixels->GetStreamSize(), withPixels->Object::GetStreamSize() + 20 + 8);
    EXPECT_EQ(withoutPixels->GetStreamSize(), withoutPixels->Object::GetStreamSize() + 20);

    SceneStream loaded;
    ASSERT_TRUE(loaded.LoadBuffer(bytes.data(), bytes.size(), 0)) << loaded.GetLastError();
    auto* a = loaded.GetObjectAt(0)->CastTo<Image>();
    auto* b = loaded.GetObjectAt(1)->CastTo<Image>();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetType(), 3);
    EXPECT_EQ(std::memcmp(a->GetPixels(), withPixels->GetPixels(), 8), 0);
    EXPECT_EQ(b->GetType(), 1);
    EXPECT_EQ(b->GetWidth(), 16);
    // A quantity of 16 x 8 = 128 is restored even though no pixels follow.
    EXPECT_EQ(b->GetQuantity(), 128);
    EXPECT_EQ(b->GetPixels(), nullptr);
    EXPECT_EQ(SaveRecords(loaded), bytes);
}

TEST_F(ImageTest, AnEmptyNameIsStreamedAsNoName)
{
    // An empty name is written with length 0, which reads back as no name:
    // the pixels must follow as for any unnamed image.
    RefPointer<Image> image = new Image(1, 1, 1, Pixels(3, 4), "");
    SceneStream stream;
    stream.InsertTopLevel(image);
    const std::vector<std::uint8_t> bytes = SaveRecords(stream);
    SceneStream loaded;
    ASSERT_TRUE(loaded.LoadBuffer(bytes.data(), bytes.size(), 0)) << loaded.GetLastError();
    auto* back = loaded.GetObjectAt(0)->CastTo<Image>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetType(), Image::IT_RGB888);
    EXPECT_EQ(std::memcmp(back->GetPixels(), image->GetPixels(), 3), 0);
    EXPECT_EQ(SaveRecords(loaded), bytes);
}

TEST_F(ImageTest, CorruptUnnamedRecordsFailTheLoadCleanly)
{
    const struct {
        const char* what;
        std::int32_t type, width, height, quantity;
        std::uint32_t presence;
        std::size_t pixelBytes;
    } cases[] = {
        {"type 7 with pixels", 7, 1, 1, 1, 1, 4},
        {"type 7 without pixels", 7, 1, 1, 1, 0, 0},
        {"negative type", -1, 1, 1, 1, 0, 0},
        {"type 4 with pixels", 4, 1, 1, 1, 1, 4},
        {"quantity is not width x height", 1, 2, 2, 5, 1, 15},
        {"negative width", 1, -1, -1, 1, 1, 3},
        {"huge size", 3, 65536, 32768, INT_MIN, 1, 8},
        {"pixels cut short", 1, 2, 2, 4, 1, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ByteWriter w;
        // The fields follow the Object part: type, width, height, quantity, then a presence word
        // that is followed by pixelBytes bytes. The "huge size" case needs 65536 x 32768 x 4
        // bytes, which exceeds int.
        w.TopLevel().Str("TnxImage").ObjectFields(1).I32(c.type).I32(c.width).I32(c.height).I32(c.quantity).U32(c.presence);
        w.bytes.resize(w.bytes.size() + c.pixelBytes, 0xAB);
        SceneStream stream;
        EXPECT_FALSE(stream.LoadBuffer(w.bytes.data(), w.bytes.size(), 0));
        // A failed load leaves the stream with no objects.
        EXPECT_EQ(stream.GetObjectCount(), 0);
    }
    // Type 4 without pixels is an empty image and loads.
    ByteWriter ok;
    // Type 4 with zero sizes and no pixels is the same state as a default image.
    ok.TopLevel().Str("TnxImage").ObjectFields(1).I32(4).I32(0).I32(0).I32(0).U32(0);
    SceneStream stream;
    EXPECT_TRUE(stream.LoadBuffer(ok.bytes.data(), ok.bytes.size(), 0)) << stream.GetLastError();
}

TEST_F(ImageTest, NamedImageRecordsLoadTheirFiles)
{
    // Two folders with the same relative name and different pixels.
    ASSERT_TRUE(paths::CreateDirectory("A"));
    ASSERT_TRUE(paths::CreateDirectory("B"));
    Write("A\\skin.tnf", Header(1, 1, 1) + "AAA");
    Write("B\\skin.tnf", Header(1, 1, 1) + "BBB");
    ByteWriter w;
    // A named record holds only its name; the pixels are read from that file relative to the
    // current working folder.
    w.TopLevel().Str("TnxImage").ObjectFields(1, "skin.tnf");
    const std::string root = paths::GetWorkingFolder();

    std::vector<RefPointer<Object>> kept;
    for (const char* folder : {"A", "B"}) {
        SCOPED_TRACE(folder);
        ASSERT_TRUE(paths::SetWorkingFolder(root + "\\" + folder));
        const std::int64_t live = Object::GetLiveCount();
        SceneStream stream;
        ASSERT_TRUE(stream.LoadBuffer(w.bytes.data(), w.bytes.size(), 0)) << stream.GetLastError();
        // The placeholder object created while reading is released, and only the image read from
        // the file stays alive.
        EXPECT_EQ(Object::GetLiveCount() - live, 1) << "the placeholder is gone, the file's image stays";
        auto* image = stream.GetObjectAt(0)->CastTo<Image>();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetType(), Image::IT_RGB888);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(image->GetPixels()), 3), std::string(3, folder[0]));
        EXPECT_EQ(ImageCatalog::Find("skin.tnf"), nullptr) << "scene-loaded images are not shared between loads";
        // Saving writes back only the name, so the saved bytes equal the input record.
        EXPECT_EQ(SaveRecords(stream), w.bytes);
        kept.emplace_back(image);
    }
    ASSERT_TRUE(paths::SetWorkingFolder(root));
    // Each load produces its own image, even for the same name.
    EXPECT_NE(kept[0].get(), kept[1].get());
    EXPECT_FALSE(paths::FileExists(Image::LOAD_FAILED_FILE));
}

TEST_F(ImageTest, MissingOrInvalidNamedFilesLeaveAnEmptyImageAndAreReported)
{
    // Type 9 is invalid, so this file is found but fails to load.
    Write("broken.tnf", "Tarnuxe Image File#9#1#1#");
    ByteWriter w;
    w.TopLevel().Str("TnxImage").ObjectFields(1, "gone.tnf");
    w.TopLevel().Str("TnxImage").ObjectFields(2, "broken.tnf");
    SceneStream stream;
    ASSERT_TRUE(stream.LoadBuffer(w.bytes.data(), w.bytes.size(), 0)) << stream.GetLastError();
    ASSERT_EQ(stream.GetObjectCount(), 2);
    for (int i = 0; i < 2; ++i) {
        auto* image = stream.GetObjectAt(i)->CastTo<Image>();
        ASSERT_NE(image, nullptr);
        // A failed named load leaves an empty image: the type is IT_QUANTITY, the width is 0 and
        // the pixels are null, but the name is kept.
        EXPECT_EQ(image->GetType(), Image::IT_QUANTITY);
        EXPECT_EQ(image->GetWidth(), 0);
        EXPECT_EQ(image->GetPixels(), nullptr);
    }
    EXPECT_STREQ(stream.GetObjectAt(0)->GetName(), "gone.tnf");
    const std::string explanation =
        "Image loading failed.  A likely problem is that the image name is only a\n"
        "partial pathname and the application has changed the working directory.\n"
        "Failed loads:\n\n";
    // The explanation comes first, followed by one line for each failed name in load order.
    EXPECT_EQ(Read(Image::LOAD_FAILED_FILE), explanation + "gone.tnf\nbroken.tnf\n");

    // Saving the placeholders writes no image file and the same records.
    EXPECT_EQ(SaveRecords(stream), w.bytes);
    // Saving an empty placeholder does not create its file.
    EXPECT_FALSE(paths::FileExists("gone.tnf"));

    SceneStream again;
    ASSERT_TRUE(again.LoadBuffer(w.bytes.data(), w.bytes.size(), 0));
    EXPECT_EQ(Read(Image::LOAD_FAILED_FILE), explanation + "gone.tnf\nbroken.tnf\ngone.tnf\nbroken.tnf\n")
        << "the explanation is written once";
}

TEST_F(ImageTest, SavingANamedImageWritesItsFileOnlyInsideTheWorkingFolder)
{
    ASSERT_TRUE(paths::CreateDirectory("inner"));
    ASSERT_TRUE(paths::CreateDirectory("sub"));
    const std::string root = paths::GetWorkingFolder();
    ASSERT_TRUE(paths::SetWorkingFolder(root + "\\inner"));
    const struct {
        const char* name;
        bool written;
    } cases[] = {
        {"new.tnf", true},
        {"..\\sub\\up.tnf", false},
        {"../up2.tnf", false},
        {"x/../../up3.tnf", false},
        {"\\tmp\\abs.tnf", false},
        {"/tmp/abs2.tnf", false},
        {"C:\\drive.tnf", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Image::IsSafeSaveName(c.name), c.written);
        RefPointer<Image> image = new Image(1, 1, 1, Pixels(3, 1), c.name);
        SceneStream stream;
        stream.InsertTopLevel(image);
        SaveRecords(stream);
        EXPECT_EQ(paths::FileExists(c.name), c.written);
    }
    EXPECT_EQ(Read("new.tnf"), Header(1, 1, 1) + std::string(reinterpret_cast<const char*>(Pixels(3, 1).get()), 3));
    // ".." inside a file name, as opposed to a whole path component, is accepted.
    EXPECT_TRUE(Image::IsSafeSaveName("sub\\deeper\\ok..name.tnf"));

    // An existing file is left as it is.
    Write("kept.tnf", "old bytes");
    RefPointer<Image> kept = new Image(1, 1, 1, Pixels(3, 1), "kept.tnf");
    SceneStream stream;
    stream.InsertTopLevel(kept);
    SaveRecords(stream);
    // Saving does not overwrite a file that already exists under the image's name.
    EXPECT_EQ(Read("kept.tnf"), "old bytes");
    ASSERT_TRUE(paths::SetWorkingFolder(root));
}
