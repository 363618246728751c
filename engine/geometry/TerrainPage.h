#pragma once
// A square height field of size x size samples (size 3, 5, 9, 17, 33, 65 or
// 129) drawn as a triangle mesh whose detail follows the viewer. Grid vertex
// (row r, column q) has the grid number r size + q; columns run along x,
// rows along y. Its model position is
//   (q spacing + origin.x, r spacing + origin.y, height scale + minimum elevation)
// with the 16-bit height sample, and its texture coordinates (q, r) / (size - 1).
//
// A quadtree of TerrainBlocks over the grid and one TerrainVertex per grid
// vertex carry the simplification. A host runs it once per frame, for every
// page it draws: ResetBlocks, then Simplify with the viewer's eye and view
// direction in the page's model space, then drawing. The block pass keeps a
// queue of active blocks (a cut of the quadtree) and marks those the camera
// sees; the vertex pass enables the vertices whose height error would show;
// Draw then rebuilds the active mesh, a crack-free bintree triangulation of
// the visible queued blocks, into the mesh's own arrays. Nothing in the
// client runs that protocol, so a page it loads stays in the built state:
// no block visible, and Draw draws nothing.
//
// The mesh arrays always hold the full grid's worth of vertices and
// triangles; drawing and picking use the active counts, the scene stream the
// full ones. Until the first Draw they hold the full-resolution surface,
// which a pick then finds.
//
// Neighbouring pages of the same size are stitched so that their shared
// border stays crack-free; a page unstitches itself from both sides when it
// is destroyed.

#include "engine/core/FieldList.h"
#include "engine/core/TriMesh.h"
#include "engine/geometry/TerrainBlock.h"
#include "engine/geometry/TerrainVertex.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Tnx {

class Camera;

class TerrainPage : public Streamed<TerrainPage, TriMesh> {
    TNX_DECLARE_TYPE
public:
    // The page's squared world tolerance before one is derived.
    static constexpr float UNDERIVED_TOLERANCE = -1.0f;
    // The grid number lookup's "not in the active mesh".
    static constexpr std::uint16_t NOT_IN_MESH = 0xFFFF;

    // For the stream: an empty page.
    TerrainPage();
    // Takes the size x size height samples (new[]) and builds the page. Any
    // other size than 3, 5, 9, 17, 33, 65 or 129, or no heights, gives an
    // empty page: it draws, picks and simplifies nothing and has no height
    // anywhere.
    TerrainPage(int size, std::uint16_t* heights, const Vector2& origin, float minElevation, float maxElevation,
                float spacing);
    ~TerrainPage() override;

    // The sizes a page can have.
    static bool IsSupportedSize(int size);

    // The record after the mesh's, which holds the whole grid: size, the
    // heights, origin, elevations and spacing. A load takes only the sizes
    // above and a mesh part of the grid's shape, then builds the page. The
    // print tree is the header over the mesh's tree.
    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Field(nullptr, s.m_size);
        v.Check([&s] { return IsSupportedSize(s.m_size); }, [&s] { return SizeRefused(s.m_size); });
        v.Check(
            [&s] {
                return s.GetVertexQuantity() == s.FullVertexQuantity() &&
                       s.GetTriangleQuantity() == s.FullTriangleQuantity();
            },
            [&s] { return ShapeRefused(s); });
        v.Check([&s] { return s.GetTextures(0) != nullptr; }, "a terrain page has no texture coordinates");
        v.Array(s.m_heights, s.FullVertexQuantity(), "a terrain page's heights do not fit in the bytes left");
        v.Field(nullptr, s.m_origin);
        v.Field(nullptr, s.m_minElevation);
        v.Field(nullptr, s.m_maxElevation);
        v.Field(nullptr, s.m_spacing);
        if (v.Good()) {
            v.AfterLoad(s, [](TerrainPage& page) {
                page.UnstitchAll();
                page.Build();
            });
        }
    }

    // An empty page fails the save: no load would take its record.
    void Save(SceneStream& stream) const override;
    int GetMemorySize() const override;

    // Rebuilds the active mesh when a simplification ran since the last
    // Draw, then draws it when it has a triangle.
    void Draw(Renderer& renderer) override;

    // ---- The per-frame protocol ---------------------------------------------------
    // Stores the screen error allowed, in pixels, and derives the squared
    // world tolerance from the renderer's camera (frustum right and near)
    // and width. Without a camera, at width 0 or when the result is not
    // finite, only the pixel tolerance changes.
    void SetPixelTolerance(Renderer& renderer, float tolerance);
    float GetPixelTolerance() const { return m_pixelTolerance; }
    float GetWorldTolerance() const { return m_worldTolerance; }
    // Readies the queued blocks for a new pass: their flags go back to the
    // even flag and the vertices of those that took part in the last pass
    // are disabled. A host resets every page before it simplifies any,
    // since the stitching links cross pages.
    void ResetBlocks();
    // The block pass and the vertex pass for an eye and a view direction in
    // the page's model coordinates, with the renderer's camera; the close
    // assumption measures errors against the distance along the view
    // direction instead of the vertical angle. Derives the world tolerance
    // first when it is not yet derived; does nothing while there is no
    // camera or no tolerance can be derived.
    void Simplify(Renderer& renderer, const Vector3& eye, const Vector3& direction, bool closeAssumption);
    // Whether the camera sees the page's root block. The root's flags are
    // left at its even flag, so a call between Simplify and Draw hides a
    // page whose queue holds the root alone.
    bool IntersectsFrustum(const Camera& camera);

    // The full-resolution surface's height at a model position; the largest
    // float outside [origin, origin + (size - 1) spacing) on either axis
    // (also for NaN) and on an empty page.
    float GetHeight(float x, float y) const;

    // ---- Stitching ------------------------------------------------------------------
    // Links the border shared with next, which lies on the +x side
    // (StitchNextColumn) or the +y side (StitchNextRow), so that enabling a
    // border vertex on either page enables its twin. The corners are not
    // linked. A side stitched to another page is unstitched first. Refused
    // (false, nothing changes) for a null page, this page or a page of
    // another size.
    bool StitchNextColumn(TerrainPage* next);
    bool StitchNextRow(TerrainPage* next);
    // Clears those links; false when next is not the page stitched there.
    bool UnstitchNextColumn(TerrainPage* next);
    bool UnstitchNextRow(TerrainPage* next);
    TerrainPage* GetNextColumn() const { return m_nextColumn; }
    TerrainPage* GetPreviousColumn() const { return m_previousColumn; }
    TerrainPage* GetNextRow() const { return m_nextRow; }
    TerrainPage* GetPreviousRow() const { return m_previousRow; }

    // ---- Fields ---------------------------------------------------------------------
    // 0 for an empty page.
    int GetSize() const { return m_size; }
    const std::uint16_t* GetHeights() const { return m_heights.get(); }
    const Vector2& GetOrigin() const { return m_origin; }
    float GetMinElevation() const { return m_minElevation; }
    float GetMaxElevation() const { return m_maxElevation; }
    float GetSpacing() const { return m_spacing; }
    float GetHeightScale() const { return m_heightScale; }
    bool GetNeedsTriangulation() const { return m_needsTriangulation; }
    // Row and column of a grid number, each kept to 8 bits.
    std::uint8_t GetRow(std::uint16_t index) const { return static_cast<std::uint8_t>(index / m_size); }
    std::uint8_t GetColumn(std::uint16_t index) const { return static_cast<std::uint8_t>(index % m_size); }
    // The model position of a grid vertex.
    Vector3 GetGridPosition(std::uint16_t index) const;

    // The dependency records, size x size in grid order. Hosts and tests may
    // enable and disable them directly.
    const TerrainVertex* GetVertexRecords() const { return m_vertexRecords.get(); }
    TerrainVertex& GetVertexRecord(int row, int column) { return m_vertexRecords[Grid(row, column)]; }
    const TerrainVertex& GetVertexRecord(int row, int column) const { return m_vertexRecords[Grid(row, column)]; }

    int GetBlockQuantity() const { return m_blockQuantity; }
    const TerrainBlock* GetBlocks() const { return m_blocks.get(); }
    // Hosts and tests may set a block's flags directly.
    TerrainBlock& GetBlock(int index) { return m_blocks[static_cast<std::size_t>(index)]; }

    // The active-block queue, a circular array of block numbers.
    int GetQueueCapacity() const { return m_queueCapacity; }
    int GetQueueFront() const { return m_queueFront; }
    int GetQueueRear() const { return m_queueRear; }
    int GetQueueCount() const { return m_queueCount; }
    int GetUnprocessed() const { return m_unprocessed; }
    const std::uint16_t* GetQueueEntries() const { return m_queue.get(); }
    // The entry k places after the front (0 = the front), wrapping.
    std::uint16_t PeekBlock(int k) const;

protected:
    // The stream holds the whole grid, whatever is active.
    int GetStreamedVertexQuantity() const override;
    int GetStreamedTriangleQuantity() const override;

private:
    friend class TerrainBlock;

    // The whole grid's counts; 0 for an empty page and for a size a load
    // has just refused.
    // The reasons a load fails with.
    static std::string SizeRefused(int size);
    static std::string ShapeRefused(const TerrainPage& page);
    int FullVertexQuantity() const { return IsSupportedSize(m_size) ? m_size * m_size : 0; }
    int FullTriangleQuantity() const { return IsSupportedSize(m_size) ? 2 * (m_size - 1) * (m_size - 1) : 0; }
    std::size_t Grid(int row, int column) const { return static_cast<std::size_t>(row * m_size + column); }
    float GetElevation(std::uint16_t index) const;
    TerrainVertex* Records() { return m_vertexRecords.get(); }

    // The derived fields, the lookup, the vertex records, the block tree, the
    // model bound and the queue holding the root.
    void Build();
    // Fills the mesh arrays with the full-resolution grid.
    void FillFullGrid();
    void UnstitchAll();

    void AddBlock(std::uint16_t block);
    std::uint16_t RemoveBlock();
    // Calls visit for every queued block, front to rear.
    template <class Visit>
    void ForEachQueued(Visit visit) const;

    void SimplifyBlocks(const Camera& camera, const Vector3& eye, const Vector3& direction, bool closeAssumption);
    void SimplifyVertices(const Vector3& eye, const Vector3& direction, bool closeAssumption);
    void ComputeBlockInterval(std::uint16_t block, const Vector3& eye, const Vector3& direction, bool closeAssumption);

    void Retriangulate();
    void AddTriangle(std::uint16_t t, std::uint16_t l, std::uint16_t r);
    std::uint16_t AddVertex(std::uint16_t index);

    static void LinkColumn(TerrainPage& page, TerrainPage& next, bool link);
    static void LinkRow(TerrainPage& page, TerrainPage& next, bool link);
    struct Side;
    static const Side COLUMN;
    static const Side ROW;
    bool Stitch(TerrainPage* next, const Side& side);
    bool Unstitch(TerrainPage* next, const Side& side);

    std::uint16_t m_size = 0;
    std::uint16_t m_sizeMinusOne = 0;
    std::unique_ptr<std::uint16_t[]> m_heights;
    Vector2 m_origin;
    float m_minElevation = 0.0f;
    float m_maxElevation = 0.0f;
    float m_spacing = 0.0f;
    float m_inverseSpacing = 0.0f;
    float m_textureStep = 0.0f;
    float m_heightScale = 0.0f;
    float m_pixelTolerance = 0.0f;
    float m_worldTolerance = 0.0f;
    bool m_needsTriangulation = false;

    // While triangulating: grid number to active mesh vertex.
    std::unique_ptr<std::uint16_t[]> m_lookup;
    int m_indexCount = 0;
    int m_activeVertices = 0;
    std::unique_ptr<TerrainVertex[]> m_vertexRecords;

    std::uint16_t m_blockQuantity = 0;
    std::unique_ptr<TerrainBlock[]> m_blocks;

    std::unique_ptr<std::uint16_t[]> m_queue;
    std::uint16_t m_queueCapacity = 0;
    std::uint16_t m_queueFront = 0;
    std::uint16_t m_queueRear = 0;
    std::uint16_t m_unprocessed = 0;
    std::uint16_t m_queueCount = 0;

    // The stitched neighbours on the +x, -x, +y and -y sides.
    TerrainPage* m_nextColumn = nullptr;
    TerrainPage* m_previousColumn = nullptr;
    TerrainPage* m_nextRow = nullptr;
    TerrainPage* m_previousRow = nullptr;
};

} // namespace Tnx
