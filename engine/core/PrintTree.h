#pragma once
// The printable description of an engine object: a tree of text lines. Line 0
// is the header ("TnxNode <root>"), further lines are "label value" entries,
// children are the base class's part and the objects referred to.
//
// Classes size their trees exactly (grow-by 0). Setting past the end grows to
// index + grow-by entries, and to at least index + 1. Entries never set stay
// empty and are skipped when writing.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Tnx {

class TypeInfo;
class Vector2;
class Vector3;
class ColorRGB;
class Matrix3;
class Quaternion;
class BoundingSphere;

class PrintTree {
public:
    PrintTree(int lineQuantity, int lineGrowBy, int childQuantity, int childGrowBy);
    PrintTree(const PrintTree&) = delete;
    PrintTree& operator=(const PrintTree&) = delete;

    // Stores text at index and returns what was there before.
    std::optional<std::string> SetString(int index, std::string text);
    std::unique_ptr<PrintTree> SetChild(int index, std::unique_ptr<PrintTree> child);

    int GetLineQuantity() const { return static_cast<int>(m_lines.size()); }
    int GetChildQuantity() const { return static_cast<int>(m_children.size()); }
    // Null when the entry is empty or index is out of range.
    const std::string* GetString(int index) const;
    const PrintTree* GetChild(int index) const;

    // Writes the tree as indented text. The file is replaced only once the
    // whole text is written; false (and the old file as it was) when it
    // cannot be created or the write does not complete.
    bool SaveFile(const std::string& fileName, int tabSize) const;
    // The recursive writer: returns false when the stream reports an error.
    bool Write(std::FILE* file, int depth, int tabSize) const;
    // The same text appended to a string.
    void AppendText(std::string& out, int depth, int tabSize) const;
    std::string ToText(int tabSize) const;

private:
    int m_lineGrowBy;
    int m_childGrowBy;
    std::vector<std::optional<std::string>> m_lines;
    std::vector<std::unique_ptr<PrintTree>> m_children;
};

// Formatters. Labels end with '=', so that a line reads "label value".
std::string FormatHeader(const TypeInfo& type, const char* objectName);
std::string CopyText(const char* label);
std::string FormatEntry(const char* label, bool value);
std::string FormatEntry(const char* label, char value);
std::string FormatEntry(const char* label, unsigned char value);
std::string FormatEntry(const char* label, short value);
std::string FormatEntry(const char* label, unsigned short value);
std::string FormatEntry(const char* label, int value);
std::string FormatEntry(const char* label, unsigned int value);
std::string FormatEntry(const char* label, long value);
std::string FormatEntry(const char* label, unsigned long value);
std::string FormatEntry(const char* label, float value);
std::string FormatEntry(const char* label, double value);
std::string FormatEntry(const char* label, const void* address);
std::string FormatEntry(const char* label, const char* text);
std::string FormatEntry(const char* label, const Vector2& value);
std::string FormatEntry(const char* label, const Vector3& value);
std::string FormatEntry(const char* label, const ColorRGB& value);
// Defined beside their value types.
std::string FormatEntry(const char* label, const Matrix3& value);
std::string FormatEntry(const char* label, const Quaternion& value);
std::string FormatEntry(const char* label, const BoundingSphere& value);

// "INFINITY" at or above the largest finite value, "-INFINITY" at or below the
// most negative one, "NAN" for any NaN, else "%f".
std::string FloatText(float value);
// The same with the double-precision limits and "%lf".
std::string DoubleText(double value);
// printf into a std::string.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Tnx
