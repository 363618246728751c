/*
 * Implements the text tree and its formatters. Lines and children live in vectors of optional
 * strings and owned child pointers, which grow on demand through SetEntry. AppendText walks the
 * tree depth first: each node's header line, then its other set lines indented four columns
 * further, then each child one level deeper. ToText, Write and SaveFile all take their text from
 * AppendText. The free functions build the "label value" strings that fill the lines, with
 * FormatText as their printf-style core.
 */
#include "engine/core/PrintTree.h"

#include "engine/core/ColorRGB.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"

#include <cfloat>
#include <cmath>
#include <cstdarg>

namespace Tnx {

namespace {

// Shared by lines and children. When index is past the end, the vector grows to index + growBy
// entries, and to at least index + 1; a negative growBy counts as zero. The new value then goes
// in, and the old one comes out through previous. For example, index 5 on an empty vector gives
// six entries with growBy 0 and eight with growBy 3.
template <class T>
void SetEntry(std::vector<T>& entries, int index, int growBy, T value, T& previous)
{
    const auto at = static_cast<std::size_t>(index);
    if (at >= entries.size()) {
        std::size_t length = at + static_cast<std::size_t>(growBy > 0 ? growBy : 0);
        if (length < at + 1) length = at + 1;
        entries.resize(length);
    }
    previous = std::move(entries[at]);
    entries[at] = std::move(value);
}

std::string Labelled(const char* label, const std::string& value)
{
    // A null label becomes an empty one, so the line then starts with the blank.
    std::string text = label ? label : "";
    text += ' ';
    text += value;
    return text;
}

} // namespace

PrintTree::PrintTree(int lineQuantity, int lineGrowBy, int childQuantity, int childGrowBy)
    : m_lineGrowBy(lineGrowBy), m_childGrowBy(childGrowBy),
      m_lines(static_cast<std::size_t>(lineQuantity > 0 ? lineQuantity : 0)),
      m_children(static_cast<std::size_t>(childQuantity > 0 ? childQuantity : 0))
{
}

std::optional<std::string> PrintTree::SetString(int index, std::string text)
{
    std::optional<std::string> previous;
    // A negative index stores nothing and returns an empty optional.
    if (index < 0) return previous;
    SetEntry(m_lines, index, m_lineGrowBy, std::optional<std::string>(std::move(text)), previous);
    return previous;
}

std::unique_ptr<PrintTree> PrintTree::SetChild(int index, std::unique_ptr<PrintTree> child)
{
    std::unique_ptr<PrintTree> previous;
    if (index < 0) return child;  // refused: the caller keeps it
    SetEntry(m_children, index, m_childGrowBy, std::move(child), previous);
    return previous;
}

const std::string* PrintTree::GetString(int index) const
{
    // A slot created by growth but never set is empty, so it also yields null.
    if (index < 0 || index >= GetLineQuantity() || !m_lines[index]) return nullptr;
    return &*m_lines[index];
}

const PrintTree* PrintTree::GetChild(int index) const
{
    if (index < 0 || index >= GetChildQuantity()) return nullptr;
    return m_children[index].get();
}

void PrintTree::AppendText(std::string& out, int depth, int tabSize) const
{
    const std::size_t indent = static_cast<std::size_t>(depth > 0 ? depth : 0) *
                               static_cast<std::size_t>(tabSize > 0 ? tabSize : 0);
    out.append(indent, ' ');
    // The depth label is padded so the text lines up: two spaces after a one-digit depth and one
    // after longer ones, as in "3:  " and "12: ".
    out += FormatText(depth > 9 ? "%d: " : "%d:  ", depth);
    if (m_lines.empty()) {
        out += "<no header>\n";
    } else {
        if (m_lines[0]) out += *m_lines[0];
        out += '\n';
    }
    for (std::size_t i = 1; i < m_lines.size(); ++i) {
        if (!m_lines[i]) continue;
        // Entries sit four columns past the node's indent; unset ones are skipped entirely.
        out.append(indent + 4, ' ');
        out += *m_lines[i];
        out += '\n';
    }
    for (const auto& child : m_children) {
        // Children are one level deeper, so their indent grows by tabSize at each level.
        if (child) child->AppendText(out, depth + 1, tabSize);
    }
}

std::string PrintTree::ToText(int tabSize) const
{
    std::string out;
    AppendText(out, 0, tabSize);
    return out;
}

bool PrintTree::Write(std::FILE* file, int depth, int tabSize) const
{
    std::string out;
    AppendText(out, depth, tabSize);
    // True only when every byte was accepted and the stream has no error flag; the file is not
    // closed here.
    return std::fwrite(out.data(), 1, out.size(), file) == out.size() && !std::ferror(file);
}

std::string FormatText(const char* format, ...)
{
    char small[256];
    va_list args;
    va_start(args, format);
    va_list copy;
    // The list is copied first because the sizing vsnprintf call consumes args; the copy feeds the
    // second pass.
    va_copy(copy, args);
    const int needed = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string text;
    // An encoding error gives an empty string.
    if (needed < 0) {
        va_end(copy);
        return text;
    }
    // Text shorter than 256 bytes is taken from the stack buffer. Longer text is formatted again
    // into a string sized needed + 1 for the terminator, then trimmed back to needed.
    if (static_cast<std::size_t>(needed) < sizeof small) {
        text.assign(small, static_cast<std::size_t>(needed));
    } else {
        text.resize(static_cast<std::size_t>(needed) + 1);
        std::vsnprintf(text.data(), text.size(), format, copy);
        text.resize(static_cast<std::size_t>(needed));
    }
    va_end(copy);
    return text;
}

std::string FloatText(float value)
{
    if (std::isnan(value)) return "NAN";
    // A value of magnitude FLT_MAX itself also prints as an infinity word rather than as digits.
    if (value <= -FLT_MAX) return "-INFINITY";
    if (value >= FLT_MAX) return "INFINITY";
    return FormatText("%f", static_cast<double>(value));
}

std::string DoubleText(double value)
{
    if (std::isnan(value)) return "NAN";
    if (value <= -DBL_MAX) return "-INFINITY";
    if (value >= DBL_MAX) return "INFINITY";
    // For a double, %lf behaves the same as %f in printf.
    return FormatText("%lf", value);
}

std::string FormatHeader(const TypeInfo& type, const char* objectName)
{
    // Without an object name, the header is just the type name.
    if (objectName) return FormatText("%s <%s>", type.GetName(), objectName);
    return type.GetName();
}

std::string CopyText(const char* label) { return label ? label : ""; }

std::string FormatEntry(const char* label, bool value) { return Labelled(label, value ? "true" : "false"); }
// A char prints as the raw character; an unsigned char prints as a number.
std::string FormatEntry(const char* label, char value) { return Labelled(label, std::string(1, value)); }
std::string FormatEntry(const char* label, unsigned char value) { return Labelled(label, FormatText("%u", value)); }
std::string FormatEntry(const char* label, short value) { return Labelled(label, FormatText("%hd", value)); }
std::string FormatEntry(const char* label, unsigned short value) { return Labelled(label, FormatText("%hu", value)); }
std::string FormatEntry(const char* label, int value) { return Labelled(label, FormatText("%d", value)); }
std::string FormatEntry(const char* label, unsigned int value) { return Labelled(label, FormatText("%u", value)); }
std::string FormatEntry(const char* label, long value) { return Labelled(label, FormatText("%ld", value)); }
std::string FormatEntry(const char* label, unsigned long value) { return Labelled(label, FormatText("%lu", value)); }
std::string FormatEntry(const char* label, float value) { return Labelled(label, FloatText(value)); }
std::string FormatEntry(const char* label, double value) { return Labelled(label, DoubleText(value)); }
std::string FormatEntry(const char* label, const void* address) { return Labelled(label, FormatText("%p", address)); }
// A null text prints as "(null)".
std::string FormatEntry(const char* label, const char* text) { return Labelled(label, text ? text : "(null)"); }

std::string FormatEntry(const char* label, const Vector2& value)
{
    return Labelled(label, "(x: " + FloatText(value.x) + ", y: " + FloatText(value.y) + ")");
}

std::string FormatEntry(const char* label, const Vector3& value)
{
    return Labelled(label, "(x: " + FloatText(value.x) + ", y: " + FloatText(value.y) +
                               ", z: " + FloatText(value.z) + ")");
}

std::string FormatEntry(const char* label, const ColorRGB& value)
{
    // Colours use plain %f, so NaN or infinite components are not spelled out as words, unlike in
    // FloatText.
    return Labelled(label, FormatText("(r: %f, g: %f, b: %f)", static_cast<double>(value.r),
                                      static_cast<double>(value.g), static_cast<double>(value.b)));
}

} // namespace Tnx
