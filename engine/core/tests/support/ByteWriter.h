#pragma once
// Builds scene-file bytes by hand: little-endian words, floats, strings,
// records of the test classes.

#include "engine/core/ColorRGB.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace Tnx::test {

// A new[] array of the values, for constructors that take arrays over.
template <class T>
T* Array(std::initializer_list<T> values)
{
    auto* array = new T[values.size()];
    std::copy(values.begin(), values.end(), array);
    return array;
}

class ByteWriter {
public:
    ByteWriter& Bytes(const void* data, std::size_t n)
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + n);
        return *this;
    }
    ByteWriter& U32(std::uint32_t v) { return Bytes(&v, 4); }
    ByteWriter& I32(std::int32_t v) { return Bytes(&v, 4); }
    ByteWriter& F32(float v) { return Bytes(&v, 4); }
    ByteWriter& Bool8(std::uint8_t v) { return Bytes(&v, 1); }
    ByteWriter& Vec3(const Vector3& v) { return Bytes(&v, 12); }
    ByteWriter& Vec2(const Vector2& v) { return Bytes(&v, 8); }
    ByteWriter& Color(const ColorRGB& c) { return Bytes(&c, 12); }
    ByteWriter& Str(const std::string& s)
    {
        I32(static_cast<std::int32_t>(s.size()));
        return Bytes(s.data(), s.size());
    }
    // "Tarnuxe Version " + version + NUL.
    ByteWriter& Header(const std::string& version = "1.04")
    {
        const std::string text = "Tarnuxe Version " + version;
        return Bytes(text.c_str(), text.size() + 1);
    }
    ByteWriter& TopLevel() { return Str("Top Level"); }
    // Object's fields: link ID, name (empty = none), controller link.
    ByteWriter& ObjectFields(std::uint32_t id, const std::string& name = "", std::uint32_t controller = 0)
    {
        U32(id);
        Str(name);
        return U32(controller);
    }
    // Spatial's fields: identity rotation, no translation, scale 1, then
    // the render-state links.
    ByteWriter& SpatialFields(const std::vector<std::uint32_t>& states = {})
    {
        static const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        Bytes(identity, sizeof identity).Vec3({0, 0, 0}).F32(1);
        I32(static_cast<std::int32_t>(states.size()));
        for (std::uint32_t s : states) U32(s);
        return *this;
    }
    // Node's fields after Spatial's (layouts from 1.02 on): grow-by, then
    // the child links.
    ByteWriter& NodeFields(std::int32_t growBy, const std::vector<std::uint32_t>& children)
    {
        I32(growBy).I32(static_cast<std::int32_t>(children.size()));
        for (std::uint32_t c : children) U32(c);
        return *this;
    }
    // A whole TnxTestNode record (after any marker).
    ByteWriter& TestNode(std::uint32_t id, const std::vector<std::uint32_t>& children = {}, std::uint32_t watch = 0,
                         const std::string& name = "", std::uint32_t controller = 0, bool withExtra = true)
    {
        Str("TnxTestNode");
        ObjectFields(id, name, controller);
        F32(1.5f).Vec3({1, 2, 3}).Vec2({4, 5}).Color({0.25f, 0.5f, 0.75f}).Bool8(1).I32(-9);
        if (withExtra) I32(11);
        I32(0).U32(0); // no weights
        I32(static_cast<std::int32_t>(children.size()));
        for (std::uint32_t c : children) U32(c);
        return U32(watch);
    }
    // A whole TnxTestController record.
    ByteWriter& TestController(std::uint32_t id, std::uint32_t object, std::uint32_t next, const std::string& name = "")
    {
        Str("TnxTestController");
        ObjectFields(id, name, 0);
        I32(1).F32(0).F32(10).F32(0.5f).F32(2);
        U32(object);
        return U32(next);
    }

    std::vector<std::uint8_t> bytes;
};

} // namespace Tnx::test
