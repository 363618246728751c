#include "engine/geometry/BezierPatch.h"

#include "engine/core/SceneStream.h"

#include <algorithm>

namespace Tnx {

TNX_IMPLEMENT_TYPE(BezierPatch, Object)

BezierPatch::BezierPatch(int degree, int indexQuantity, std::int32_t* indices)
    : m_degree(degree), m_indexQuantity(indexQuantity), m_indices(indices)
{
}

BezierPatch::~BezierPatch() = default;

bool BezierPatch::IndicesWithin(int controlQuantity) const
{
    if (m_indexQuantity > 0 && !m_indices) return false;
    for (int i = 0; i < m_indexQuantity; ++i) {
        if (m_indices[i] < 0 || m_indices[i] >= controlQuantity) return false;
    }
    return true;
}

// ---- Stream ----------------------------------------------------------------------

void BezierPatch::Load(SceneStream& stream, ObjectLink& link)
{
    Object::Load(stream, link);
    const std::int32_t degree = stream.ReadInt();
    const std::int32_t quantity = stream.ReadCount(sizeof(std::int32_t));
    if (stream.HasFailed()) return;
    // The tessellation reads exactly the class's control net.
    if (degree != GetClassDegree() || quantity != GetClassIndexQuantity()) {
        stream.Fail("a Bezier patch record does not carry its class's degree and index quantity");
        return;
    }
    std::vector<std::int32_t> indices;
    if (!stream.ReadArray(indices, quantity)) return;
    m_degree = degree;
    m_indexQuantity = quantity;
    m_indices = std::make_unique<std::int32_t[]>(indices.size());
    std::copy(indices.begin(), indices.end(), m_indices.get());
}

void BezierPatch::Save(SceneStream& stream) const
{
    Object::Save(stream);
    stream.WriteInt(m_degree);
    stream.WriteInt(m_indexQuantity);
    if (m_indexQuantity > 0) stream.WriteArray(m_indices.get(), static_cast<std::size_t>(m_indexQuantity));
}

int BezierPatch::GetStreamSize() const { return Object::GetStreamSize() + 8 + 4 * std::max(m_indexQuantity, 0); }

int BezierPatch::GetMemorySize() const { return Object::GetMemorySize() + 12 + 4 * std::max(m_indexQuantity, 0); }

// ---- Print -------------------------------------------------------------------------

std::unique_ptr<PrintTree> BezierPatch::BuildPrintTree() const
{
    auto tree = std::make_unique<PrintTree>(4, 0, 1, 0);
    tree->SetString(0, FormatHeader(BezierPatch::TYPE, GetName()));
    tree->SetString(1, FormatEntry("degree =", m_degree));
    tree->SetString(2, FormatEntry("index quantity =", m_indexQuantity));
    // The digits one after another, cut at 511 characters.
    std::string digits;
    for (int i = 0; i < m_indexQuantity && digits.size() < 511; ++i) digits += std::to_string(m_indices[i]);
    if (digits.size() > 511) digits.resize(511);
    tree->SetString(3, "indices = " + digits);
    tree->SetChild(0, Object::BuildPrintTree());
    return tree;
}

std::unique_ptr<PrintTree> BezierPatch::WrapPrintTree(const TypeInfo& type, std::unique_ptr<PrintTree> base) const
{
    auto tree = std::make_unique<PrintTree>(1, 0, 1, 0);
    tree->SetString(0, FormatHeader(type, GetName()));
    tree->SetChild(0, std::move(base));
    return tree;
}

} // namespace Tnx
