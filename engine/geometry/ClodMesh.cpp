/*
 * Builds or adopts edge-collapse records for a triangle mesh, checks them, and walks the
 * connectivity array between levels before each draw. The constructor either runs the builder on
 * the mesh's own arrays or keeps caller records that pass CheckRecords, and Load runs the same
 * check from the stored current record. SelectLevelOfDetail moves one record at a time, writing
 * keep or throw into the listed positions and setting both counts, so m_currentRecord names the
 * level the arrays show.
 */
#include "engine/geometry/ClodMesh.h"

#include "engine/core/DebugOutput.h"
#include "engine/core/SceneStream.h"
#include "engine/geometry/ClodBuilder.h"

#include <algorithm>
#include <climits>

namespace Tnx {

TNX_IMPLEMENT_TYPE(ClodMesh, TriMesh)

ClodMesh::ClodMesh(int vertexQuantity, Vector3* vertices, Vector3* normals, ColorRGB* colors, Vector2* texture0,
                   int triangleQuantity, std::int32_t* connectivity, std::vector<CollapseRecord> records)
    : Streamed(vertexQuantity, vertices, normals, colors, texture0, triangleQuantity, connectivity)
{
    if (records.empty()) {
        const std::string refusal = ClodBuilder::CheckInput(vertexQuantity, vertices, triangleQuantity, connectivity);
        if (refusal.empty()) {
            // The builder reads the arrays through the getters, so it works on the ones the mesh
            // now holds, and it fills m_records.
            const ClodBuilder builder(vertexQuantity, GetVertices(), GetNormals(), GetColors(), GetTextures(0),
                                      triangleQuantity, GetConnectivity(), m_records);
        } else {
            OutputDebugString("ClodMesh: " + refusal + "; the mesh keeps no levels of detail\n");
        }
    } else {
        const std::string fault =
            CheckRecords(GetVertexQuantity(), GetTriangleQuantity(), GetConnectivity(), 0, records);
        if (fault.empty()) {
            m_records = std::move(records);
        } else {
            OutputDebugString("ClodMesh: the given records are dropped: " + fault + "\n");
        }
    }
    // Runs after both branches so the bound sees the arrays in their final order.
    ComputeModelBound();
}

ClodMesh::~ClodMesh() = default;

// ---- Levels ------------------------------------------------------------------------------

int ClodMesh::GetTargetRecord() const { return m_targetRecord; }

void ClodMesh::SelectLevelOfDetail()
{
    if (m_records.empty()) return;
    // Example: with base 0 and five records, a target of 9 becomes 4 and a target of -2 becomes 0.
    // The early return keeps this range non-empty.
    const int target = std::clamp(GetTargetRecord(), static_cast<int>(m_baseRecord), GetRecordQuantity() - 1);
    std::int32_t* connectivity = GetConnectivity();
    // Coarsening steps to the next record first, then writes that record's keep into its
    // positions.
    while (m_currentRecord < target) {
        const CollapseRecord& record = m_records[static_cast<std::size_t>(++m_currentRecord)];
        for (std::int32_t p : record.positions) connectivity[p] = record.keep;
        SetVertexQuantity(record.vertexQuantity);
        SetTriangleQuantity(record.triangleQuantity);
    }
    // Refining restores throw in the shown record's positions before stepping down, then takes the
    // finer record's counts. Going from 3 to 1 undoes record 3, then record 2.
    while (m_currentRecord > target) {
        const CollapseRecord& record = m_records[static_cast<std::size_t>(m_currentRecord)];
        for (std::int32_t p : record.positions) connectivity[p] = record.throwVertex;
        const CollapseRecord& finer = m_records[static_cast<std::size_t>(--m_currentRecord)];
        SetVertexQuantity(finer.vertexQuantity);
        SetTriangleQuantity(finer.triangleQuantity);
    }
}

void ClodMesh::Draw(Renderer& renderer)
{
    SelectLevelOfDetail();
    TriMesh::Draw(renderer);
}

std::string ClodMesh::CheckRecords(int vertexQuantity, int triangleQuantity, const std::int32_t* connectivity,
                                   int current, const std::vector<CollapseRecord>& records)
{
    const int quantity = static_cast<int>(records.size());
    // Without records, only level 0 is valid.
    if (quantity == 0) return current == 0 ? "" : "the current level lies outside the records";
    if (current < 0 || current >= quantity) return "the current level lies outside the records";
    const CollapseRecord& shown = records[static_cast<std::size_t>(current)];
    if (shown.vertexQuantity != vertexQuantity || shown.triangleQuantity != triangleQuantity) {
        return "the current record's vertex and triangle counts differ from the mesh's";
    }
    // The INT_MAX / 3 cap keeps 3 * triangleQuantity inside int, and with it each record's limit,
    // since the counts never grow.
    if (vertexQuantity < 0 || triangleQuantity < 0 || triangleQuantity > INT_MAX / 3 ||
        (triangleQuantity > 0 && !connectivity)) {
        return "the mesh's counts cannot hold levels";
    }

    // The prefix of the connectivity that the level shows, with how often
    // each vertex occurs in it and how many entries name a vertex beyond the
    // level's count. Each record shrinks the prefix, lowers the count and
    // rewrites its positions, so the whole walk is linear.
    std::vector<std::int32_t> indices(connectivity, connectivity + 3 * static_cast<std::size_t>(triangleQuantity));
    std::vector<int> counts(static_cast<std::size_t>(vertexQuantity), 0);
    for (std::int32_t index : indices) {
        if (index < 0 || index >= vertexQuantity) return "a triangle names a vertex the mesh does not have";
        ++counts[static_cast<std::size_t>(index)];
    }
    long long outside = 0;
    for (int n = current + 1; n < quantity; ++n) {
        const CollapseRecord& finer = records[static_cast<std::size_t>(n - 1)];
        const CollapseRecord& record = records[static_cast<std::size_t>(n)];
        const std::string at = "record " + std::to_string(n) + " ";
        if (record.vertexQuantity < 0 || record.triangleQuantity < 0) return at + "has a negative count";
        if (record.vertexQuantity > finer.vertexQuantity || record.triangleQuantity > finer.triangleQuantity) {
            return at + "has more vertices or triangles than the level before";
        }
        const int limit = 3 * record.triangleQuantity;
        for (std::int32_t p : record.positions) {
            if (p < 0 || p >= limit) return at + "lists a position outside its triangles";
        }
        if (!record.positions.empty()) {
            if (record.keep < 0 || record.keep >= record.vertexQuantity) return at + "keeps a vertex outside its level";
            if (record.throwVertex < 0 || record.throwVertex >= finer.vertexQuantity) {
                return at + "throws away a vertex outside the level before";
            }
        }
        // Triangles that the new level drops leave the tallies first.
        for (int p = limit; p < 3 * finer.triangleQuantity; ++p) {
            const std::int32_t index = indices[static_cast<std::size_t>(p)];
            --counts[static_cast<std::size_t>(index)];
            if (index >= finer.vertexQuantity) --outside;
        }
        // Every remaining occurrence of a vertex that this level drops now counts as outside.
        for (int v = record.vertexQuantity; v < finer.vertexQuantity; ++v)
            outside += counts[static_cast<std::size_t>(v)];
        // Example: the finer level has 5 vertices and 3 triangles, the record has 4 and 2,
        // positions 1 and 4, and keep 2, and vertex 4 sits at positions 1, 4 and 7. Dropping
        // position 7 leaves two occurrences, outside becomes 2, and the two rewrites bring it back
        // to 0.
        for (std::int32_t p : record.positions) {
            std::int32_t& index = indices[static_cast<std::size_t>(p)];
            --counts[static_cast<std::size_t>(index)];
            if (index >= record.vertexQuantity) --outside;
            index = record.keep;
            ++counts[static_cast<std::size_t>(index)];
        }
        if (outside != 0) return at + "leaves a triangle naming a vertex its level does not have";
    }
    return "";
}

// ---- Stream ------------------------------------------------------------------------------

void ClodMesh::Load(SceneStream& stream, ObjectLink& link)
{
    Streamed::Load(stream, link);
    if (stream.HasFailed()) return;
    const std::string fault =
        CheckRecords(GetVertexQuantity(), GetTriangleQuantity(), GetConnectivity(), m_currentRecord, m_records);
    if (!fault.empty()) {
        stream.Fail("level-of-detail mesh: " + fault);
        // With no records, SelectLevelOfDetail returns at once and the mesh draws as loaded.
        m_records.clear();
        m_currentRecord = 0;
        return;
    }
    // Walks never step below the loaded level.
    m_baseRecord = m_currentRecord;
}

int ClodMesh::GetMemorySize() const
{
    int size = TriMesh::GetMemorySize() + 16;
    for (const CollapseRecord& record : m_records) size += 24 + 4 * static_cast<int>(record.positions.size());
    return size;
}

} // namespace Tnx
