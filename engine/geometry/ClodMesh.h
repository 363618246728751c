#pragma once
// A triangle mesh drawn at one of a sequence of levels of detail, each one
// edge collapse coarser than the one before. Vertices and triangles are
// ordered so that every level is a prefix of the arrays; record n holds
// level n's vertex and triangle counts and the connectivity positions that
// change from level n - 1 (throw there, keep here). Each draw first walks
// from the current record to the target record, rewriting only those
// positions and lowering or restoring the two counts, then draws as a
// TriMesh.
//
// Scene files carry the target; nothing changes it afterwards, so a loaded
// mesh settles on its stored target at its first draw. The target is used
// clamped into base..last record, where the base is the current record at
// load (a file saved at level k holds only that level's arrays) and 0 for a
// constructed mesh; the stored value is saved back unchanged. Subclasses may
// override GetTargetRecord.
//
// Loading checks the records so that no walk can write outside the arrays
// or reach a level whose triangles name a vertex the level does not have
// (CheckRecords); a file that fails is refused.

#include "engine/core/TriMesh.h"
#include "engine/geometry/CollapseRecord.h"

#include <string>
#include <vector>

namespace Tnx {

class ClodMesh : public Streamed<ClodMesh, TriMesh> {
    TNX_DECLARE_TYPE
public:
    // After TriMesh's fields: current and target record, the record count,
    // then each record (keep, throw, vertex and triangle counts, its
    // positions with their count). None of them is printed.
    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Field(nullptr, s.m_currentRecord);
        v.Field(nullptr, s.m_targetRecord);
        std::int32_t quantity = static_cast<std::int32_t>(s.m_records.size());
        v.Count(nullptr, quantity, 20);
        v.AfterLoad(s, [quantity](auto& mesh) { mesh.m_records.assign(static_cast<std::size_t>(quantity), {}); });
        for (auto& record : s.m_records) {
            if (!v.Good()) break;
            v.Field(nullptr, record.keep);
            v.Field(nullptr, record.throwVertex);
            v.Field(nullptr, record.vertexQuantity);
            v.Field(nullptr, record.triangleQuantity);
            v.CountedArray(record.positions);
        }
    }

    ClodMesh() = default;
    // Takes the arrays over. Without records the edge-collapse builder makes
    // them, reordering these very arrays; a mesh it cannot take
    // (ClodBuilder::CheckInput) keeps its arrays as given and no records.
    // Given records that fail CheckRecords are dropped. Either failure writes
    // one debug line with the reason. The model bound is computed last.
    ClodMesh(int vertexQuantity, Vector3* vertices, Vector3* normals, ColorRGB* colors, Vector2* texture0,
             int triangleQuantity, std::int32_t* connectivity, std::vector<CollapseRecord> records = {});
    ~ClodMesh() override;

    // The list's load, then CheckRecords: a file whose levels fail it is
    // refused.
    void Load(SceneStream& stream, ObjectLink& link) override;
    // TriMesh's, 16, and per record 24 and 4 per position.
    int GetMemorySize() const override;

    // SelectLevelOfDetail, then the TriMesh draw.
    void Draw(Renderer& renderer) override;
    // The level wanted: the stored target.
    virtual int GetTargetRecord() const;
    // Walks from the current record to the (clamped) target.
    void SelectLevelOfDetail();

    int GetCurrentRecord() const { return m_currentRecord; }
    int GetStoredTargetRecord() const { return m_targetRecord; }
    int GetBaseRecord() const { return m_baseRecord; }
    int GetRecordQuantity() const { return static_cast<int>(m_records.size()); }
    const std::vector<CollapseRecord>& GetRecords() const { return m_records; }

    // Empty when the records fit a mesh that shows record `current` with the
    // given counts and connectivity, else the first fault: current inside the
    // records (0 without records), record current's counts equal to the
    // mesh's, and for every later record counts that never grow, positions
    // inside the level's triangles, keep inside the level and throw inside
    // the level before (when positions are listed), and no triangle of the
    // level naming a vertex beyond it once the record is applied.
    static std::string CheckRecords(int vertexQuantity, int triangleQuantity, const std::int32_t* connectivity,
                                    int current, const std::vector<CollapseRecord>& records);

private:
    std::int32_t m_currentRecord = 0;
    std::int32_t m_targetRecord = 0;
    // Records below it have no arrays to step into.
    std::int32_t m_baseRecord = 0;
    std::vector<CollapseRecord> m_records;
};

} // namespace Tnx
