// Fonts: face resolution, measuring, drawing where the measure said (on the
// OpenGL back end) and the calls the recording back end keeps.

#include "platform/d3d8/Recorder.h"
#include "platform/d3d8/tests/support/DeviceTestSupport.h"
#include "platform/d3dx8/D3DX8.h"

#include <memory>

using namespace d3d8::test;

namespace {

// Lets std::unique_ptr free a font made by CreateFontA through DeleteObject, so every test
// releases its fonts even when an ASSERT returns early.
struct FontDeleter {
    void operator()(GdiFont* f) const { DeleteObject(f); }
};
using FontHandle = std::unique_ptr<GdiFont, FontDeleter>;

// bold picks FW_BOLD over FW_NORMAL and italic is passed straight on; width 0 and the zero
// escapement, orientation, underline and strike-out leave those at their defaults.
FontHandle MakeFont(const char* face, int height, bool bold = false, bool italic = false)
{
    return FontHandle(CreateFontA(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic, 0, 0, DEFAULT_CHARSET,
                                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, face));
}

// Starts from an empty rectangle at (x, y), and DT_CALCRECT moves only right and bottom, so with
// the defaults x = y = 0 the result's right is the text width and its bottom the height.
RECT Measure(ID3DXFont* font, const char* text, int x = 0, int y = 0)
{
    RECT r{x, y, x, y};
    font->DrawTextA(text, -1, &r, DT_CALCRECT | DT_BOTTOM, 0xFFFFFFFF);
    return r;
}

} // namespace

TEST(Fonts, MeasuringUsesTheCellHeightAndBreaksLinesOnlyAtLineFeeds)
{
    // The recording back end is enough here, because every call below only measures and nothing is
    // drawn.
    TestDevice dev(d3d8::Backend::Record, 64, 64);
    FontHandle regular = MakeFont("Arial", 18);
    FontHandle bold = MakeFont("Arial", 18, true);
    FontHandle tall = MakeFont("Arial", 36);
    // An empty face name must still give a usable font; the only check made on it is that it
    // measures wider than zero.
    FontHandle unset = MakeFont("", 18);
    ASSERT_TRUE(regular && bold && tall && unset);
    Ref<ID3DXFont> r, b, t, u;
    ASSERT_EQ(D3DXCreateFont(dev.get(), regular.get(), r.out()), S_OK);
    ASSERT_EQ(D3DXCreateFont(dev.get(), bold.get(), b.out()), S_OK);
    ASSERT_EQ(D3DXCreateFont(dev.get(), tall.get(), t.out()), S_OK);
    ASSERT_EQ(D3DXCreateFont(dev.get(), unset.get(), u.out()), S_OK);

    RECT rect{10, 20, 10, 20};
    // With DT_CALCRECT the return value is the text height, 18 for an 18-high font, and the top
    // stays at 20, so the bottom becomes 20 + 18 = 38.
    EXPECT_EQ(r->DrawTextA("Buddy World", -1, &rect, DT_CALCRECT | DT_BOTTOM, 0xFFFFFFFF), 18);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(rect.bottom, 38);
    // The width is checked only against a range; the checks after it compare against this measured
    // value instead of fixed numbers.
    const int width = rect.right - rect.left;
    EXPECT_GT(width, 60);
    EXPECT_LT(width, 110);
    // Wider when bold, twice as wide at twice the height (within hinting).
    EXPECT_GT(Measure(b.p, "Buddy World").right, width);
    // The 36-high font has its bottom at 36 because Measure starts at y = 0.
    EXPECT_NEAR(Measure(t.p, "Buddy World").right, 2 * width, 6);
    EXPECT_EQ(Measure(t.p, "Buddy World").bottom, 36);
    // Two lines: the widest decides, the height doubles; the count bounds the text.
    const RECT two = Measure(r.p, "Buddy\nBuddy World");
    // Two lines of 18 give a bottom of 36, and the right edge equals the one-line width because
    // "Buddy World" is the wider of the two lines.
    EXPECT_EQ(two.bottom, 36);
    EXPECT_EQ(two.right, width);
    RECT counted{0, 0, 0, 0};
    // A count of 5 stops before the line feed, so only "Buddy" is measured and one line height is
    // returned.
    EXPECT_EQ(r->DrawTextA("Buddy\nBuddy World", 5, &counted, DT_CALCRECT, 0xFFFFFFFF), 18);
    EXPECT_EQ(counted.right, Measure(r.p, "Buddy").right);
    // '&' is text, not a mnemonic marker.
    EXPECT_GT(Measure(r.p, "a&b").right, Measure(r.p, "ab").right);
    // UTF-8 text measures as its characters; a stray 8-bit byte still counts.
    EXPECT_EQ(Measure(r.p, "caf\xC3\xA9").right, Measure(r.p, "caf\xE9").right);
    EXPECT_GT(Measure(u.p, "Buddy").right, 0);
    RECT empty{5, 5, 5, 5};
    // Empty text and null text both measure as height 0.
    EXPECT_EQ(r->DrawTextA("", -1, &empty, DT_CALCRECT, 0xFFFFFFFF), 0);
    EXPECT_EQ(r->DrawTextA(nullptr, -1, &empty, DT_CALCRECT, 0xFFFFFFFF), 0);
    // Expects exactly four live fonts while r, b, t and u are still held.
    EXPECT_EQ(d3d8::GetLiveObjects().fonts, 4);
}

TEST(Fonts, RecordingKeepsEachFontsCallsInOrder)
{
    // Recording starts before the device exists and stops after the inner scope, so the device and
    // the font are already gone when live objects are counted at the end.
    auto recorder = d3d8::StartRecording();
    {
        TestDevice dev(d3d8::Backend::Record, 64, 64);
        FontHandle gdi = MakeFont("Arial", 18);
        Ref<ID3DXFont> font;
        ASSERT_EQ(D3DXCreateFont(dev.get(), gdi.get(), font.out()), S_OK);
        dev->BeginScene();
        // Drops the calls recorded while creating the device and the font, so the first kept call
        // belongs to the font, which the name extraction below relies on.
        recorder->ClearCalls();
        RECT rect{4, 6, 4, 6};
        font->Begin();
        // The measured rectangle is passed unchanged to the draw call, which must return the same
        // height as the measure.
        const INT h = font->DrawTextA("Hi", -1, &rect, DT_CALCRECT | DT_BOTTOM, 0xFFFFFFFF);
        EXPECT_EQ(font->DrawTextA("Hi", -1, &rect, DT_BOTTOM, 0xFFFFFFFF), h);
        font->End();
        font->OnLostDevice();
        font->OnResetDevice();
        // The recorder logs each rectangle as it was passed: the first call gets (4, 6, 4, 6) and
        // the second gets the measured one, with bottom 6 + 18 = 24.
        const std::string measured = "(4, 6, " + std::to_string(rect.right) + ", 24)";
        // Releasing the font here makes Release() the last recorded call.
        font.reset();
        // The font's recorded name is cut from the first call at the dot, so the expected texts do
        // not depend on how the recorder names objects.
        const std::string name = recorder->Calls().front().name.substr(0, recorder->Calls().front().name.find('.'));
        const std::vector<std::string> expected = {
            name + ".Begin()",
            name + ".DrawTextA(\"Hi\", -1, (4, 6, 4, 6), DT_CALCRECT|DT_BOTTOM, 0xFFFFFFFF)",
            name + ".DrawTextA(\"Hi\", -1, " + measured + ", DT_BOTTOM, 0xFFFFFFFF)",
            name + ".End()",
            name + ".OnLostDevice()",
            name + ".OnResetDevice()",
            name + ".Release()",
        };
        EXPECT_EQ(recorder->CallTexts(), expected);
        dev->EndScene();
        // The next D3DXCreateFont returns the scripted E_OUTOFMEMORY; the out pointer is preset to
        // a non-null value to check that the failure writes null into it.
        recorder->ScriptResults("D3DXCreateFont", {E_OUTOFMEMORY});
        ID3DXFont* failed = reinterpret_cast<ID3DXFont*>(1);
        EXPECT_EQ(D3DXCreateFont(dev.get(), gdi.get(), &failed), E_OUTOFMEMORY);
        EXPECT_EQ(failed, nullptr);
    }
    d3d8::StopRecording();
    EXPECT_EQ(d3d8::GetLiveObjects().Total(), 0);
}

TEST(Fonts, TextIsDrawnInsideTheRectangleItWasMeasuredIn)
{
    TestDevice dev(d3d8::Backend::Gl, 160, 60);
    PlainStates(dev.get());
    FontHandle gdi = MakeFont("Arial", 18);
    Ref<ID3DXFont> font;
    ASSERT_EQ(D3DXCreateFont(dev.get(), gdi.get(), font.out()), S_OK);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    // States the font must neither need nor disturb.
    dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_NEVER);
    dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
    dev->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    ASSERT_EQ(dev->BeginScene(), S_OK);
    RECT rect{20, 15, 20, 15};
    font->Begin();
    const INT h = font->DrawTextA("Hello & bye", -1, &rect, DT_CALCRECT | DT_BOTTOM, 0xFF00FF00);
    EXPECT_EQ(font->DrawTextA("Hello & bye", -1, &rect, DT_BOTTOM, 0xFF00FF00), h);
    font->End();
    ASSERT_EQ(dev->EndScene(), S_OK);
    DWORD zfunc = 0;
    dev->GetRenderState(D3DRS_ZFUNC, &zfunc);
    EXPECT_EQ(zfunc, static_cast<DWORD>(D3DCMP_NEVER));

    d3d8::Picture p;
    ASSERT_TRUE(d3d8::ReadBackBuffer(dev.get(), p));
    // Every non-black pixel must lie inside the measured rectangle, and since the text is pure
    // green, any red or blue channel above 8 counts as the wrong colour.
    int inside = 0, outside = 0, wrongColour = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const std::uint32_t c = p.Pixel(x, y);
            if ((c & 0x00FFFFFF) == 0)
                continue;
            const bool in = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
            (in ? inside : outside)++;
            if (Channel(c, 16) > 8 || Channel(c, 0) > 8)
                ++wrongColour;
        }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(wrongColour, 0);
    // Strokes reach full coverage somewhere, and the left end of the text
    // starts near the rectangle's left edge.
    bool solid = false, nearLeft = false;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) {
            // Green above 240 marks a pixel at full stroke coverage; nearLeft looks only at the
            // first four columns of the rectangle.
            if (Channel(p.Pixel(x, y), 8) > 240)
                solid = true;
            if (x < rect.left + 4 && Channel(p.Pixel(x, y), 8) > 0)
                nearLeft = true;
        }
    EXPECT_TRUE(solid);
    EXPECT_TRUE(nearLeft);

    // The same text drawn after the scene has ended (a frame's overlay text
    // comes between EndScene and Present) gives the same picture.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    // Drawn without BeginScene, after the scene has ended; the whole back buffer must match the
    // first picture byte for byte.
    font->Begin();
    EXPECT_EQ(font->DrawTextA("Hello & bye", -1, &rect, DT_BOTTOM, 0xFF00FF00), h);
    font->End();
    d3d8::Picture after;
    ASSERT_TRUE(d3d8::ReadBackBuffer(dev.get(), after));
    EXPECT_TRUE(after.rgba == p.rgba);
}
