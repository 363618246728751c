#pragma once
// Shared machinery of the ten value render states. Each class lists its
// fields once, in file order, in a static Fields(self, visitor) template;
// the stream, size and print operations below walk that list. Booleans are
// one byte, enumerations raw 32-bit ints streamed unchanged whatever their
// value, floats and colours bit for bit. An enumeration value without a
// name leaves its print line unset.

#include "engine/core/ColorRGB.h"
#include "engine/core/SceneStream.h"
#include "engine/effects/RenderState.h"

#include <cstdint>
#include <string>
#include <type_traits>

namespace Tnx {

namespace value_state {

// The printed names of an enumeration, indexed by value.
struct NameTable {
    const char* const* names;
    int count;

    template <std::size_t N>
    constexpr NameTable(const char* const (&table)[N]) : names(table), count(static_cast<int>(N))
    {
    }
    // Null for values outside the table.
    const char* Find(std::int32_t value) const { return value >= 0 && value < count ? names[value] : nullptr; }
};

struct Loader {
    SceneStream& stream;
    void Bool(const char*, bool& value) { value = stream.ReadBool(); }
    void Float(const char*, float& value) { value = stream.ReadFloat(); }
    void Color(const char*, ColorRGB& value) { value = stream.ReadValue<ColorRGB>(); }
    template <class E>
    void Enum(const char*, E& value, const NameTable&)
    {
        value = static_cast<E>(stream.ReadInt());
    }
};

struct Saver {
    SceneStream& stream;
    void Bool(const char*, bool value) { stream.WriteBool(value); }
    void Float(const char*, float value) { stream.WriteFloat(value); }
    void Color(const char*, const ColorRGB& value) { stream.WriteValue(value); }
    template <class E>
    void Enum(const char*, E value, const NameTable&)
    {
        stream.WriteInt(static_cast<std::int32_t>(value));
    }
};

struct Sizer {
    int size = 0;
    void Bool(const char*, bool) { size += 1; }
    void Float(const char*, float) { size += 4; }
    void Color(const char*, const ColorRGB&) { size += 12; }
    template <class E>
    void Enum(const char*, E, const NameTable&)
    {
        size += 4;
    }
};

struct LineCounter {
    int lines = 0;
    void Bool(const char*, bool) { ++lines; }
    void Float(const char*, float) { ++lines; }
    void Color(const char*, const ColorRGB&) { ++lines; }
    template <class E>
    void Enum(const char*, E, const NameTable&)
    {
        ++lines;
    }
};

struct Printer {
    PrintTree& tree;
    int line = 1;
    void Bool(const char* label, bool value) { tree.SetString(line++, FormatEntry(label, value)); }
    void Float(const char* label, float value) { tree.SetString(line++, FormatEntry(label, value)); }
    void Color(const char* label, const ColorRGB& value) { tree.SetString(line++, FormatEntry(label, value)); }
    template <class E>
    void Enum(const char* label, E value, const NameTable& names)
    {
        const char* name = names.Find(static_cast<std::int32_t>(value));
        if (name) tree.SetString(line, std::string(label) + " " + name);
        ++line;
    }
};

} // namespace value_state

// Derived lists its fields in "template <class Self, class V> static void
// Fields(Self& self, V& v)" and declares its type record; Type is its state
// type.
template <class Derived, RenderState::StateType Type>
class ValueState : public RenderState {
public:
    static constexpr RenderState::StateType STATE_TYPE = Type;

    int GetType() const override { return Type; }

    void Load(SceneStream& stream, ObjectLink& link) override
    {
        RenderState::Load(stream, link);
        value_state::Loader loader{stream};
        Derived::Fields(static_cast<Derived&>(*this), loader);
    }

    void Save(SceneStream& stream) const override
    {
        RenderState::Save(stream);
        value_state::Saver saver{stream};
        Derived::Fields(static_cast<const Derived&>(*this), saver);
    }

    int GetStreamSize() const override { return RenderState::GetStreamSize() + BodySize(); }

    int GetMemorySize() const override
    {
        return RenderState::GetMemorySize() + static_cast<int>(sizeof(Derived) - sizeof(RenderState));
    }

    std::unique_ptr<PrintTree> BuildPrintTree() const override
    {
        value_state::LineCounter counter;
        Derived::Fields(static_cast<const Derived&>(*this), counter);
        auto tree = std::make_unique<PrintTree>(1 + counter.lines, 0, 1, 0);
        tree->SetString(0, FormatHeader(Derived::TYPE, GetName()));
        value_state::Printer printer{*tree};
        Derived::Fields(static_cast<const Derived&>(*this), printer);
        tree->SetChild(0, RenderState::BuildPrintTree());
        return tree;
    }

    // The bytes after Object's fields.
    int BodySize() const
    {
        value_state::Sizer sizer;
        Derived::Fields(static_cast<const Derived&>(*this), sizer);
        return sizer.size;
    }

protected:
    ValueState() = default;
};

} // namespace Tnx
