/*
 * Holds the index check, memory size and printing that every patch kind shares, while counts and
 * tessellation belong to the kind and concrete classes.
 */
#include "engine/geometry/BezierPatch.h"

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
    // A positive count with no array fails. Zero indices pass for any control count.
    if (m_indexQuantity > 0 && !m_indices) return false;
    for (int i = 0; i < m_indexQuantity; ++i) {
        if (m_indices[i] < 0 || m_indices[i] >= controlQuantity) return false;
    }
    return true;
}

// ---- Memory and print -------------------------------------------------------------

int BezierPatch::GetMemorySize() const { return Object::GetMemorySize() + 12 + 4 * std::max(m_indexQuantity, 0); }

std::string BezierPatch::IndexDigits() const
{
    std::string digits;
    // The digits run together without separators, so indices 1 and 12 give 112. The loop stops
    // once 511 characters are reached, but the last number can pass that limit: 509 characters
    // plus 1234 make 513.
    for (int i = 0; i < m_indexQuantity && digits.size() < 511; ++i) digits += std::to_string(m_indices[i]);
    // Cut back to 511 characters.
    if (digits.size() > 511) digits.resize(511);
    return digits;
}

std::unique_ptr<PrintTree> BezierPatch::WrapPrintTree(const TypeInfo& type, std::unique_ptr<PrintTree> base) const
{
    auto tree = std::make_unique<PrintTree>(1, 0, 1, 0);
    tree->SetString(0, FormatHeader(type, GetName()));
    tree->SetChild(0, std::move(base));
    return tree;
}

} // namespace Tnx
