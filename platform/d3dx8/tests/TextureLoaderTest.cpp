// Textures from in-memory bitmap files: the two layouts the renderer writes,
// mip chains, and files that are refused before any pixel is read.

#include "platform/d3d8/Recorder.h"
#include "platform/d3d8/tests/support/DeviceTestSupport.h"
#include "platform/d3dx8/D3DX8.h"

using namespace d3d8::test;

namespace {

// Writes v little-endian into the four bytes starting at at; the vector must already be large
// enough to hold them.
void Put32(std::vector<BYTE>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<BYTE>(v >> (8 * i));
}

// The file the renderer builds from an RGB888 (3 bytes) or RGBA8888 image
// given as R, G, B[, A] bytes, top row first.
std::vector<BYTE> BitmapFile(int w, int h, int bytesPerPixel, const std::vector<BYTE>& rgba)
{
    // 24-bit rows are padded to a multiple of 4 bytes: w = 2 gives 6 bytes rounded up to 8, and w
    // = 3 gives 9 rounded up to 12. 32-bit rows need no padding.
    const int stride = bytesPerPixel == 3 ? (w * 3 + 3) & ~3 : w * 4;
    // A 14-byte file header and a 108-byte info header, whose size is stored at offset 14, come
    // before the pixels at 122. Filling with zeros leaves every field not set below at zero.
    std::vector<BYTE> b(122 + std::size_t(stride) * h, 0);
    b[0] = 'B';
    b[1] = 'M';
    // The total file size goes at offset 2 and the pixel data offset at offset 10.
    Put32(b, 2, static_cast<std::uint32_t>(b.size()));
    Put32(b, 10, 122);
    Put32(b, 14, 108);
    Put32(b, 18, static_cast<std::uint32_t>(w));
    // A negative height marks top-down rows, which matches the input's top-row-first order; the
    // "bottom-up rows" case shows that a positive height is refused.
    Put32(b, 22, static_cast<std::uint32_t>(-h));
    b[26] = 1;
    b[28] = static_cast<BYTE>(bytesPerPixel * 8);
    // Compression 0 for 24 bits, 3 (bit fields) for 32 bits; the image size at 34 is filled in
    // only for the 32-bit layout.
    Put32(b, 30, bytesPerPixel == 3 ? 0 : 3);
    Put32(b, 34, bytesPerPixel == 3 ? 0 : static_cast<std::uint32_t>(stride * h));
    // The red, green, blue and alpha masks for the 32-bit layout.
    Put32(b, 54, 0x00FF0000);
    Put32(b, 58, 0x0000FF00);
    Put32(b, 62, 0x000000FF);
    Put32(b, 66, 0xFF000000);
    Put32(b, 70, 0x73524742);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const BYTE* src = rgba.data() + (std::size_t(y) * w + x) * bytesPerPixel;
            BYTE* dst = b.data() + 122 + std::size_t(y) * stride + std::size_t(x) * bytesPerPixel;
            // The file stores blue first, so R and B swap places; alpha stays in the fourth byte.
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            if (bytesPerPixel == 4)
                dst[3] = src[3];
        }
    return b;
}

// A size of 0xFFFFFFFF means the whole vector. Width and height 0 take the size from the file, and
// levels 0 asks for a full chain: a 2 x 2 file gives 2 levels.
HRESULT Load(IDirect3DDevice8* device, const std::vector<BYTE>& file, D3DFORMAT format, IDirect3DTexture8** out,
             UINT size = 0xFFFFFFFFu, UINT levels = 0)
{
    return D3DXCreateTextureFromFileInMemoryEx(device, file.data(),
                                               size == 0xFFFFFFFFu ? static_cast<UINT>(file.size()) : size, 0, 0,
                                               levels, 0, format, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                               nullptr, nullptr, out);
}

// Reads Width * Height 32-bit words straight from pBits without using the pitch, so it expects
// packed four-byte pixels; even the R8G8B8 levels are compared as 0xFFRRGGBB words.
std::vector<DWORD> LevelPixels(IDirect3DTexture8* texture, UINT level)
{
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(level, &desc);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(level, &locked, nullptr, 0), S_OK);
    const auto* p = static_cast<const DWORD*>(locked.pBits);
    std::vector<DWORD> pixels(p, p + desc.Width * desc.Height);
    texture->UnlockRect(level);
    return pixels;
}

class TextureLoading : public ::testing::Test {
protected:
    // Recording is on for every test, so call counts and scripted results work; TearDown stops it
    // even after a failed assertion.
    void SetUp() override { recorder = d3d8::StartRecording(); }
    void TearDown() override { d3d8::StopRecording(); }
    std::shared_ptr<d3d8::Recorder> recorder;
};

} // namespace

TEST_F(TextureLoading, ReadsTheRendererLayoutsWithAFullBoxFilteredMipChain)
{
    TestDevice dev(d3d8::Backend::Record, 16, 16);
    // 2 x 2 RGB: rows of 6 bytes padded to 8, 138 bytes in all.
    const auto rgb = BitmapFile(2, 2, 3, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
    // The size is 122 + 2 rows of 8 bytes = 138.
    ASSERT_EQ(rgb.size(), 138u);
    Ref<IDirect3DTexture8> t;
    ASSERT_EQ(Load(dev.get(), rgb, D3DFMT_R8G8B8, t.out()), S_OK);
    // A 2 x 2 image with levels 0 gets two levels, 2 x 2 and 1 x 1.
    EXPECT_EQ(t->GetLevelCount(), 2u);
    EXPECT_EQ(LevelPixels(t.p, 0), (std::vector<DWORD>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}));
    // A box filter over red, green, blue and white gives each channel (255 + 0 + 0 + 255) / 4 =
    // 127.5, stored as 0x80.
    EXPECT_EQ(LevelPixels(t.p, 1), (std::vector<DWORD>{0xFF808080}));
    D3DSURFACE_DESC desc{};
    t->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_R8G8B8);

    // 4 x 2 RGBA: 154 bytes, alpha kept.
    std::vector<BYTE> pixels;
    // Pixel i gets R = 30i, G = 255 - 30i, B = 7 and A = 32i.
    for (int i = 0; i < 8; ++i)
        pixels.insert(pixels.end(), {BYTE(i * 30), BYTE(255 - i * 30), BYTE(7), BYTE(i * 32)});
    const auto rgba = BitmapFile(4, 2, 4, pixels);
    // The size is 122 + 2 rows of 16 bytes = 154.
    ASSERT_EQ(rgba.size(), 154u);
    Ref<IDirect3DTexture8> t2;
    ASSERT_EQ(Load(dev.get(), rgba, D3DFMT_A8R8G8B8, t2.out(), 0xFFFFFFFFu, 1), S_OK);
    EXPECT_EQ(t2->GetLevelCount(), 1u);
    const std::vector<DWORD> level0 = LevelPixels(t2.p, 0);
    // Pixel 5 packs as ARGB with A = 160, R = 150, G = 105 and B = 7.
    EXPECT_EQ(level0[5], (DWORD(5 * 32) << 24) | (DWORD(150) << 16) | (DWORD(105) << 8) | 7u);
    // The call is recorded as one utility call, not as device calls.
    EXPECT_EQ(recorder->CallCount("D3DXCreateTextureFromFileInMemoryEx"), 2);
    // The loader's own texture creation does not show up as a recorded CreateTexture call.
    EXPECT_EQ(recorder->CallCount("CreateTexture"), 0);
}

TEST_F(TextureLoading, RefusesOtherLayoutsAndFilesShorterThanTheirRows)
{
    TestDevice dev(d3d8::Backend::Record, 16, 16);
    // A 3 x 2 grey file: rows of 9 bytes padded to 12, so 122 + 24 = 146 bytes.
    const auto good = BitmapFile(3, 2, 3, std::vector<BYTE>(18, 100));
    struct Case {
        const char* name;
        std::size_t offset;  // byte to change, or npos
        BYTE value;
        UINT size;  // 0: the whole file
        HRESULT expected;
    };
    const std::size_t npos = std::size_t(-1);
    // The offsets point into the headers: 14 is the header size, 28 the bit count, 30 the
    // compression, 25 the top byte of the height and 21 the top byte of the width. Setting byte 11
    // to 0x10 moves the pixel offset from 122 to 0x107A = 4218, far past the 146-byte file.
    const Case cases[] = {
        {"valid", npos, 0, 0, S_OK},
        {"one byte short", npos, 0, static_cast<UINT>(good.size() - 1), D3DXERR_INVALIDDATA},
        {"header only", npos, 0, 122, D3DXERR_INVALIDDATA},
        {"shorter than a header", npos, 0, 40, D3DXERR_INVALIDDATA},
        {"not a bitmap", 0, 'X', 0, D3DXERR_INVALIDDATA},
        {"other header size", 14, 40, 0, D3DXERR_INVALIDDATA},
        {"16 bits", 28, 16, 0, D3DXERR_INVALIDDATA},
        {"compressed 24 bits", 30, 1, 0, D3DXERR_INVALIDDATA},
        {"bottom-up rows", 25, 0x00, 0, D3DXERR_INVALIDDATA},
        {"pixel data beyond the end", 11, 0x10, 0, D3DXERR_INVALIDDATA},
        {"huge width", 21, 0x7F, 0, D3DXERR_INVALIDDATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> file = good;
        if (c.offset != npos)
            file[c.offset] = c.value;
        // The height -2 is stored as FE FF FF FF, so clearing byte 25 alone would give 0x00FFFFFE;
        // bytes 22..24 are rewritten as well so the height becomes +2.
        if (c.offset == 25)  // height +2 instead of -2
            file[22] = 2, file[23] = 0, file[24] = 0;
        // The out pointer is preset to a non-null value, so every refused load must write null
        // into it.
        IDirect3DTexture8* t = reinterpret_cast<IDirect3DTexture8*>(1);
        EXPECT_EQ(Load(dev.get(), file, D3DFMT_R8G8B8, &t, c.size ? c.size : static_cast<UINT>(file.size())),
                  c.expected);
        if (c.expected == S_OK && t)
            t->Release();
        else
            EXPECT_EQ(t, nullptr);
    }
    // 32 bits with other masks, other formats and options.
    std::vector<BYTE> masks = BitmapFile(1, 1, 4, {1, 2, 3, 4});
    // Setting the red mask to 0x000000FF leaves the 32-bit file with masks the loader refuses.
    Put32(masks, 54, 0x000000FF);
    IDirect3DTexture8* t = nullptr;
    EXPECT_EQ(Load(dev.get(), masks, D3DFMT_A8R8G8B8, &t), D3DXERR_INVALIDDATA);
    EXPECT_EQ(Load(dev.get(), good, D3DFMT_D24S8, &t), D3DERR_INVALIDCALL);
    // An explicit size of 4 x 2 that differs from the file's 3 x 2 is refused as an invalid call.
    EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev.get(), good.data(), static_cast<UINT>(good.size()), 4, 2, 0, 0,
                                                  D3DFMT_R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                  nullptr, nullptr, &t),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(Load(dev.get(), good, D3DFMT_R8G8B8, nullptr), D3DERR_INVALIDCALL);
    // Null data counts as invalid data, not as an invalid call.
    EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev.get(), nullptr, 100, 0, 0, 0, 0, D3DFMT_R8G8B8,
                                                  D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                                  &t),
              D3DXERR_INVALIDDATA);
    // A scripted failure comes back as it is.
    recorder->ScriptResults("D3DXCreateTextureFromFileInMemoryEx", {E_OUTOFMEMORY});
    EXPECT_EQ(Load(dev.get(), good, D3DFMT_R8G8B8, &t), E_OUTOFMEMORY);
    // No texture is left alive: the refused loads created none, and the valid one was released
    // inside the loop.
    EXPECT_EQ(d3d8::GetLiveObjects().textures, 0);
}
