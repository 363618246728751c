// Fonts: faces found through fontconfig, glyphs rasterised by FreeType with
// grey-scale anti-aliasing into an atlas texture, drawn through the device as
// coverage quads.

#include "platform/d3d8/DeviceLayer.h"
#include "platform/d3d8/Recorder.h"
#include "platform/d3dx8/D3DX8.h"
#include "platform/paths/Paths.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Copied whole into each Font by D3DXCreateFont. `file` and `index` are the face file fontconfig
// picked and the face's index inside that file, which matters when one file holds several faces.
struct GdiFont {
    int height = 0;
    int weight = FW_NORMAL;
    bool italic = false;
    std::string face;
    std::string file;  // the face file fontconfig chose
    int index = 0;
};

namespace {

// The library is created once, on the first call, and shared by every font. If initialisation
// fails, the static stays null and every later call returns null too, because it is never
// initialised again.
FT_Library FreeType()
{
    static FT_Library library = [] {
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    return library;
}

// Asks fontconfig for the best scalable match. Weights of 600 and above ask for bold and all lower
// weights for regular: FW_NORMAL 400 gives regular, FW_BOLD 700 gives bold. It fails when
// fontconfig cannot start, nothing matches, or the match carries no file path. `index` is only
// written when the match reports one.
bool ResolveFace(const std::string& face, int weight, bool italic, std::string& file, int& index)
{
    if (!FcInit())
        return false;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.empty() ? "sans-serif" : face.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The configuration and default substitutions must run before matching, so that aliases such
    // as "Arial" or "sans-serif" turn into installed families.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return false;
    FcChar8* path = nullptr;
    int faceIndex = 0;
    // `path` points into `match`, so it is copied into `file` before `match` is destroyed below.
    const bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (found) {
        file = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex) == FcResultMatch)
            index = faceIndex;
    }
    FcPatternDestroy(match);
    return found;
}

// UTF-8 text as code points; a byte that starts no valid sequence stands for
// itself (as an 8-bit Latin-1 character).
std::u32string Decode(const char* text, std::size_t length)
{
    std::u32string out;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    while (i < length) {
        const unsigned char c = s[i];
        int extra = 0;
        char32_t cp = c;
        // Lead bytes C2–DF start two-byte sequences, E0–EF three-byte ones and F0–F4 four-byte
        // ones. C0, C1, F5–FF and lone continuation bytes keep `extra` at 0 and so take the
        // single-byte path.
        if (c >= 0xC2 && c <= 0xDF)
            extra = 1, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
            extra = 2, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            extra = 3, cp = c & 0x07;
        // All continuation bytes must lie inside the text. Example: length 2 with E2 at i = 0
        // gives 0 + 2 < 2, which is false, so E2 becomes U+00E2.
        bool valid = extra > 0 && i + static_cast<std::size_t>(extra) < length;
        for (int k = 1; valid && k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                valid = false;
            else
                cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Rejects overlong three- and four-byte forms, values above U+10FFFF and surrogates.
        // Two-byte overlong forms are already excluded by starting the range at C2. Example: E0 80
        // 80 decodes to 0, which is below 0x800, so it is invalid.
        if (valid && ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                      (cp >= 0xD800 && cp <= 0xDFFF)))
            valid = false;
        if (valid) {
            out.push_back(cp);
            i += static_cast<std::size_t>(extra) + 1;
        } else {
            // Only the lead byte is consumed on failure, so any continuation bytes after it are
            // each emitted as Latin-1 characters of their own.
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

std::string QuoteText(const char* text, std::size_t length)
{
    std::string quoted = "\"";
    quoted.append(text, length);
    quoted += '"';
    return quoted;
}

std::string RectText(const RECT& r)
{
    std::string text = "(";
    text += std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
            std::to_string(r.bottom) + ")";
    return text;
}

std::string FormatText(DWORD format)
{
    return d3d8::FlagsText(format, {{DT_CALCRECT, "DT_CALCRECT"}, {DT_SINGLELINE, "DT_SINGLELINE"}, {DT_BOTTOM, "DT_BOTTOM"}},
                           "DT_TOP");
}

// Numbers fonts in order of creation for their log names ("Font1", "Font2", …). Numbers are never
// reused.
int g_fontSerial = 0;

// Reference counted, starting at one. It holds a device reference, a FreeType face over the bytes
// in m_file, a glyph cache, and an atlas texture that is created when the first visible glyph is
// drawn.
class Font final : public ID3DXFont {
public:
    Font(IDirect3DDevice8* device, const GdiFont& description, std::shared_ptr<const std::string> file, FT_Face face)
        : m_device(device), m_description(description), m_file(std::move(file)), m_face(face), m_name("Font" + std::to_string(++g_fontSerial))
    {
        // The device reference keeps the device alive as long as the font. It is dropped in the
        // destructor together with the matching CountFont(-1).
        m_device->AddRef();
        d3d8::CountFont(1);
        // Falls back to 2048 units when the face reports no units per em.
        const int upem = m_face->units_per_EM > 0 ? m_face->units_per_EM : 2048;
        int ascender = m_face->ascender, descender = -m_face->descender;
        // The OS/2 Windows ascent and descent are preferred over FreeType's ascender and descender
        // when present, so a positive height maps to the same cell those metrics define.
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(m_face, FT_SFNT_OS2)); os2 && os2->usWinAscent > 0) {
            ascender = os2->usWinAscent;
            descender = os2->usWinDescent;
        }
        const int cell = std::max(1, ascender + descender);
        double em;
        // Example with upem 2048, winAscent 1854 and winDescent 434, giving cell 2288. Height 20
        // gives em = 20·2048/2288 ≈ 17.90 px and line height 20. Height −16 gives em 16 and line
        // height round(17.875) = 18. Height 0 gives em ≈ 14.32 and line height 16.
        if (description.height > 0) {
            em = double(description.height) * upem / cell;
            m_lineHeight = description.height;
        } else {
            em = description.height < 0 ? -double(description.height) : 16.0 * upem / cell;
            m_lineHeight = std::max(1, static_cast<int>(std::lround(em * cell / upem)));
        }
        // The size is given in 26.6 fixed point at 72 dpi, so one point is one pixel: 17.90 px
        // becomes 1146.
        FT_Set_Char_Size(m_face, 0, static_cast<FT_F26Dot6>(std::lround(em * 64.0)), 72, 72);
        // The ascent is the baseline's offset below each line's top: 17.90·1854/2048 rounds to 16.
        m_ascent = static_cast<int>(std::lround(em * ascender / upem));
    }

    // The face is closed in the body, before the member m_file is destroyed, so FreeType never
    // reads freed bytes.
    ~Font()
    {
        if (m_atlas)
            m_atlas->Release();
        FT_Done_Face(m_face);
        m_device->Release();
        d3d8::CountFont(-1);
    }

    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        // The release is logged before `delete this`, because Log reads m_name and m_device.
        const ULONG left = --m_refs;
        if (left == 0) {
            Log("Release", {});
            delete this;
        }
        return left;
    }

    HRESULT Begin() override
    {
        Log("Begin", {});
        m_begun = true;
        return S_OK;
    }

    // Begin and End only toggle a flag; DrawTextA draws whether or not Begin was called. End
    // without Begin fails.
    HRESULT End() override
    {
        Log("End", {});
        if (!m_begun)
            return D3DERR_INVALIDCALL;
        m_begun = false;
        return S_OK;
    }

    // Nothing is released or recreated here. The atlas and glyph cache survive a reset untouched.
    HRESULT OnLostDevice() override
    {
        Log("OnLostDevice", {});
        return S_OK;
    }

    HRESULT OnResetDevice() override
    {
        Log("OnResetDevice", {});
        return S_OK;
    }

    INT DrawTextA(const char* text, INT count, RECT* rect, DWORD format, D3DCOLOR color) override
    {
        std::size_t length = 0;
        // count is capped at the terminated length: "abc" with count 10 gives 3.
        if (text)
            length = count < 0 ? std::char_traits<char>::length(text)
                               : std::min<std::size_t>(static_cast<std::size_t>(count),
                                                       std::char_traits<char>::length(text));
        // Logging comes before the argument checks, so calls with null arguments are recorded too.
        Log("DrawTextA", {text ? QuoteText(text, length) : std::string("NULL"), std::to_string(count),
                          rect ? RectText(*rect) : std::string("NULL"), FormatText(format), d3d8::HexText(color)});
        if (!text || !rect || length == 0)
            return 0;

        // Lines break at line feeds only (a carriage return before one is
        // part of the break).
        std::vector<std::u32string> lines(1);
        // Every carriage return is dropped, wherever it stands. Each line feed starts a new,
        // possibly empty, line.
        for (char32_t c : Decode(text, length)) {
            if (c == U'\n')
                lines.emplace_back();
            else if (c != U'\r')
                lines.back().push_back(c);
        }
        // Every line counts, including empty ones: "a\n" is two lines, twice the line height.
        const int height = static_cast<int>(lines.size()) * m_lineHeight;
        if (format & DT_CALCRECT) {
            // Measuring uses only advances (GlyphOf with draw false), so no bitmap is rendered and
            // the atlas is not touched.
            int widest = 0;
            for (const auto& line : lines)
                widest = std::max(widest, LineWidth(line));
            rect->right = rect->left + widest;
            rect->bottom = rect->top + height;
            return height;
        }

        int top = rect->top;
        // Example: rect top 0, bottom 100, line height 20 gives a top of 80. Further lines, if the
        // text has line feeds, still follow below and are clipped away by rect.
        if ((format & DT_SINGLELINE) && (format & DT_BOTTOM))
            top = rect->bottom - m_lineHeight;
        std::vector<d3d8::TextQuad> quads;
        for (std::size_t n = 0; n < lines.size(); ++n) {
            // A glyph's bitmap top sits `top` pixels above the baseline, hence `baseline - g->top`
            // when the glyph is added below.
            const int baseline = top + static_cast<int>(n) * m_lineHeight + m_ascent;
            int pen = rect->left;
            for (char32_t c : lines[n]) {
                const Glyph* g = GlyphOf(c, true);
                // A character FreeType cannot load is skipped without moving the pen.
                if (!g)
                    continue;
                if (g->width > 0 && g->height > 0)
                    AddClipped(quads, *g, pen + g->left, baseline - g->top, *rect);
                pen += g->advance;
            }
        }
        // If the atlas was never created, nothing is drawn, yet the height is still returned. A
        // failed draw returns −1 instead.
        if (!quads.empty() && m_atlas) {
            if (FAILED(d3d8::DrawTextQuads(m_device, m_atlas, quads, color)))
                return -1;
        }
        return height;
    }

private:
    // x and y are the bitmap's top-left corner in the atlas; left and top are FreeType's bitmap
    // offsets from the pen and baseline; advance is in whole pixels. inAtlas means the bitmap
    // metrics and atlas place are current.
    struct Glyph {
        int x = 0, y = 0, width = 0, height = 0;  // place in the atlas
        int left = 0, top = 0, advance = 0;
        bool inAtlas = false;
    };

    // The atlas is a square A8R8G8B8 texture. A glyph wider or taller than this gets no quads.
    static constexpr int AtlasSize = 512;

    void Log(const char* call, std::vector<std::string> args)
    {
        // Names look like "Font1.DrawTextA". Nothing is logged when the device has no recorder.
        if (d3d8::Recorder* recorder = d3d8::RecorderOf(m_device))
            recorder->Log(m_name + "." + call, std::move(args));
    }

    int LineWidth(const std::u32string& line)
    {
        // A plain sum of rounded advances, with no kerning and no bitmap overhang.
        int width = 0;
        for (char32_t c : line)
            if (const Glyph* g = GlyphOf(c, false))
                width += g->advance;
        return width;
    }

    // The glyph's metrics, and with `draw` its place in the atlas.
    const Glyph* GlyphOf(char32_t c, bool draw)
    {
        auto it = m_glyphs.find(c);
        // An entry cached by LineWidth carries metrics only, so drawing it renders and places it
        // afresh. So does an entry whose place was dropped by an atlas restart.
        if (it != m_glyphs.end() && (!draw || it->second.inAtlas))
            return &it->second;
        if (FT_Load_Char(m_face, c, FT_LOAD_DEFAULT | (draw ? FT_LOAD_RENDER : 0)) != 0)
            return nullptr;
        Glyph& g = m_glyphs[c];
        const FT_GlyphSlot slot = m_face->glyph;
        // 26.6 advances are rounded to the nearest pixel: 570 (8.906 px) + 32 = 602, and 602 >> 6
        // = 9.
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        if (!draw)
            return &g;
        const FT_Bitmap& bitmap = slot->bitmap;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(bitmap.width);
        g.height = static_cast<int>(bitmap.rows);
        // Set before the size checks, so blank glyphs (such as a space) and glyphs that could not
        // be placed are cached as drawable with zero size. They produce no quad and are not
        // reloaded.
        g.inAtlas = true;
        if (g.width == 0 || g.height == 0)
            return &g;
        if (g.width > AtlasSize || g.height > AtlasSize || !EnsureAtlas())
            return g.width = g.height = 0, &g;
        if (!Place(g)) {
            // Full: start the atlas again (glyphs already placed are drawn
            // from their new places next time).
            for (auto& entry : m_glyphs)
                entry.second.inAtlas = false;
            // After the restart only this glyph is placed. Every other cached glyph is rendered
            // and placed again on its next use, and its old pixels are simply overwritten.
            g.inAtlas = true;
            m_shelfX = m_shelfY = m_shelfHeight = 0;
            if (!Place(g))
                return g.width = g.height = 0, &g;
        }
        D3DLOCKED_RECT locked{};
        if (FAILED(m_atlas->LockRect(0, &locked, nullptr, 0)))
            return g.width = g.height = 0, &g;
        auto* pixels = static_cast<DWORD*>(locked.pBits);
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                // The coverage byte becomes the alpha over white, so the colour passed to
                // DrawTextQuads tints the text.
                const DWORD coverage = bitmap.buffer[y * bitmap.pitch + x];
                pixels[(g.y + y) * AtlasSize + g.x + x] = coverage << 24 | 0x00FFFFFFu;
            }
        m_atlas->UnlockRect(0);
        return &g;
    }

    bool EnsureAtlas()
    {
        // Created on the first visible glyph. It is filled with white at zero alpha, so unused
        // texels add no coverage.
        if (m_atlas)
            return true;
        if (FAILED(d3d8::CreateUnrecordedTexture(m_device, AtlasSize, AtlasSize, 1, D3DFMT_A8R8G8B8, &m_atlas, true)))
            return false;
        D3DLOCKED_RECT locked{};
        if (SUCCEEDED(m_atlas->LockRect(0, &locked, nullptr, 0))) {
            std::fill_n(static_cast<DWORD*>(locked.pBits), AtlasSize * AtlasSize, 0x00FFFFFFu);
            m_atlas->UnlockRect(0);
        }
        return true;
    }

    // Shelf packing with a pixel of space around each glyph.
    bool Place(Glyph& g)
    {
        // Example: shelfX 500 and width 15 give 500 + 15 + 1 = 516 > 512, so a new shelf starts at
        // shelfY + shelfHeight + 1.
        if (m_shelfX + g.width + 1 > AtlasSize) {
            m_shelfY += m_shelfHeight + 1;
            m_shelfX = 0;
            m_shelfHeight = 0;
        }
        if (m_shelfY + g.height + 1 > AtlasSize)
            return false;
        // The `+ 1` leaves a one-pixel gap before the glyph, and the shelf height keeps one below
        // it, so neighbouring glyphs never touch.
        g.x = m_shelfX + 1;
        g.y = m_shelfY + 1;
        m_shelfX += g.width + 1;
        m_shelfHeight = std::max(m_shelfHeight, g.height + 1);
        return true;
    }

    static void AddClipped(std::vector<d3d8::TextQuad>& quads, const Glyph& g, int x, int y, const RECT& clip)
    {
        // The screen box is clipped to `clip`, and the texture box is shifted by the same amounts,
        // so the visible part samples matching texels. Example: x = −3, width 10 and clip.left 0
        // give x0 = 0 and u starting at g.x + 3.
        const int x0 = std::max<int>(x, clip.left), y0 = std::max<int>(y, clip.top);
        const int x1 = std::min<int>(x + g.width, clip.right), y1 = std::min<int>(y + g.height, clip.bottom);
        if (x1 <= x0 || y1 <= y0)
            return;
        // Texel positions become 0..1 coordinates by dividing by the atlas side.
        const float s = 1.0f / AtlasSize;
        quads.push_back(d3d8::TextQuad{float(x0), float(y0), float(x1), float(y1), (g.x + x0 - x) * s,
                                       (g.y + y0 - y) * s, (g.x + x1 - x) * s, (g.y + y1 - y) * s});
    }

    // Starts at one for the reference D3DXCreateFont hands to the caller.
    ULONG m_refs = 1;
    IDirect3DDevice8* m_device;
    GdiFont m_description;
    std::shared_ptr<const std::string> m_file;  // the face's bytes, read by FreeType while it lives
    FT_Face m_face;
    std::string m_name;
    int m_lineHeight = 1;
    int m_ascent = 0;
    bool m_begun = false;
    std::map<char32_t, Glyph> m_glyphs;
    IDirect3DTexture8* m_atlas = nullptr;
    // The shelf cursor: m_shelfX is the end of the last glyph on the current shelf, m_shelfY is
    // the shelf's top, and m_shelfHeight is its tallest glyph plus the gap.
    int m_shelfX = 0, m_shelfY = 0, m_shelfHeight = 0;
};

} // namespace

// Only height, weight, italic and face are used; the other arguments are ignored. On failure the
// unique_ptr frees the description and null is returned.
HFONT CreateFontA(int height, int, int, int, int weight, DWORD italic, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                  DWORD, const char* face)
{
    auto font = std::make_unique<GdiFont>();
    font->height = height;
    font->weight = weight;
    font->italic = italic != 0;
    font->face = face ? face : "";
    if (!FreeType() || !ResolveFace(font->face, weight, font->italic, font->file, font->index))
        return nullptr;
    return font.release();
}

// Deleting null does nothing and reports FALSE.
BOOL DeleteObject(HFONT font)
{
    delete font;
    return font ? TRUE : FALSE;
}

HRESULT D3DXCreateFont(IDirect3DDevice8* device, HFONT font, ID3DXFont** out)
{
    if (out)
        *out = nullptr;
    // A scripted result from the recorder is returned before any checks, with *out left null.
    if (d3d8::Recorder* recorder = d3d8::RecorderOf(device)) {
        recorder->Log("D3DXCreateFont", {font ? "\"" + font->face + "\" " + std::to_string(font->height) + " " +
                                                    std::to_string(font->weight) + (font->italic ? " italic" : "")
                                              : std::string("NULL")});
        if (auto scripted = recorder->TakeScripted("D3DXCreateFont"))
            return *scripted;
    }
    if (!device || !font || !out || !FreeType())
        return D3DERR_INVALIDCALL;
    // The whole face file is read and then kept alive by the Font through a shared_ptr, because
    // FreeType's memory faces read the caller's buffer for as long as the face lives.
    std::optional<std::string> bytes = platform::paths::ReadFile(platform::paths::ToInternal(font->file));
    if (!bytes || bytes->empty())
        return D3DXERR_INVALIDDATA;
    auto file = std::make_shared<const std::string>(std::move(*bytes));
    FT_Face face = nullptr;
    // font->index selects the face inside a file that holds several.
    if (FT_New_Memory_Face(FreeType(), reinterpret_cast<const FT_Byte*>(file->data()),
                           static_cast<FT_Long>(file->size()), font->index, &face) != 0)
        return D3DXERR_INVALIDDATA;
    *out = new Font(device, *font, std::move(file), face);
    return S_OK;
}
