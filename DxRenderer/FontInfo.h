#pragma once
// Describes a font for the renderer's text: face, cell height in pixels,
// weight and slant, and the colour text is drawn in. Every newly made
// description takes the next number of a process-wide counter as its id;
// copies keep the id, so a copy names the same loaded font.

#include "engine/core/ColorRGB.h"

#include <atomic>
#include <string>

namespace Tnx {

class FontInfo {
public:
    FontInfo() : m_id(s_nextID++) {}
    FontInfo(const FontInfo&) = default;
    FontInfo& operator=(const FontInfo&) = default;

    const std::string& GetFace() const { return m_face; }
    int GetHeight() const { return m_height; }
    bool IsBold() const { return m_bold; }
    bool IsItalic() const { return m_italic; }
    const ColorRGB& GetColor() const { return m_color; }
    int GetID() const { return m_id; }

    std::string& Face() { return m_face; }
    int& Height() { return m_height; }
    bool& Bold() { return m_bold; }
    bool& Italic() { return m_italic; }
    ColorRGB& Color() { return m_color; }

private:
    std::string m_face = "Arial";
    int m_height = 18;
    bool m_bold = false;
    bool m_italic = false;
    ColorRGB m_color = ColorRGB(1.0f, 1.0f, 1.0f);
    int m_id;

    static inline std::atomic<int> s_nextID{0};
};

} // namespace Tnx
