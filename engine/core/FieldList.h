#pragma once
// Field lists: each streamed engine class states its record once, and every
// operation on the record is a walk over that statement.
//
// ---- Writing a streamed class ------------------------------------------------
// 1. Derive from Streamed<Class, Parent> instead of Parent (constructors of
//    Parent are passed on: initialise it as Streamed(...)). Declare the type
//    record as usual: TNX_DECLARE_TYPE in the class, TNX_IMPLEMENT_TYPE(Class,
//    Parent) in its source file.
// 2. List the class's own fields (never the parent's), in file order, in a
//    public static template:
//
//        template <class Self, class V>
//        static void Fields(Self& s, V& v)
//        {
//            v.Field("size =", s.size);              // float: 4 bytes, printed "size = 1.500000"
//            v.Field(nullptr, s.m_seed);             // streamed, not printed
//            v.Enum("mode =", s.mode, MODE_NAMES);   // 32-bit word, printed by name
//            v.Count("active =", s.m_active, sizeof(Vector3));  // count word, checked
//            v.Array(s.m_positions, s.m_active);     // that many elements
//            v.OptionalArray(s.m_colors, s.m_active);            // presence word first
//            if (v.Since(1, 3)) v.Field("spin =", s.spin);     // from layout 1.03 on
//            v.Link(s.texture);                      // counted link, printed as a child
//        }
//
//    Self is the class itself, const for the visitors that only read. The
//    list may branch on fields listed before (a count, a presence word) and on
//    the gates below, and must do nothing else: it runs for every operation.
//    A class that adds no field still declares an empty list: without one it
//    would find its parent's and stream those fields twice.
// 3. Register the class (RegisterClass<Class>() in its module's list) and
//    give it a round-trip generator (engine/core/tests/RoundTripGenerators.cpp);
//    a test fails until it has one.
//
// Streamed then supplies Load, Link, Register, Save, GetStreamSize,
// BuildPrintTree, ForEachCountedLink, ReleaseLinks and GetMemorySize (the
// parent's plus sizeof(Class) - sizeof(Parent)); each runs the parent's part
// first. Write an override by hand only for what the list cannot say (a link
// check that needs the resolved graph, memory the class allocates), next to
// the list, calling Streamed::X (or Parent::X to replace this class's part).
//
// ---- Entries ---------------------------------------------------------------
// A label is the print line's text before the value ("size ="); null leaves
// the entry out of the print tree. Values:
//   Field(label, value)        bool: 1 byte; numbers and fixed-size value
//                              types (Vector3, ColorRGB, Matrix3, Plane...):
//                              their bytes, bit for bit.
//   Enum(label, value, names)  a 32-bit word kept whatever its value; printed
//                              "label NAME", the line left out for a value
//                              without a name.
//   String(label, text)        std::optional<std::string>: length word and
//                              bytes. A loaded text ends at its first NUL;
//                              an empty one is none (and is saved as length 0).
// Arrays (the bounded reader checks every count against the bytes left
// before anything is allocated):
//   Count(label, quantity, elementSize)   a count word for elements of that
//                              size that follow (not necessarily at once).
//   Array(values, quantity [, message])   std::unique_ptr<T[]> of quantity
//                              elements (0 when negative); a missing array
//                              is written as zeros. message names the
//                              failure when they do not fit.
//   Present(present)           a presence word; returns whether what it
//                              guards follows: if (v.Present(...)) ...
//   OptionalArray(values, quantity [, message])   presence word, then Array.
//   CountedArray(values)       std::vector<T>: count word, then the elements.
// Links (to other records, by link ID; resolved in the same order in Link):
//   Link(target [, Hidden])    RefPointer<T>, counted: registered with this
//                              object, part of the graph checks, printed as
//                              a child unless Hidden. A target of another
//                              type loads as none.
//   RawLink(target)            T*, a back pointer: registered, not counted
//                              (its target must survive the load), not
//                              printed.
//   LinkArray(items [, Hidden])   count word, then one link per slot
//                              (std::vector or std::list of RefPointer<T>;
//                              empty slots are kept).
//   LinkCount(label, items) and LinkSlots(items [, Hidden])   the same in two
//                              places, for records that put other fields
//                              between the count and the links; LinkSlots
//                              alone for a fixed array of slots.
// Layouts (a save always writes the current layout):
//   Since(major, minor)        true when the fields it guards are in the
//                              record: the loaded file is that layout or
//                              newer, or the record is being saved.
//   UpTo(major, minor)         true only while loading a file of that layout
//                              or older, for fields newer layouts dropped.
//   Skip(bytes)                bytes read and ignored (under UpTo).
// Loading only:
//   Check(predicate, message)  fails the load with message (a text, or a
//                              callable making it) when the fields read so
//                              far are impossible; not asked once the load
//                              has failed.
//   AfterLoad(s, fn)           fn(s) once the fields before it are read.
//   Good()                     false once a load has failed (a loop over a
//                              count no Count checked stops on it, or bounds
//                              itself: the check may have failed).
// Printing only:
//   Show(label, value)         a line of a value that is not streamed, or of
//                              a callable returning the text or value.
//   Show(label, value, names)  an enumeration shown by name.
//   ShowChild(make)            a child slot filled with make()'s tree (which
//                              may be null: the slot stays empty).
// The print tree is the header line, the lines in list order, the parent's
// tree as child 0, then the children in list order.
//
// A visitor of its own (a test filling the fields with random values, say)
// derives from fields::Visitor<Itself>, which does nothing for every entry,
// and replaces the entries it acts on.

#include "engine/core/ColorRGB.h"
#include "engine/core/Object.h"
#include "engine/core/ObjectLink.h"
#include "engine/core/PrintTree.h"
#include "engine/core/SceneStream.h"
#include "engine/core/StreamVersion.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace Tnx {

namespace fields {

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

// How a counted link shows in the print tree.
enum LinkPrint { AsChild, Hidden };

// The object type a link field holds.
template <class P>
struct LinkTarget;
template <class T>
struct LinkTarget<RefPointer<T>> {
    using type = T;
};
template <class T>
struct LinkTarget<T*> {
    using type = T;
};
template <class P>
using LinkTargetOf = typename LinkTarget<std::remove_cvref_t<P>>::type;

// The element type of a std::unique_ptr<T[]> field.
template <class P>
using ElementOf = typename std::remove_cvref_t<P>::element_type;

// Values with a print form.
// clang-format off
template <class T>
concept Printable = requires(const T& value) { FormatEntry("", value); };
// clang-format on

// Count words hold what fits a 32-bit count; negative quantities are none.
inline std::int64_t Elements(std::int64_t quantity) { return quantity > 0 ? quantity : 0; }

constexpr const char* ARRAY_DOES_NOT_FIT = "an array does not fit in the bytes left";

// Every entry, doing nothing; each visitor replaces the entries it acts on.
// The composite entries are written once here in terms of the others.
template <class V>
struct Visitor {
    // clang-format off
    template <class T>
    void Field(const char*, T&) {}
    template <class E>
    void Enum(const char*, E&, const NameTable&) {}
    template <class S>
    void String(const char*, S&) {}
    template <class Q>
    void Count(const char*, Q&, std::size_t) {}
    template <class P>
    void Array(P&, std::int64_t, const char* = ARRAY_DOES_NOT_FIT) {}
    bool Present(bool present) { return present; }
    template <class C>
    void CountedArray(C&) {}
    template <class P>
    void Link(P&, LinkPrint = AsChild) {}
    template <class P>
    void RawLink(P&) {}
    template <class C>
    void LinkCount(const char*, C&) {}
    template <class C>
    void LinkSlots(C&, LinkPrint = AsChild) {}
    bool Since(int, int) { return true; }
    bool UpTo(int, int) { return false; }
    void Skip(std::size_t) {}
    template <class F, class M>
    void Check(F&&, M&&) {}
    template <class S, class F>
    void AfterLoad(S&, F&&) {}
    bool Good() { return true; }
    template <class T>
    void Show(const char*, const T&) {}
    template <class E>
    void Show(const char*, E, const NameTable&) {}
    template <class F>
    void ShowChild(F&&) {}
    // Object's own: the type name (written here, read by the stream to pick
    // the class) and the object's link ID.
    template <class S>
    void RecordHead(S&) {}
    // clang-format on

    template <class P>
    void OptionalArray(P& values, std::int64_t quantity, const char* message = ARRAY_DOES_NOT_FIT)
    {
        if (Self().Present(values != nullptr)) Self().Array(values, quantity, message);
    }
    template <class C>
    void LinkArray(C& items, LinkPrint print = AsChild)
    {
        Self().LinkCount(nullptr, items);
        Self().LinkSlots(items, print);
    }

private:
    V& Self() { return static_cast<V&>(*this); }
};

// ---- Stream visitors ----------------------------------------------------------

struct Loader : Visitor<Loader> {
    SceneStream& stream;
    ObjectLink& link;
    Loader(SceneStream& s, ObjectLink& l) : stream(s), link(l) {}

    template <class T>
    void Field(const char*, T& value)
    {
        if constexpr (std::is_same_v<T, bool>)
            value = stream.ReadBool();
        else
            value = stream.ReadValue<T>();
    }
    template <class E>
    void Enum(const char*, E& value, const NameTable&)
    {
        value = static_cast<E>(stream.ReadInt());
    }
    void String(const char*, std::optional<std::string>& text)
    {
        const std::optional<std::string> read = stream.ReadString();
        if (read && (*read)[0] != '\0')
            text.emplace(read->c_str());
        else
            text.reset();
    }
    template <class Q>
    void Count(const char*, Q& quantity, std::size_t elementSize)
    {
        quantity = static_cast<Q>(stream.ReadCount(elementSize));
    }
    template <class P>
    void Array(P& values, std::int64_t quantity, const char* message = ARRAY_DOES_NOT_FIT)
    {
        using T = ElementOf<P>;
        static_assert(IsStreamValue<T>, "arrays hold stream values");
        const auto count = static_cast<std::uint64_t>(Elements(quantity));
        if (count * sizeof(T) > stream.GetBytesLeft()) {
            stream.Fail(message);
            return;
        }
        // Filled once, by the read: no value-initialisation first (types
        // with member initialisers still run them).
        values = std::make_unique_for_overwrite<T[]>(static_cast<std::size_t>(count));
        stream.ReadRawBytes(values.get(), static_cast<std::size_t>(count) * sizeof(T));
    }
    bool Present(bool) { return stream.ReadPresence(); }
    template <class T>
    void CountedArray(std::vector<T>& values)
    {
        stream.ReadArray(values, stream.ReadCount(sizeof(T)));
    }
    template <class P>
    void Link(P&, LinkPrint = AsChild)
    {
        stream.ReadLink(link);
    }
    template <class P>
    void RawLink(P&)
    {
        stream.ReadLink(link);
    }
    template <class C>
    void LinkCount(const char*, C& items)
    {
        const std::int32_t count = stream.ReadCount(4);
        items.assign(static_cast<std::size_t>(count), typename C::value_type{});
    }
    template <class C>
    void LinkSlots(C& items, LinkPrint = AsChild)
    {
        for (std::size_t i = 0; i < std::size(items); ++i) stream.ReadLink(link);
    }
    bool Since(int major, int minor) { return stream.GetVersion() >= StreamVersion(major, minor); }
    bool UpTo(int major, int minor) { return stream.GetVersion() <= StreamVersion(major, minor); }
    void Skip(std::size_t bytes)
    {
        std::uint8_t scratch[64];
        while (bytes > 0 && !stream.HasFailed()) {
            const std::size_t n = std::min(bytes, sizeof scratch);
            stream.ReadRawBytes(scratch, n);
            bytes -= n;
        }
    }
    template <class F, class M>
    void Check(F&& isPossible, M&& message)
    {
        if (stream.HasFailed() || isPossible()) return;
        if constexpr (std::is_invocable_v<M>)
            stream.Fail(message());
        else
            stream.Fail(message);
    }
    template <class S, class F>
    void AfterLoad(S& self, F&& fn)
    {
        fn(self);
    }
    bool Good() { return !stream.HasFailed(); }
    void RecordHead(Object&)
    {
        const std::uint32_t linkId = stream.ReadUInt();
        if (!stream.HasFailed()) stream.MapObject(linkId, &link);
    }
};

struct Saver : Visitor<Saver> {
    SceneStream& stream;
    explicit Saver(SceneStream& s) : stream(s) {}

    template <class T>
    void Field(const char*, const T& value)
    {
        if constexpr (std::is_same_v<T, bool>)
            stream.WriteBool(value);
        else
            stream.WriteValue(value);
    }
    template <class E>
    void Enum(const char*, E value, const NameTable&)
    {
        stream.WriteInt(static_cast<std::int32_t>(value));
    }
    void String(const char*, const std::optional<std::string>& text) { stream.WriteString(text); }
    template <class Q>
    void Count(const char*, Q quantity, std::size_t)
    {
        stream.WriteInt(static_cast<std::int32_t>(quantity));
    }
    template <class P>
    void Array(const P& values, std::int64_t quantity, const char* = ARRAY_DOES_NOT_FIT)
    {
        using T = ElementOf<P>;
        const auto count = static_cast<std::size_t>(Elements(quantity));
        if (values) {
            stream.WriteArray(values.get(), count);
        } else {
            for (std::size_t i = 0; i < count; ++i) stream.WriteValue(T{});
        }
    }
    bool Present(bool present)
    {
        stream.WritePresence(present);
        return present;
    }
    template <class T>
    void CountedArray(const std::vector<T>& values)
    {
        stream.WriteInt(static_cast<std::int32_t>(values.size()));
        stream.WriteArray(values.data(), values.size());
    }
    template <class P>
    void Link(const P& target, LinkPrint = AsChild)
    {
        stream.WriteLink(target.get());
    }
    template <class P>
    void RawLink(const P& target)
    {
        stream.WriteLink(target);
    }
    template <class C>
    void LinkCount(const char*, const C& items)
    {
        stream.WriteInt(static_cast<std::int32_t>(std::size(items)));
    }
    template <class C>
    void LinkSlots(const C& items, LinkPrint = AsChild)
    {
        for (const auto& item : items) stream.WriteLink(item.get());
    }
    void RecordHead(const Object& self)
    {
        stream.WriteString(self.GetTypeInfo().GetName());
        stream.WriteUInt(stream.GetLinkId(&self));
    }
};

struct Sizer : Visitor<Sizer> {
    std::int64_t size = 0;

    template <class T>
    void Field(const char*, const T&)
    {
        size += std::is_same_v<T, bool> ? 1 : static_cast<std::int64_t>(sizeof(T));
    }
    template <class E>
    void Enum(const char*, E, const NameTable&)
    {
        size += 4;
    }
    void String(const char*, const std::optional<std::string>& text) { size += SceneStream::StringSize(text); }
    template <class Q>
    void Count(const char*, Q, std::size_t)
    {
        size += 4;
    }
    template <class P>
    void Array(const P&, std::int64_t quantity, const char* = ARRAY_DOES_NOT_FIT)
    {
        size += Elements(quantity) * static_cast<std::int64_t>(sizeof(ElementOf<P>));
    }
    bool Present(bool present)
    {
        size += 4;
        return present;
    }
    template <class T>
    void CountedArray(const std::vector<T>& values)
    {
        size += 4 + static_cast<std::int64_t>(values.size() * sizeof(T));
    }
    template <class P>
    void Link(const P&, LinkPrint = AsChild)
    {
        size += 4;
    }
    template <class P>
    void RawLink(const P&)
    {
        size += 4;
    }
    template <class C>
    void LinkCount(const char*, const C&)
    {
        size += 4;
    }
    template <class C>
    void LinkSlots(const C& items, LinkPrint = AsChild)
    {
        size += 4 * static_cast<std::int64_t>(std::size(items));
    }
    void RecordHead(const Object& self) { size += SceneStream::StringSize(self.GetTypeInfo().GetName()) + 4; }
};

// ---- Link visitors ------------------------------------------------------------

struct Linker : Visitor<Linker> {
    SceneStream& stream;
    ObjectLink& link;
    Linker(SceneStream& s, ObjectLink& l) : stream(s), link(l) {}

    template <class P>
    void Link(P& target, LinkPrint = AsChild)
    {
        target = ResolveLink<LinkTargetOf<P>>(stream, link);
    }
    template <class P>
    void RawLink(P& target)
    {
        target = ResolveRawLink<LinkTargetOf<P>>(stream, link);
    }
    template <class C>
    void LinkSlots(C& items, LinkPrint = AsChild)
    {
        for (auto& item : items) item = ResolveLink<LinkTargetOf<decltype(item)>>(stream, link);
    }
};

struct Registrar : Visitor<Registrar> {
    SceneStream& stream;
    explicit Registrar(SceneStream& s) : stream(s) {}

    template <class P>
    void Link(const P& target, LinkPrint = AsChild)
    {
        if (target) target->Register(stream);
    }
    template <class P>
    void RawLink(const P& target)
    {
        if (target) target->Register(stream);
    }
    template <class C>
    void LinkSlots(const C& items, LinkPrint = AsChild)
    {
        for (const auto& item : items) {
            if (item) item->Register(stream);
        }
    }
};

struct CountedLinks : Visitor<CountedLinks> {
    const std::function<void(Object*)>& fn;
    explicit CountedLinks(const std::function<void(Object*)>& f) : fn(f) {}

    template <class P>
    void Link(const P& target, LinkPrint = AsChild)
    {
        if (target) fn(target.get());
    }
    template <class C>
    void LinkSlots(const C& items, LinkPrint = AsChild)
    {
        for (const auto& item : items) {
            if (item) fn(item.get());
        }
    }
};

struct Releaser : Visitor<Releaser> {
    template <class P>
    void Link(P& target, LinkPrint = AsChild)
    {
        target = nullptr;
    }
    template <class P>
    void RawLink(P& target)
    {
        target = nullptr;
    }
    template <class C>
    void LinkSlots(C& items, LinkPrint = AsChild)
    {
        for (auto& item : items) item = nullptr;
    }
};

// ---- Print visitor ------------------------------------------------------------

struct Printer : Visitor<Printer> {
    // Unset lines (a value without a name) stay out of the text.
    std::vector<std::optional<std::string>> lines;
    std::vector<std::unique_ptr<PrintTree>> children;

    template <class T>
    void Field(const char* label, const T& value)
    {
        if constexpr (Printable<T>) {
            if (label) Line(label, value);
        } else {
            assert(!label && "a printed field needs a FormatEntry overload");
        }
    }
    template <class E>
    void Enum(const char* label, E value, const NameTable& names)
    {
        if (label) Named(label, value, names);
    }
    void String(const char* label, const std::optional<std::string>& text)
    {
        if (label) lines.emplace_back(FormatEntry(label, text ? text->c_str() : nullptr));
    }
    template <class Q>
    void Count(const char* label, Q quantity, std::size_t)
    {
        if (label) lines.emplace_back(FormatEntry(label, static_cast<int>(quantity)));
    }
    template <class P>
    void Link(const P& target, LinkPrint print = AsChild)
    {
        if (print == AsChild && target) children.push_back(target->BuildPrintTree());
    }
    template <class C>
    void LinkCount(const char* label, const C& items)
    {
        if (label) lines.emplace_back(FormatEntry(label, static_cast<int>(std::size(items))));
    }
    template <class C>
    void LinkSlots(const C& items, LinkPrint print = AsChild)
    {
        if (print != AsChild) return;
        for (const auto& item : items) {
            if (item) children.push_back(item->BuildPrintTree());
        }
    }
    template <class T>
    void Show(const char* label, const T& value)
    {
        if constexpr (std::is_invocable_v<const T&>)
            Line(label, value());
        else
            Line(label, value);
    }
    template <class E>
    void Show(const char* label, E value, const NameTable& names)
    {
        Named(label, value, names);
    }
    template <class F>
    void ShowChild(F&& make)
    {
        children.push_back(make());
    }

private:
    template <class T>
    void Line(const char* label, const T& value)
    {
        if constexpr (std::is_convertible_v<const T&, std::string>) {
            lines.emplace_back(FormatEntry(label, std::string(value).c_str()));
        } else {
            lines.emplace_back(FormatEntry(label, value));
        }
    }
    template <class E>
    void Named(const char* label, E value, const NameTable& names)
    {
        const char* name = names.Find(static_cast<std::int32_t>(value));
        if (name)
            lines.emplace_back(std::string(label) + " " + name);
        else
            lines.emplace_back(std::nullopt);
    }
};

// ---- The operations over a class's own list -----------------------------------

// Runs a visitor over T's list.
template <class T, class V>
void Walk(T& self, V&& visitor)
{
    std::remove_const_t<T>::Fields(self, visitor);
}

// The operations Streamed runs after the parent's, for hand-written code
// that needs one of them.
// clang-format off
template <class T>
void Load(T& self, SceneStream& stream, ObjectLink& link) { Walk(self, Loader(stream, link)); }
template <class T>
void Save(const T& self, SceneStream& stream) { Walk(self, Saver(stream)); }
template <class T>
void Link(T& self, SceneStream& stream, ObjectLink& link) { Walk(self, Linker(stream, link)); }
template <class T>
void Register(const T& self, SceneStream& stream) { Walk(self, Registrar(stream)); }
template <class T>
void ForEachCountedLink(const T& self, const std::function<void(Object*)>& fn) { Walk(self, CountedLinks(fn)); }
template <class T>
void ReleaseLinks(T& self) { Walk(self, Releaser()); }
// clang-format on

// The bytes Save writes for the list.
template <class T>
int StreamSize(const T& self)
{
    Sizer sizer;
    Walk(self, sizer);
    return static_cast<int>(sizer.size);
}

// The header line for type and the object's name, the list's lines, then
// base (when given) as child 0 and the list's children.
template <class T>
std::unique_ptr<PrintTree> BuildPrintTree(const T& self, const TypeInfo& type, std::unique_ptr<PrintTree> base)
{
    Printer printer;
    Walk(self, printer);
    const int baseChildren = base ? 1 : 0;
    auto tree = std::make_unique<PrintTree>(1 + static_cast<int>(printer.lines.size()), 0,
                                            baseChildren + static_cast<int>(printer.children.size()), 0);
    tree->SetString(0, FormatHeader(type, self.GetName()));
    int line = 1;
    for (std::optional<std::string>& text : printer.lines) {
        if (text) tree->SetString(line, std::move(*text));
        ++line;
    }
    if (base) tree->SetChild(0, std::move(base));
    int child = baseChildren;
    for (std::unique_ptr<PrintTree>& subtree : printer.children) tree->SetChild(child++, std::move(subtree));
    return tree;
}

} // namespace fields

// The base that turns a field list into the object model's operations:
// Derived lists its fields in "template <class Self, class V> static void
// Fields(Self& s, V& v)"; Base is the class it extends.
template <class Derived, class Base>
class Streamed : public Base {
public:
    using Base::Base;

    void Load(SceneStream& stream, ObjectLink& link) override
    {
        Base::Load(stream, link);
        fields::Load(Self(), stream, link);
    }

    void Link(SceneStream& stream, ObjectLink& link) override
    {
        Base::Link(stream, link);
        fields::Link(Self(), stream, link);
    }

    bool Register(SceneStream& stream) const override
    {
        if (!Base::Register(stream)) return false;
        fields::Register(Self(), stream);
        return true;
    }

    void Save(SceneStream& stream) const override
    {
        Base::Save(stream);
        fields::Save(Self(), stream);
    }

    int GetStreamSize() const override { return Base::GetStreamSize() + fields::StreamSize(Self()); }

    int GetMemorySize() const override
    {
        return Base::GetMemorySize() + static_cast<int>(sizeof(Derived) - sizeof(Base));
    }

    std::unique_ptr<PrintTree> BuildPrintTree() const override
    {
        return fields::BuildPrintTree(Self(), Derived::TYPE, Base::BuildPrintTree());
    }

    void ForEachCountedLink(const std::function<void(Object*)>& fn) const override
    {
        Base::ForEachCountedLink(fn);
        fields::ForEachCountedLink(Self(), fn);
    }

    void ReleaseLinks() override
    {
        Base::ReleaseLinks();
        fields::ReleaseLinks(Self());
    }

private:
    Derived& Self() { return static_cast<Derived&>(*this); }
    const Derived& Self() const { return static_cast<const Derived&>(*this); }
};

} // namespace Tnx
