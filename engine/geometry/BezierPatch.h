#pragma once
// One polynomial surface piece over a control net it does not own: the patch
// holds only the numbers of its control points, which index the control
// arrays of the BezierMesh that holds it. The kinds (triangle, rectangle,
// cylinder) fix the vertex and triangle counts per tessellation level; the
// concrete classes (degree 2 and 3 of each kind) tessellate.
//
// Tessellate writes the patch's vertices at the vertex start and its
// triangles at the triangle start of a target mesh that the caller has sized
// for every patch, and advances both starts. Positions are always written;
// normals, colours and texture coordinates only when the target has that
// array (colours and texture coordinates also need the control arrays).
// Triangle entries are local vertex numbers plus the vertex start.
//
// Records from files must carry their class's degree and index quantity;
// anything else fails the load. Index ranges are checked by the mesh, the
// only place that knows the control count.

#include "engine/core/ColorRGB.h"
#include "engine/core/FieldList.h"
#include "engine/core/Object.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"

#include <cstdint>
#include <memory>

namespace Tnx {

class TriMesh;

class BezierPatch : public Streamed<BezierPatch, Object> {
    TNX_DECLARE_TYPE
public:
    enum PatchType { PT_TRIANGLE = 0, PT_RECTANGLE = 1, PT_CYLINDER = 2 };

    // Levels above this are refused by the mesh: a rectangle patch at level
    // 12 already writes 33.5 million triangles.
    static constexpr int MAX_LEVEL = 12;

    ~BezierPatch() override;

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Field("degree =", s.m_degree);
        v.Count("index quantity =", s.m_indexQuantity, sizeof(std::int32_t));
        // The tessellation reads exactly the class's control net.
        v.Check([&s] { return s.m_degree == s.GetClassDegree() && s.m_indexQuantity == s.GetClassIndexQuantity(); },
                "a Bezier patch record does not carry its class's degree and index quantity");
        v.Array(s.m_indices, s.m_indexQuantity);
        v.Show("indices =", [&s] { return s.IndexDigits(); });
    }

    int GetMemorySize() const override;

    virtual int GetType() const = 0;
    virtual void Tessellate(int level, const Vector3* controlPoints, const ColorRGB* controlColors,
                            const Vector2* controlTextures, TriMesh& target, int& vertexStart,
                            int& triangleStart) = 0;
    // Counts for a level in 0..MAX_LEVEL (the cylinder level too).
    virtual int GetVerticesPerPatch(int level) const = 0;
    virtual int GetTrianglesPerPatch(int level) const = 0;

    int GetDegree() const { return m_degree; }
    int GetIndexQuantity() const { return m_indexQuantity; }
    const std::int32_t* GetIndices() const { return m_indices.get(); }
    // True when every index names one of controlQuantity control points.
    bool IndicesWithin(int controlQuantity) const;

protected:
    BezierPatch() = default;
    // Takes the index array (allocated with new[]).
    BezierPatch(int degree, int indexQuantity, std::int32_t* indices);

    // The degree and index quantity a record of the concrete class must
    // carry; (0, 0) for the abstract kinds, whose records never load.
    virtual int GetClassDegree() const { return 0; }
    virtual int GetClassIndexQuantity() const { return 0; }

    // A node with the class's header over its base's tree.
    std::unique_ptr<PrintTree> WrapPrintTree(const TypeInfo& type, std::unique_ptr<PrintTree> base) const;

private:
    // The indices' digits one after another, cut at 511 characters.
    std::string IndexDigits() const;

    std::int32_t m_degree = 0;
    std::int32_t m_indexQuantity = 0;
    std::unique_ptr<std::int32_t[]> m_indices;
};

// A concrete patch class: its kind at a fixed degree and index quantity.
// Each concrete class derives from it, declares its type record and passes
// its constructors on.
template <class Kind, int Degree, int Quantity>
class BezierPatchOf : public Kind {
public:
    static constexpr int DEGREE = Degree;
    static constexpr int INDEX_QUANTITY = Quantity;

    // The class's header over the kind's tree.
    std::unique_ptr<PrintTree> BuildPrintTree() const override
    {
        return this->WrapPrintTree(this->GetTypeInfo(), Kind::BuildPrintTree());
    }
    void Tessellate(int level, const Vector3* controlPoints, const ColorRGB* controlColors,
                    const Vector2* controlTextures, TriMesh& target, int& vertexStart, int& triangleStart) override
    {
        this->TessellateDegree(Degree, level, controlPoints, controlColors, controlTextures, target, vertexStart,
                               triangleStart);
    }

protected:
    BezierPatchOf() = default;
    // Takes the Quantity indices (allocated with new[]).
    explicit BezierPatchOf(std::int32_t* indices) : Kind(Degree, Quantity, indices) {}
    int GetClassDegree() const override { return Degree; }
    int GetClassIndexQuantity() const override { return Quantity; }
};

} // namespace Tnx
