/*
 * Draws and writes the client's GUI skin pictures from one table of entries. Each entry names a
 * Targa file and gives its size and a Kind; Paint draws it, and draws it again highlighted when
 * the entry has a twin. GuiPictureTable lists the same names and sizes in the same order without
 * drawing, and it stays in step because both go through Entries and TwinName. Emoticons reuse the
 * avatars' FaceShape values, avatar slots reuse AvatarPicture, and the About background is written
 * separately as a bitmap.
 */
#include "tools/mkcontent/GuiPictures.h"

#include "client/services/TargaImageHandler.h"
#include "platform/paths/Paths.h"
#include "tools/mkcontent/AvatarContent.h"
#include "tools/mkcontent/BitmapWriter.h"
#include "tools/mkcontent/Canvas.h"

#include <cstdio>
#include <functional>

namespace korvanth::mkcontent {

namespace {

// Dark and light frame blues for borders and separators, then the button face pair, then the
// symbol colour plain and highlighted.
const Rgba Frame{28, 40, 78, 255};
const Rgba FrameLight{70, 96, 170, 255};
const Rgba Face{58, 74, 120, 255};
const Rgba FaceLight{96, 120, 190, 255};
const Rgba Glyph{235, 240, 250, 255};
const Rgba GlyphLit{255, 230, 120, 255};
// The rows of the status display in its picture.
constexpr int StatusDisplayTop = 10;
constexpr int StatusDisplayHeight = 28;

// Chooses which drawing Paint uses for an entry.
enum class Kind {
    TopBorder,
    SideBorder,
    FrameTop,
    FrameSide,
    FrameBottom,
    Button,
    Separator,
    Spacer,
    StatusDisplay,
    Status,
    Row,
    Slider,
    Thumb,
    Tab,
    Emoticon,
    Avatar,
    PullDown
};

// One entry of the picture table.
struct Entry {
    std::string name;
    int width;
    int height;
    Kind kind;
    bool twin = false; // a highlighted twin "<name>_HL.tga" is written too
    Rgba colour{}; // presence and row pictures
    int number = 0; // emoticon or avatar number (1-based)
};

// A button's symbol, chosen by its name.
void DrawGlyph(Canvas& c, const std::string& name, Rgba g)
{
    // The symbol scales with the smaller side: s is 30% of it, so a 25 x 22 button gets s = 6.6.
    const float w = static_cast<float>(c.Width());
    const float h = static_cast<float>(c.Height());
    const float cx = w / 2.0f;
    const float cy = h / 2.0f;
    const float s = std::min(w, h) * 0.3f;
    auto has = [&name](const char* part) { return name.find(part) != std::string::npos; };
    // The first matching name part wins, so the order counts. BTN_About_Close gets the cross
    // rather than the About mark, BTN_STS_Online gets the green dot, and a name matching nothing
    // gets no symbol.
    if (has("Close") || has("ChatClose")) {
        c.Line(cx - s, cy - s, cx + s, cy + s, 2.5f, g);
        c.Line(cx - s, cy + s, cx + s, cy - s, 2.5f, g);
    } else if (has("Minimize")) {
        c.Line(cx - s, cy + s * 0.6f, cx + s, cy + s * 0.6f, 3.0f, g);
    } else if (has("Help")) {
        c.Ring(cx, cy - s * 0.3f, s * 0.6f, 2.0f, g);
        c.FillCircle(cx, cy + s, 1.6f, g);
    } else if (has("Emoticon")) {
        c.Ring(cx, cy, s, 2.0f, g);
        c.FillCircle(cx - s * 0.35f, cy - s * 0.25f, 1.5f, g);
        c.FillCircle(cx + s * 0.35f, cy - s * 0.25f, 1.5f, g);
        c.Line(cx - s * 0.45f, cy + s * 0.35f, cx + s * 0.45f, cy + s * 0.35f, 1.5f, g);
    } else if (has("BuddyList")) {
        c.FillCircle(cx - s * 0.45f, cy - s * 0.4f, s * 0.35f, g);
        c.FillCircle(cx + s * 0.45f, cy - s * 0.4f, s * 0.35f, g);
        c.FillRect(static_cast<int>(cx - s), static_cast<int>(cy), static_cast<int>(2 * s), static_cast<int>(s * 0.8f),
                   g);
    } else if (has("STS_Online") || has("Status")) {
        c.FillCircle(cx, cy, s * 0.7f, Rgba{90, 220, 90, 255});
        c.Ring(cx, cy, s * 0.7f, 1.5f, g);
    } else if (has("STS_Away")) {
        c.FillCircle(cx, cy, s * 0.7f, Rgba{240, 200, 60, 255});
    } else if (has("STS_Offline")) {
        c.FillCircle(cx, cy, s * 0.7f, Rgba{200, 70, 60, 255});
    } else if (has("Config")) {
        c.Ring(cx, cy, s * 0.7f, 3.0f, g);
        // Draws four spokes from the centre, to the right, down, left and up, over the ring.
        for (int k = 0; k < 4; ++k) {
            const float dx = (k % 2 == 0 ? 1.0f : 0.0f) * s;
            const float dy = (k % 2 == 1 ? 1.0f : 0.0f) * s;
            const float sign = k < 2 ? 1.0f : -1.0f;
            c.Line(cx, cy, cx + sign * dx, cy + sign * dy, 2.5f, g);
        }
    } else if (has("File")) {
        c.FillRect(static_cast<int>(cx - s * 0.6f), static_cast<int>(cy - s), static_cast<int>(s * 1.2f),
                   static_cast<int>(2 * s), g);
        // Two text lines across the page, drawn in the face colour.
        c.Line(cx - s * 0.3f, cy - s * 0.3f, cx + s * 0.3f, cy - s * 0.3f, 1.0f, Face);
        c.Line(cx - s * 0.3f, cy + s * 0.2f, cx + s * 0.3f, cy + s * 0.2f, 1.0f, Face);
    } else if (has("About")) {
        c.FillCircle(cx, cy - s * 0.7f, 1.8f, g);
        c.Line(cx, cy - s * 0.2f, cx, cy + s, 2.5f, g);
    } else if (has("Send") || has("Right")) {
        c.Line(cx - s, cy, cx + s, cy, 2.5f, g);
        c.Line(cx + s, cy, cx + s * 0.3f, cy - s * 0.6f, 2.5f, g);
        c.Line(cx + s, cy, cx + s * 0.3f, cy + s * 0.6f, 2.5f, g);
    } else if (has("Left")) {
        c.Line(cx + s, cy, cx - s, cy, 2.5f, g);
        c.Line(cx - s, cy, cx - s * 0.3f, cy - s * 0.6f, 2.5f, g);
        c.Line(cx - s, cy, cx - s * 0.3f, cy + s * 0.6f, 2.5f, g);
    } else if (has("Ok")) {
        c.Line(cx - s, cy, cx - s * 0.3f, cy + s * 0.6f, 2.5f, g);
        c.Line(cx - s * 0.3f, cy + s * 0.6f, cx + s, cy - s * 0.7f, 2.5f, g);
    } else if (has("PickAvatar")) {
        c.FillCircle(cx, cy - s * 0.4f, s * 0.45f, g);
        c.FillRect(static_cast<int>(cx - s * 0.6f), static_cast<int>(cy + s * 0.1f), static_cast<int>(s * 1.2f),
                   static_cast<int>(s * 0.8f), g);
    } else if (has("Add")) {
        c.Line(cx - s, cy, cx + s, cy, 3.0f, g);
        c.Line(cx, cy - s, cx, cy + s, 3.0f, g);
    }
}

// An emoticon face bent as its emotion bends the avatars' faces.
Canvas EmoticonFace(int number, bool highlighted)
{
    // number is 1-based. Entries passes 1 to 15 and there are fifteen names, so every index is in
    // range.
    const std::string& emotion = EmotionNames()[static_cast<std::size_t>(number - 1)];
    const FaceShape shape = FaceShapeOf(emotion);
    Canvas c(32, 32, highlighted ? Rgba{255, 245, 200, 255} : Rgba{255, 255, 255, 255});
    // Angry, devilish and embarrassed faces are red, sad and crying faces are blue, and the rest
    // are yellow.
    const bool red = emotion == "angry" || emotion == "devilish" || emotion == "embarrassed";
    const Rgba face =
        red ? Rgba{240, 110, 80, 255}
            : (emotion == "sad" || emotion == "crying" ? Rgba{170, 200, 240, 255} : Rgba{250, 210, 60, 255});
    const Rgba ink{70, 35, 15, 255};
    c.FillCircle(16.0f, 16.0f, 13.0f, face);
    c.Ring(16.0f, 16.0f, 13.0f, 1.5f, Rgba{120, 80, 20, 255});
    c.FillCircle(11.5f, 12.5f, 2.0f, ink);
    // For wink, the right eye shrinks to a small dot.
    c.FillCircle(20.5f, 12.5f, emotion == "wink" ? 0.8f : 2.0f, ink);
    // Brows: raised and tilted like the avatars'.
    const float brow = 8.5f - shape.raise;
    // Each brow runs from its outer end to its inner end, and picture y grows downward. A positive
    // tilt therefore lifts the inner end by 0.6 tilt and drops the outer end by the same amount; a
    // positive raise moves the whole brow up.
    c.Line(8.5f, brow + 0.6f * shape.tilt, 13.5f, brow - 0.6f * shape.tilt, 1.3f, ink);
    c.Line(18.5f, brow - 0.6f * shape.tilt, 23.5f, brow + 0.6f * shape.tilt, 1.3f, ink);
    // Mouth: corners up for a positive curve, open by the opening.
    const float open = shape.open * 1.5f;
    // Eight 1.5-pixel segments from x 10 to 22 trace a parabola with t from -1 to 1. The ends sit
    // at 21 - 1.5 curve and the middle at 21 + 1.5 curve, so smile puts the corners at 19.5 and
    // the middle at 22.5.
    for (int k = 0; k < 8; ++k) {
        const float x0 = 10.0f + static_cast<float>(k) * 1.5f;
        const float t0 = (x0 - 16.0f) / 6.0f;
        const float t1 = (x0 + 1.5f - 16.0f) / 6.0f;
        const float y0 = 21.0f - shape.curve * 3.0f * t0 * t0 + shape.curve * 1.5f;
        const float y1 = 21.0f - shape.curve * 3.0f * t1 * t1 + shape.curve * 1.5f;
        c.Line(x0, y0 - open, x0 + 1.5f, y1 - open, 1.6f, ink);
        if (open > 0.0f)
            c.Line(x0, y0 + open, x0 + 1.5f, y1 + open, 1.6f, ink);
    }
    c.Bevel(1, 1.0f, 0.8f);
    return c;
}

// A border piece of a skinned tool window.
Canvas BorderPiece(int width, int height, Kind kind)
{
    Canvas c(width, height);
    if (kind == Kind::FrameTop) {
        c.VerticalGradient(FrameLight, Frame);
        // A highlight bar two pixels high across the middle, starting at x 8 and running a third
        // of the width.
        c.FillRect(8, height / 2 - 1, width / 3, 2, Shade(FrameLight, 1.3f));
    } else {
        c.Fill(Frame);
    }
    c.Bevel(1, 1.4f, 0.6f);
    return c;
}

Canvas Paint(const Entry& e, bool highlighted)
{
    switch (e.kind) {
    case Kind::TopBorder: {
        Canvas c(e.width, e.height);
        c.VerticalGradient(FrameLight, Frame);
        // A fixed 120 x 6 highlight near the left, plus a dark two-pixel line along the bottom.
        c.FillRect(24, 12, 120, 6, Shade(FrameLight, 1.4f));
        c.FillRect(0, e.height - 2, e.width, 2, Shade(Frame, 0.6f));
        return c;
    }
    case Kind::SideBorder: {
        Canvas c(e.width, e.height);
        for (int y = 0; y < e.height; ++y)
            for (int x = 0; x < e.width; ++x)
                c.Set(x, y, Mix(FrameLight, Frame, static_cast<float>(x) / static_cast<float>(e.width)));
        c.Bevel(1, 1.3f, 0.6f);
        return c;
    }
    case Kind::FrameTop:
    case Kind::FrameSide:
    case Kind::FrameBottom: return BorderPiece(e.width, e.height, e.kind);
    case Kind::Button:
    case Kind::PullDown: {
        Canvas c(e.width, e.height);
        c.VerticalGradient(highlighted ? Shade(FaceLight, 1.25f) : FaceLight, highlighted ? Shade(Face, 1.3f) : Face);
        // The bevel grows with the button: 37 x 51 gives 3 pixels, 25 x 22 gives 1, and it is
        // never thinner than 1.
        c.Bevel(std::max(1, std::min(e.width, e.height) / 12), 1.35f, 0.6f);
        // A pull-down gets a down-pointing chevron instead of a symbol chosen by name.
        if (e.kind == Kind::PullDown) {
            const float cx = e.width / 2.0f;
            c.Line(cx - 4.0f, e.height / 2.0f - 2.0f, cx, e.height / 2.0f + 2.0f, 2.0f, Glyph);
            c.Line(cx, e.height / 2.0f + 2.0f, cx + 4.0f, e.height / 2.0f - 2.0f, 2.0f, Glyph);
        } else {
            DrawGlyph(c, e.name, highlighted ? GlyphLit : Glyph);
        }
        return c;
    }
    case Kind::Separator: {
        Canvas c(e.width, e.height);
        c.VerticalGradient(Frame, Shade(Frame, 0.6f));
        c.FillRect(0, e.height / 2, e.width, 1, FrameLight);
        return c;
    }
    case Kind::Spacer: {
        Canvas c(e.width, e.height);
        c.VerticalGradient(Face, Frame);
        return c;
    }
    case Kind::StatusDisplay: {
        // The status texts' black display (white text on black, at (2, 12)
        // and (2, 23) of this picture), with a light rim.
        Canvas c(e.width, e.height);
        c.VerticalGradient(Face, Frame);
        // A one-pixel light rim on rows 9 to 38 surrounds the black area, which fills rows 10 to
        // 37 and is inset one pixel at each side.
        c.FillRect(0, StatusDisplayTop - 1, e.width, StatusDisplayHeight + 2, FrameLight);
        c.FillRect(1, StatusDisplayTop, e.width - 2, StatusDisplayHeight, Rgba{0, 0, 0, 255});
        return c;
    }
    case Kind::Status: {
        Canvas c(e.width, e.height);
        c.VerticalGradient(Face, Frame);
        c.FillCircle(e.width / 2.0f, e.height / 2.0f, 7.0f, e.colour);
        c.Ring(e.width / 2.0f, e.height / 2.0f, 7.0f, 1.2f, Glyph);
        return c;
    }
    case Kind::Row: {
        // Rows with _Blue in the name get a pale blue background and the others white; both get a
        // one-pixel grey line at the bottom.
        const bool blue = e.name.find("_Blue") != std::string::npos;
        Canvas c(e.width, e.height, blue ? Rgba{237, 243, 254, 255} : Rgba{255, 255, 255, 255});
        c.FillCircle(15.0f, 12.0f, 6.0f, e.colour);
        c.Ring(15.0f, 12.0f, 6.0f, 1.0f, Rgba{60, 60, 60, 255});
        c.FillRect(0, e.height - 1, e.width, 1, Rgba{200, 205, 215, 255});
        return c;
    }
    case Kind::Slider: {
        Canvas c(e.width, e.height, Rgba{255, 255, 255, 255});
        const bool dayNight = e.name.find("_DN") != std::string::npos;
        for (int x = 0; x < e.width; ++x) {
            // The track colour runs from left to right, and only the six middle rows are coloured.
            // DN sliders run from yellow to night blue.
            const float t = static_cast<float>(x) / static_cast<float>(e.width - 1);
            const Rgba track = dayNight ? Mix(Rgba{250, 220, 90, 255}, Rgba{30, 40, 110, 255}, t)
                                        : Mix(Rgba{200, 200, 210, 255}, Rgba{70, 120, 220, 255}, t);
            for (int y = e.height / 2 - 3; y < e.height / 2 + 3; ++y)
                c.Set(x, y, track);
        }
        return c;
    }
    case Kind::Thumb: {
        Canvas c(e.width, e.height);
        c.VerticalGradient(FaceLight, Face);
        c.Bevel(1, 1.4f, 0.6f);
        return c;
    }
    case Kind::Tab: {
        Canvas c(e.width, e.height);
        c.VerticalGradient(highlighted ? Shade(FaceLight, 1.25f) : Rgba{160, 165, 180, 255},
                           highlighted ? FaceLight : Rgba{110, 115, 130, 255});
        c.Bevel(1, 1.3f, 0.6f);
        return c;
    }
    case Kind::Emoticon: return EmoticonFace(e.number, highlighted);
    case Kind::Avatar: {
        const std::vector<AvatarInfo>& avatars = Avatars();
        // Only the first Avatars().size() numbers get an avatar's colours; higher numbers, here 5
        // to 16, draw the grey figure.
        const AvatarInfo* avatar =
            e.number <= static_cast<int>(avatars.size()) ? &avatars[static_cast<std::size_t>(e.number - 1)] : nullptr;
        return AvatarPicture(avatar, highlighted);
    }
    }
    // Reached only for a Kind value outside the enumerators; it gives a blank picture of the
    // entry's size.
    return Canvas(e.width, e.height);
}

std::string TwinName(const std::string& name, bool lowerCase)
{
    // The suffix goes before the last dot: BTN_Send.tga becomes BTN_Send_HL.tga, and
    // emoticon_01.tga becomes emoticon_01_hl.tga.
    const std::size_t dot = name.rfind('.');
    return name.substr(0, dot) + (lowerCase ? "_hl" : "_HL") + name.substr(dot);
}

std::vector<Entry> Entries()
{
    std::vector<Entry> entries = {
        // The main window's chrome; these sizes bind the 3D view.
        {"BDR_Top.tga", 437, 30, Kind::TopBorder},
        {"BDR_Left.tga", 20, 464, Kind::SideBorder},
        {"BDR_Right.tga", 21, 464, Kind::SideBorder},
        {"IMG_Sep_Render.tga", 396, 10, Kind::Separator},
        // Sizes from the window positions.
        {"BDR_BTN_Help.tga", 25, 22, Kind::Button, true},
        {"BDR_BTN_Minimize.tga", 27, 22, Kind::Button, true},
        {"BDR_BTN_Close.tga", 25, 22, Kind::Button, true},
        {"BTN_Emoticon.tga", 35, 51, Kind::Button, true},
        {"BTN_BuddyList.tga", 37, 51, Kind::Button, true},
        {"BTN_Status.tga", 37, 51, Kind::Button, true},
        {"BTN_Config.tga", 38, 51, Kind::Button, true},
        {"BTN_File.tga", 39, 51, Kind::Button, true},
        {"BTN_About.tga", 39, 51, Kind::Button, true},
        {"BTN_ChatClose.tga", 37, 51, Kind::Button, true},
        {"BTN_Send.tga", 39, 31, Kind::Button, true},
        {"IMG_Sep_Entry.tga", 396, 14, Kind::Separator},
        {"IMG_Sep_Convo.tga", 396, 9, Kind::Separator},
        {"IMG_Spacer_01.tga", 13, 51, Kind::Spacer},
        {"IMG_Spacer_02.tga", 100, 51, Kind::StatusDisplay},
        {"IMG_Status_Online.tga", 21, 51, Kind::Status, false, {90, 220, 90, 255}},
        {"IMG_Status_Offline.tga", 21, 51, Kind::Status, false, {200, 70, 60, 255}},
        {"IMG_Status_Away.tga", 21, 51, Kind::Status, false, {240, 200, 60, 255}},
        {"BTN_Convo.tga", 64, 14, Kind::Tab, true},
        {"BTN_Convo_Left.tga", 14, 14, Kind::Button, true},
        {"BTN_Convo_Right.tga", 14, 14, Kind::Button, true},
        // Tool windows.
        {"BTN_About_Close.tga", 18, 16, Kind::Button, true},
        {"BTN_CFG_Ok.tga", 60, 22, Kind::Button, true},
        {"BTN_PickAvatar.tga", 60, 22, Kind::Button, true},
        {"BTN_PullDown.tga", 16, 16, Kind::PullDown},
        {"SLD_Slider.tga", 150, 16, Kind::Slider},
        {"SLD_Slider_DN.tga", 150, 16, Kind::Slider},
        {"SLD_Thumb.tga", 10, 16, Kind::Thumb},
        {"BTN_STS_Online.tga", 100, 22, Kind::Button, true},
        {"BTN_STS_Away.tga", 100, 22, Kind::Button, true},
        {"BTN_STS_Offline.tga", 100, 22, Kind::Button, true},
        {"BTN_TXR_Send.tga", 60, 22, Kind::Button, true},
        {"BTN_BDY_Add.tga", 60, 22, Kind::Button, true},
        {"IMG_BDY_Online_Blue.tga", 198, 35, Kind::Row, false, {90, 200, 90, 255}},
        {"IMG_BDY_Online_White.tga", 198, 35, Kind::Row, false, {90, 200, 90, 255}},
        {"IMG_BDY_Idle_Blue.tga", 198, 35, Kind::Row, false, {240, 200, 60, 255}},
        {"IMG_BDY_Idle_White.tga", 198, 35, Kind::Row, false, {240, 200, 60, 255}},
        {"IMG_BDY_Offline_Blue.tga", 198, 35, Kind::Row, false, {170, 170, 170, 255}},
        {"IMG_BDY_Offline_White.tga", 198, 35, Kind::Row, false, {170, 170, 170, 255}},
    };
    // Each border set gives four pieces: a 25-pixel top and a 6-pixel bottom across the full
    // width, and 6-pixel sides filling the rest of the height. BDR_CFG_ (350 x 300) therefore gets
    // sides of 6 x 269.
    for (const BorderSet& set : BorderSets()) {
        const int top = 25;
        const int side = 6;
        const int bottom = 6;
        entries.push_back({set.prefix + "Top.tga", set.width, top, Kind::FrameTop});
        entries.push_back({set.prefix + "Left.tga", side, set.height - top - bottom, Kind::FrameSide});
        entries.push_back({set.prefix + "Right.tga", side, set.height - top - bottom, Kind::FrameSide});
        entries.push_back({set.prefix + "Bottom.tga", set.width, bottom, Kind::FrameBottom});
    }
    char name[64];
    // Fifteen emoticons, to match EmotionNames, which EmoticonFace indexes by this number.
    for (int k = 1; k <= 15; ++k) {
        std::snprintf(name, sizeof name, "emoticon_%02d.tga", k);
        entries.push_back({name, 32, 32, Kind::Emoticon, true, {}, k});
    }
    // Sixteen chooser slots stored in the avatars subfolder, which WriteGuiPictures creates first.
    for (int k = 1; k <= 16; ++k) {
        std::snprintf(name, sizeof name, "avatars/avatar_%02d.tga", k);
        entries.push_back({name, 32, 32, Kind::Avatar, true, {}, k});
    }
    return entries;
}

bool IsLowerCaseTwin(const Entry& entry)
{
    // Emoticon and avatar twins use the lower-case _hl suffix; every other twin uses _HL.
    return entry.kind == Kind::Emoticon || entry.kind == Kind::Avatar;
}

bool WritePicture(const std::string& guiFolder, const std::string& name, const Canvas& canvas)
{
    // Written from the RGBA bytes, so the pictures keep their alpha.
    return client::WriteTarga32(guiFolder + "\\" + name, canvas.Width(), canvas.Height(), canvas.Bytes());
}

} // namespace

const std::vector<BorderSet>& BorderSets()
{
    // The avatar and emoticon windows keep the grids' left margin (12 pixels
    // inside the 6-pixel side pieces) on the right of their last column of
    // 32-pixel pictures (at x 117 and 150).
    static const std::vector<BorderSet> sets = {
        {"BDR_CFG_", 350, 300}, {"BDR_BDY_", 210, 285}, {"BDR_AVT_", 167, 175}, {"BDR_EMO_", 200, 140},
        {"BDR_STS_", 135, 115}, {"BDR_ABT_", 265, 200}, {"BDR_TXR_", 300, 245},
    };
    return sets;
}

std::vector<GuiPicture> GuiPictureTable()
{
    std::vector<GuiPicture> table;
    // Each twin follows its plain entry, matching the order in which WriteGuiPictures writes them.
    for (const Entry& entry : Entries()) {
        table.push_back({entry.name, entry.width, entry.height});
        if (entry.twin)
            table.push_back({TwinName(entry.name, IsLowerCaseTwin(entry)), entry.width, entry.height});
    }
    return table;
}

bool WriteGuiPictures(const std::string& guiFolder)
{
    // The avatar picture names begin with avatars/, so that folder has to exist before the loop.
    if (!platform::paths::CreateDirectory(guiFolder + "\\avatars"))
        return false;
    for (const Entry& entry : Entries()) {
        // Stops at the first picture that cannot be written and leaves the earlier ones in place.
        if (!WritePicture(guiFolder, entry.name, Paint(entry, false)))
            return false;
        if (entry.twin && !WritePicture(guiFolder, TwinName(entry.name, IsLowerCaseTwin(entry)), Paint(entry, true)))
            return false;
    }
    // The About window's picture: a Windows bitmap, the version is printed
    // on it at y 39.
    Canvas about(231, 150);
    // The light band covers rows 30 to 51, which includes the version line at y 39. RgbBytes drops
    // the alpha because the bitmap is 24-bit.
    about.VerticalGradient(Rgba{30, 45, 100, 255}, Rgba{10, 15, 40, 255});
    about.FillRect(0, 30, 231, 22, Rgba{220, 225, 235, 255});
    about.FillCircle(115.0f, 100.0f, 28.0f, Rgba{250, 210, 60, 255});
    about.Ring(115.0f, 100.0f, 34.0f, 2.0f, Rgba{120, 150, 230, 255});
    // The canvas size always matches its bytes here, so the encoded bitmap is never empty.
    const std::string bitmap = EncodeBmp24(about.Width(), about.Height(), about.RgbBytes());
    return platform::paths::WriteFileAtomic(guiFolder + "\\BG_About.bmp", bitmap);
}

} // namespace korvanth::mkcontent
