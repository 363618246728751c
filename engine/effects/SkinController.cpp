/*
 * Implements the skin controller's memory estimate, bone setup and per-frame deformation. The
 * setters or the loader size and fill the bone table, and Update reads it to rebuild the target
 * geometry's vertices before recomputing its normals and bound. BuildBoneList formats the table
 * for printing.
 */
#include "engine/effects/SkinController.h"

#include "engine/core/Geometry.h"

#include <algorithm>

namespace Tnx {

TNX_IMPLEMENT_TYPE(SkinController, Controller)

int SkinController::GetMemorySize() const
{
    // 8 bytes per bone plus 20 per record, with negative counts as zero and the sum capped at the
    // int range: bones with 10 and 5 records give 16 + 300 = 316.
    std::int64_t bytes = 8 * static_cast<std::int64_t>(m_bones.size());
    for (const Bone& bone : m_bones) bytes += 20 * static_cast<std::int64_t>(std::max(bone.count, 0));
    return Streamed::GetMemorySize() + static_cast<int>(std::min<std::int64_t>(bytes, 0x7FFFFFFF));
}

void SkinController::SetBoneQuantity(int quantity)
{
    m_boneQuantity = std::max(quantity, 0);
    // Clearing first frees every old record array, so the resize yields only empty slots.
    m_bones.clear();
    m_bones.resize(ToSize(m_boneQuantity));
}

void SkinController::SetInfluences(int b, int count, Influence* influences)
{
    Bone& bone = m_bones[static_cast<std::size_t>(b)];
    bone.influences.reset(influences);
    // A null array always leaves a count of 0, so the count never claims records that are not
    // there.
    bone.count = bone.influences ? std::max(count, 0) : 0;
}

bool SkinController::Update(float)
{
    Geometry* geometry = GetObject() ? GetObject()->CastTo<Geometry>() : nullptr;
    if (!geometry) return false;
    geometry->worldRotate = Matrix3::IDENTITY;
    geometry->worldTranslate = Vector3::ZERO;
    geometry->worldScale = 1.0f;
    if (!m_active) return true;

    Vector3* vertices = geometry->GetVertices();
    const int quantity = vertices ? std::max(geometry->GetVertexQuantity(), 0) : 0;
    // Zeroing first makes the loop a pure sum; with no vertex array the quantity is 0 and nothing
    // is written.
    std::fill_n(vertices, quantity, Vector3::ZERO);
    for (const Bone& bone : m_bones) {
        const Spatial* node = bone.node;
        if (!node || !bone.influences) continue;
        const Matrix3 carry = node->worldRotate * node->worldScale;
        for (int r = 0; r < bone.count; ++r) {
            const Influence& record = bone.influences[r];
            if (record.vertex < 0 || record.vertex >= quantity) continue;
            // Each record adds weight * (R * s * offset + T): weight 0.5, identity R, scale 2,
            // offset (1, 0, 0) and T = (0, 3, 0) add (1, 1.5, 0).
            vertices[record.vertex] += record.weight * (carry * record.offset + node->worldTranslate);
        }
    }
    if (geometry->GetNormals()) geometry->ComputeModelNormals();
    geometry->ComputeModelBound();
    return true;
}

std::unique_ptr<PrintTree> SkinController::BuildBoneList() const
{
    auto list = std::make_unique<PrintTree>(1 + static_cast<int>(m_bones.size()), 0, 0, 0);
    list->SetString(0, CopyText("bones"));
    int line = 1;
    for (const Bone& bone : m_bones) {
        const char* name = bone.node ? bone.node->GetName() : nullptr;
        std::string text = name ? std::string("<").append(name).append(">")
                                : FormatText("%p", static_cast<const void*>(bone.node));
        text += FormatText(" (vertices influenced = %d)", bone.count);
        list->SetString(line++, std::move(text));
    }
    return list;
}

} // namespace Tnx
