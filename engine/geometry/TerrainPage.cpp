/*
 * Turns a square grid of 16-bit height samples into a terrain mesh whose detail follows the
 * viewer, and links it to neighbouring pages. Build derives the scale fields and creates the block
 * quadtree, the per-vertex records and a circular queue that starts with the root block alone.
 * FillFullGrid then loads the full-resolution surface into the mesh arrays. Each frame,
 * ResetBlocks, Simplify and Draw must run in that order: the block pass splits and merges queued
 * blocks, the vertex pass enables vertices inside visible blocks, and Draw rebuilds the active
 * mesh from those blocks. Stitching links the border vertex records of pages of equal size through
 * member pointers, so one routine serves both axes.
 */
#include "engine/geometry/TerrainPage.h"

#include "engine/core/Camera.h"
#include "engine/core/Renderer.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <string>

namespace Tnx {

TNX_IMPLEMENT_TYPE(TerrainPage, TriMesh)

namespace {

// (maximum - minimum elevation) times this is the height of one sample step.
constexpr float SAMPLE_STEP = 1.5259022e-5f;

} // namespace

TerrainPage::TerrainPage() = default;

TerrainPage::TerrainPage(int size, std::uint16_t* heights, const Vector2& origin, float minElevation,
                         float maxElevation, float spacing)
{
    // The heights are owned before the check, so a refused page still frees them with delete[]
    // when this scope ends.
    std::unique_ptr<std::uint16_t[]> owned(heights);
    if (!IsSupportedSize(size) || !heights) return;
    m_size = static_cast<std::uint16_t>(size);
    m_heights = std::move(owned);
    m_origin = origin;
    m_minElevation = minElevation;
    m_maxElevation = maxElevation;
    m_spacing = spacing;
    // Build must come first: FillFullGrid reads m_heightScale, m_textureStep and the model bound
    // that Build sets.
    Build();
    FillFullGrid();
}

// Clears every neighbour's pointer to this page and the links into its vertex records, which are
// freed with the page.
TerrainPage::~TerrainPage() { UnstitchAll(); }

// Each size is 2^n + 1, so size - 1 halves evenly at every quadtree level down to stride 1.
bool TerrainPage::IsSupportedSize(int size)
{
    switch (size) {
    case 3:
    case 5:
    case 9:
    case 17:
    case 33:
    case 65:
    case 129: return true;
    default: return false;
    }
}

// ---- Building ----------------------------------------------------------------------

void TerrainPage::Build()
{
    const std::size_t vertices = static_cast<std::size_t>(FullVertexQuantity());
    m_pixelTolerance = 1.0f;
    // Simplify derives the world tolerance on first use, and only once a renderer has a camera and
    // a width.
    m_worldTolerance = UNDERIVED_TOLERANCE;
    m_sizeMinusOne = static_cast<std::uint16_t>(m_size - 1);
    m_needsTriangulation = true;
    m_inverseSpacing = 1.0f / m_spacing;
    // For size 17, m_sizeMinusOne is 16 and the step is 1/16, so column 16 maps to texture
    // coordinate 1.
    m_textureStep = 1.0f / static_cast<float>(m_sizeMinusOne);
    m_heightScale = (m_maxElevation - m_minElevation) * SAMPLE_STEP;

    m_lookup = std::make_unique<std::uint16_t[]>(vertices);
    m_indexCount = 0;
    m_activeVertices = 0;
    m_vertexRecords = std::make_unique<TerrainVertex[]>(vertices);

    // One block per quadtree node. For size 17 this is 17 * 15 / 3 = 85 = 1 + 4 + 16 + 64, with
    // strides 8, 4, 2 and 1. For size 3 it is 1, a root of stride 1 alone.
    m_blockQuantity = static_cast<std::uint16_t>(m_size * (m_size - 2) / 3);
    m_blocks = std::make_unique<TerrainBlock[]>(m_blockQuantity);
    // The root sits at grid (0, 0) with stride (size - 1) / 2, which is 8 for size 17, so it spans
    // the whole grid.
    m_blocks[0].Initialize(*this, m_blocks.get(), 0, 0, 0, static_cast<std::uint8_t>(m_sizeMinusOne / 2), true);
    // The root's box is only valid after this call, and the bound below is read from it.
    m_blocks[0].ComputeDeltasAndBounds(*this, m_blocks.get(), 0);

    const Vector3& low = m_blocks[0].GetBoxMin();
    const Vector3& high = m_blocks[0].GetBoxMax();
    // The sphere encloses the root's box: its centre is the box centre and its radius is half the
    // box diagonal.
    modelBound.center = (low + high) * 0.5f;
    modelBound.radius = 0.5f * (high - low).Length();

    // One entry per leaf: the queue always holds a cut of the tree. The rear
    // starts at 1 wrapped, so that a one-entry queue wraps too.
    m_queueCapacity = static_cast<std::uint16_t>(m_blockQuantity - m_blockQuantity / 4);
    m_queue = std::make_unique<std::uint16_t[]>(m_queueCapacity);
    m_queue[0] = 0;
    m_queueFront = 0;
    m_queueRear = static_cast<std::uint16_t>(1 % m_queueCapacity);
    m_queueCount = 1;
    // With nothing unprocessed, a Simplify that is not preceded by ResetBlocks does no block pass.
    m_unprocessed = 0;
}

void TerrainPage::FillFullGrid()
{
    const int quantity = FullVertexQuantity();
    auto* vertices = new Vector3[static_cast<std::size_t>(quantity)];
    auto* textures = new Vector2[static_cast<std::size_t>(quantity)];
    for (int i = 0; i < quantity; ++i) {
        const auto index = static_cast<std::uint16_t>(i);
        vertices[i] = GetGridPosition(index);
        // Uses the same texture formula as AddVertex, so the full grid and the active mesh agree.
        textures[i] = Vector2(static_cast<float>(GetColumn(index)) * m_textureStep,
                              static_cast<float>(GetRow(index)) * m_textureStep);
    }
    // Two counter-clockwise triangles per cell, split along the diagonal
    // GetHeight interpolates over.
    auto* connectivity = new std::int32_t[3 * static_cast<std::size_t>(FullTriangleQuantity())];
    std::int32_t* out = connectivity;
    for (int r = 0; r < m_sizeMinusOne; ++r) {
        for (int q = 0; q < m_sizeMinusOne; ++q) {
            const auto v00 = static_cast<std::int32_t>(Grid(r, q));
            const std::int32_t v01 = v00 + 1;
            const std::int32_t v10 = v00 + m_size;
            const std::int32_t v11 = v10 + 1;
            // An odd cell (r + q odd) splits along v01–v10 and an even cell along v00–v11, the
            // same diagonals GetHeight uses. For example, cell (0, 0) splits from (0, 0) to (1,
            // 1).
            const std::int32_t cell[6] = {v00, v01, v10, v11, v10, v01};
            const std::int32_t cellEven[6] = {v00, v01, v11, v00, v11, v10};
            const std::int32_t* triangles = (r + q) % 2 ? cell : cellEven;
            out = std::copy(triangles, triangles + 6, out);
        }
    }
    // Whatever SetVertexData does to modelBound, the sphere built from the root box is what
    // remains afterwards.
    const BoundingSphere bound = modelBound;
    SetVertexData(quantity, vertices, nullptr, nullptr, textures, FullTriangleQuantity(), connectivity);
    modelBound = bound;
}

Vector3 TerrainPage::GetGridPosition(std::uint16_t index) const
{
    return Vector3(static_cast<float>(GetColumn(index)) * m_spacing + m_origin.x,
                   static_cast<float>(GetRow(index)) * m_spacing + m_origin.y, GetElevation(index));
}

float TerrainPage::GetElevation(std::uint16_t index) const
{
    return static_cast<float>(m_heights[index]) * m_heightScale + m_minElevation;
}

// A built page always reports the full grid counts. An empty page falls back to the mesh's own
// counts.
int TerrainPage::GetStreamedVertexQuantity() const { return m_size ? FullVertexQuantity() : GetVertexQuantity(); }

int TerrainPage::GetStreamedTriangleQuantity() const { return m_size ? FullTriangleQuantity() : GetTriangleQuantity(); }

// ---- Queue -------------------------------------------------------------------------

void TerrainPage::AddBlock(std::uint16_t block)
{
    assert(m_queueCount < m_queueCapacity);
    m_queue[m_queueRear] = block;
    // Both ends wrap independently. The count, not front versus rear, tells an empty queue from a
    // full one.
    if (++m_queueRear == m_queueCapacity) m_queueRear = 0;
    ++m_queueCount;
}

std::uint16_t TerrainPage::RemoveBlock()
{
    const std::uint16_t block = m_queue[m_queueFront];
    if (++m_queueFront == m_queueCapacity) m_queueFront = 0;
    --m_queueCount;
    return block;
}

// With capacity 64, front 62 and k 3, this reads slot 1.
std::uint16_t TerrainPage::PeekBlock(int k) const { return m_queue[(m_queueFront + k) % m_queueCapacity]; }

template <class Visit>
void TerrainPage::ForEachQueued(Visit visit) const
{
    // Only reads entries; the front, rear and count are untouched.
    for (int k = 0; k < m_queueCount; ++k) visit(PeekBlock(k));
}

// ---- The per-frame protocol ----------------------------------------------------------

void TerrainPage::SetPixelTolerance(Renderer& renderer, float tolerance)
{
    m_pixelTolerance = tolerance;
    const Camera* camera = renderer.GetCamera();
    if (!camera || renderer.GetWidth() <= 0) return;
    // The frustum width at the near plane divided by the pixel width, times the tolerance. With
    // right equal to near, width 800 and tolerance 1, this gives 2 / 800 = 0.0025, so the world
    // tolerance is 6.25e-6.
    const float screen = 2.0f * camera->GetFrustumRight() * tolerance /
                         (camera->GetFrustumNear() * static_cast<float>(renderer.GetWidth()));
    const float world = screen * screen;
    // A zero near plane gives an infinite or NaN result; in that case the previous world tolerance
    // is kept.
    if (std::isfinite(world)) m_worldTolerance = world;
}

void TerrainPage::ResetBlocks()
{
    // Every queued entry counts as unprocessed for the next block pass.
    m_unprocessed = m_queueCount;
    ForEachQueued([this](std::uint16_t index) {
        TerrainBlock& block = m_blocks[index];
        // Blocks with none of these flags are left as they are.
        if (block.GetFlags() & (TerrainBlock::PROCESSED | TerrainBlock::VISIBLE | TerrainBlock::TESTED)) {
            block.DisableVertices(*this);
            block.ClearFlags();
        }
    });
}

void TerrainPage::Simplify(Renderer& renderer, const Vector3& eye, const Vector3& direction, bool closeAssumption)
{
    const Camera* camera = renderer.GetCamera();
    if (m_blockQuantity == 0 || !camera) return;
    // After a successful derivation this never runs again, so later camera or width changes need
    // an explicit SetPixelTolerance.
    if (m_worldTolerance == UNDERIVED_TOLERANCE) SetPixelTolerance(renderer, m_pixelTolerance);
    if (m_worldTolerance == UNDERIVED_TOLERANCE) return;
    SimplifyBlocks(*camera, eye, direction, closeAssumption);
    SimplifyVertices(eye, direction, closeAssumption);
    // The next Draw rebuilds the active mesh.
    m_needsTriangulation = true;
}

void TerrainPage::ComputeBlockInterval(std::uint16_t index, const Vector3& eye, const Vector3& direction,
                                       bool closeAssumption)
{
    TerrainBlock& block = m_blocks[index];
    // The close form also needs the block's model-space corner and the spacing; the other form
    // uses only the eye and the tolerance.
    if (closeAssumption) {
        const Vector2 corner(static_cast<float>(block.GetX()) * m_spacing + m_origin.x,
                             static_cast<float>(block.GetY()) * m_spacing + m_origin.y);
        block.ComputeInterval(eye, direction, m_worldTolerance, corner, m_spacing);
    } else {
        block.ComputeInterval(eye, m_worldTolerance);
    }
}

void TerrainPage::SimplifyBlocks(const Camera& camera, const Vector3& eye, const Vector3& direction,
                                 bool closeAssumption)
{
    // Blocks that enter the queue start with their even flag alone: flags
    // left from an earlier stay would skip their frustum test.
    while (m_unprocessed > 0) {
        // A block already processed in this pass is cycled to the rear without changing the count.
        // The loop ends once every entry is processed.
        const std::uint16_t index = RemoveBlock();
        TerrainBlock& block = m_blocks[index];
        if (block.GetProcessed()) {
            AddBlock(index);
            continue;
        }
        // This block is counted as handled now. Merges and splits add back one count for each
        // entry they enqueue.
        --m_unprocessed;

        // Merge four queued siblings into their parent when none of them
        // needs its detail.
        if (TerrainBlock::IsFirstChild(index)) {
            const std::uint16_t parent = TerrainBlock::GetParentIndex(index);
            // After the removal the queue front holds the entry after index, so PeekBlock(2) is
            // the fourth entry of the run. If its parent matches, the four siblings are taken to
            // sit together at the front. The check third > 0 excludes the root.
            const std::uint16_t third = PeekBlock(2);
            if (third > 0 && TerrainBlock::GetParentIndex(third) == parent) {
                bool merge = true;
                for (int k = 0; k < 4 && merge; ++k) {
                    const auto sibling = static_cast<std::uint16_t>(index + k);
                    ComputeBlockInterval(sibling, eye, direction, closeAssumption);
                    // Merging survives only while no sibling's DeltaMax exceeds its DeltaLow; the
                    // loop stops at the first sibling that does.
                    merge = !(m_blocks[sibling].GetDeltaMax() > m_blocks[sibling].GetDeltaLow());
                }
                if (merge) {
                    for (int k = 0; k < 3; ++k) {
                        TerrainBlock& sibling = m_blocks[RemoveBlock()];
                        // A sibling already processed was never counted as unprocessed, so only
                        // unprocessed siblings lower the count.
                        if (!sibling.GetProcessed()) --m_unprocessed;
                        sibling.ClearFlags();
                    }
                    // The parent enters cleared and unprocessed, so later in this same pass it can
                    // merge further or split again.
                    m_blocks[parent].ClearFlags();
                    AddBlock(parent);
                    ++m_unprocessed;
                    continue;
                }
            }
        }

        // Flags are cleared whenever a block is enqueued, so each newly queued block gets a
        // frustum test once per pass.
        if (!block.GetVisibilityTested()) block.TestIntersectFrustum(*this, camera);

        // Split a visible block when one of its children needs its detail.
        if (block.GetStride() > 1 && block.GetVisible()) {
            bool split = false;
            for (int k = 1; k <= 4 && !split; ++k) {
                const std::uint16_t child = TerrainBlock::GetChildIndex(index, k);
                ComputeBlockInterval(child, eye, direction, closeAssumption);
                split = m_blocks[child].GetDeltaMax() > m_blocks[child].GetDeltaLow();
            }
            if (split) {
                for (int k = 1; k <= 4; ++k) {
                    const std::uint16_t child = TerrainBlock::GetChildIndex(index, k);
                    m_blocks[child].ClearFlags();
                    AddBlock(child);
                }
                // The block itself is not re-added, so the queue grows by three. It stays within
                // capacity because the queue always holds a cut of the tree.
                m_unprocessed = static_cast<std::uint16_t>(m_unprocessed + 4);
                continue;
            }
        }

        // The block keeps its place: it is marked processed and returned to the rear.
        block.SetFlags(TerrainBlock::PROCESSED);
        AddBlock(index);
    }
}

void TerrainPage::SimplifyVertices(const Vector3& eye, const Vector3& direction, bool closeAssumption)
{
    ForEachQueued([&](std::uint16_t index) {
        TerrainBlock& block = m_blocks[index];
        // Invisible blocks enable no vertices and add no triangles.
        if (!block.GetVisible()) return;
        // The block pass computed intervals only for the blocks it tested;
        // the others still hold an earlier eye's.
        ComputeBlockInterval(index, eye, direction, closeAssumption);
        block.SimplifyVertices(*this, eye, direction, m_worldTolerance, closeAssumption);
    });
}

bool TerrainPage::IntersectsFrustum(const Camera& camera)
{
    if (m_blockQuantity == 0) return false;
    TerrainBlock& root = m_blocks[0];
    root.TestIntersectFrustum(*this, camera);
    const bool visible = root.GetVisible();
    // The root is left with only its even flag, as if it had just been enqueued.
    root.ClearFlags();
    return visible;
}

float TerrainPage::GetHeight(float x, float y) const
{
    if (m_size == 0) return FLT_MAX;
    // Converts to grid units. With origin 0 and spacing 2, x = 5 gives fx = 2.5.
    const float fx = (x - m_origin.x) * m_inverseSpacing;
    const float fy = (y - m_origin.y) * m_inverseSpacing;
    // Written so that NaN falls outside.
    const auto last = static_cast<float>(m_sizeMinusOne);
    // The upper bound is exclusive, so q + 1 and r + 1 stay at or below size - 1.
    if (!(fx >= 0.0f && fx < last) || !(fy >= 0.0f && fy < last)) return FLT_MAX;
    const float fq = std::floor(fx);
    const float fr = std::floor(fy);
    const int q = static_cast<int>(fq);
    const int r = static_cast<int>(fr);
    // s and t lie in [0, 1) within the cell.
    const float s = fx - fq;
    const float t = fy - fr;
    const auto at = [this](int row, int column) { return GetElevation(static_cast<std::uint16_t>(Grid(row, column))); };
    const float h00 = at(r, q);
    const float h01 = at(r, q + 1);
    const float h10 = at(r + 1, q);
    const float h11 = at(r + 1, q + 1);
    // Uses the same parity as FillFullGrid, so the height matches the drawn full-resolution
    // triangles.
    if ((r + q) % 2) {
        // Split from (r, q + 1) to (r + 1, q).
        if (s + t <= 1.0f) return h00 * (1.0f - s - t) + h01 * s + h10 * t;
        return h11 * (s + t - 1.0f) + h10 * (1.0f - s) + h01 * (1.0f - t);
    }
    // Split from (r, q) to (r + 1, q + 1).
    if (s > t) return h01 * (s - t) + h00 * (1.0f - s) + h11 * t;
    return h00 * (1.0f - t) + h10 * (t - s) + h11 * s;
}

// ---- Triangulation -------------------------------------------------------------------

void TerrainPage::Draw(Renderer& renderer)
{
    if (m_needsTriangulation) {
        // The flag is cleared first, so a page only retriangulates again after another Simplify.
        m_needsTriangulation = false;
        Retriangulate();
    }
    // A page that was built but never simplified has no visible block, so it triangulates to
    // nothing and is skipped.
    if (GetTriangleQuantity() > 0) TriMesh::Draw(renderer);
}

void TerrainPage::Retriangulate()
{
    // Every grid vertex starts outside the mesh, so AddVertex renumbers the active vertices from 0
    // in order of first use.
    std::fill(m_lookup.get(), m_lookup.get() + FullVertexQuantity(), NOT_IN_MESH);
    m_activeVertices = 0;
    m_indexCount = 0;
    ForEachQueued([this](std::uint16_t index) {
        const TerrainBlock& block = m_blocks[index];
        if (!block.GetVisible()) return;
        // These are the block's corners: a is its origin, b is 2 * stride along +x, d is 2 *
        // stride rows along +y, and f is the far corner. For the size-17 root with stride 8 they
        // are 0, 16, 272 and 288.
        const auto origin = static_cast<std::uint16_t>(block.GetX() + block.GetY() * m_size);
        const int twice = 2 * block.GetStride();
        const auto a = origin;
        const auto b = static_cast<std::uint16_t>(origin + twice);
        const auto d = static_cast<std::uint16_t>(origin + m_size * twice);
        const auto f = static_cast<std::uint16_t>(origin + twice + m_size * twice);
        // An even block is cut along b–d, with right angles at a and f. An odd block is cut along
        // a–f, with right angles at b and d.
        if (block.GetEven()) {
            AddTriangle(a, d, b);
            AddTriangle(f, b, d);
        } else {
            AddTriangle(b, a, f);
            AddTriangle(d, f, a);
        }
    });
    SetVertexQuantity(m_activeVertices);
    SetTriangleQuantity(m_indexCount / 3);
}

void TerrainPage::AddTriangle(std::uint16_t t, std::uint16_t l, std::uint16_t r)
{
    // t is the right angle, l-r the hypotenuse. A triangle whose hypotenuse
    // midpoint is an enabled grid vertex splits in two there.
    for (;;) {
        // This measures the grid-number distance from t to one leg end. For a one-cell triangle
        // such as (0, size, 1) it is 1, and the triangle is emitted unsplit. For the size-17
        // root's (0, 272, 16) it is 16, and middle is (272 + 16) / 2 = 144, which is row 8, column
        // 8.
        const int legStep = r > t ? (l > t ? r - t : t - l) : (l > t ? l - t : t - r);
        if (legStep > 1) {
            const auto middle = static_cast<std::uint16_t>((l + r) / 2);
            if (m_vertexRecords[middle].GetEnabled()) {
                // The half (middle, t, l) recurses. The loop then carries on with the other half
                // (middle, old r, old t) instead of a second recursive call.
                AddTriangle(middle, t, l);
                l = r;
                r = t;
                t = middle;
                continue;
            }
        }
        break;
    }
    assert(m_indexCount + 3 <= 3 * FullTriangleQuantity());
    // The vertices are stored in the order t, r, l. The order of the calls also fixes the active
    // numbering of any newly seen vertices.
    const std::uint16_t vt = AddVertex(t);
    const std::uint16_t vr = AddVertex(r);
    const std::uint16_t vl = AddVertex(l);
    std::int32_t* connectivity = GetConnectivity();
    connectivity[m_indexCount++] = vt;
    connectivity[m_indexCount++] = vr;
    connectivity[m_indexCount++] = vl;
}

std::uint16_t TerrainPage::AddVertex(std::uint16_t index)
{
    // The first use of a grid vertex takes the next active slot and writes its position and
    // texture there. The arrays hold the full grid, so no slot lies past their end.
    if (m_lookup[index] == NOT_IN_MESH) {
        const auto vertex = static_cast<std::uint16_t>(m_activeVertices++);
        m_lookup[index] = vertex;
        GetVertices()[vertex] = GetGridPosition(index);
        GetTextures(0)[vertex] = Vector2(static_cast<float>(GetColumn(index)) * m_textureStep,
                                         static_cast<float>(GetRow(index)) * m_textureStep);
    }
    return m_lookup[index];
}

// ---- Stitching ------------------------------------------------------------------------

void TerrainPage::LinkColumn(TerrainPage& page, TerrainPage& next, bool link)
{
    const int last = page.m_size - 1;
    // Only interior border vertices are linked; the two corners are skipped. This page's last
    // column pairs with column 0 of next: the twin uses slot 0 and the border vertex uses slot 1.
    for (int r = 1; r < last; ++r) {
        TerrainVertex& border = page.GetVertexRecord(r, last);
        TerrainVertex& twin = next.GetVertexRecord(r, 0);
        twin.SetDependent(0, link ? &border : nullptr);
        border.SetDependent(1, link ? &twin : nullptr);
    }
}

void TerrainPage::LinkRow(TerrainPage& page, TerrainPage& next, bool link)
{
    const int last = page.m_size - 1;
    // This mirrors LinkColumn for this page's last row and row 0 of next, with the slots swapped:
    // the twin uses slot 1 and the border vertex uses slot 0.
    for (int q = 1; q < last; ++q) {
        TerrainVertex& border = page.GetVertexRecord(last, q);
        TerrainVertex& twin = next.GetVertexRecord(0, q);
        twin.SetDependent(1, link ? &border : nullptr);
        border.SetDependent(0, link ? &twin : nullptr);
    }
}

// The two directions a page has neighbours in: the member naming the
// neighbour on the far side, the one naming it on the near side, and the
// links along the shared border.
struct TerrainPage::Side {
    // Member pointers let Stitch and Unstitch read and write the neighbour fields of either axis.
    TerrainPage* TerrainPage::*next;
    TerrainPage* TerrainPage::*previous;
    void (*link)(TerrainPage& page, TerrainPage& next, bool link);
};

const TerrainPage::Side TerrainPage::COLUMN = {&TerrainPage::m_nextColumn, &TerrainPage::m_previousColumn,
                                               &TerrainPage::LinkColumn};
const TerrainPage::Side TerrainPage::ROW = {&TerrainPage::m_nextRow, &TerrainPage::m_previousRow,
                                            &TerrainPage::LinkRow};

bool TerrainPage::Stitch(TerrainPage* next, const Side& side)
{
    if (!next || next == this || m_size == 0 || next->m_size != m_size) return false;
    // If this side is stitched to another page, that stitch is dropped first.
    if (this->*side.next && this->*side.next != next) Unstitch(this->*side.next, side);
    // If next's near side is held by another page, that page lets go, so each border pairs exactly
    // two pages.
    TerrainPage* before = next->*side.previous;
    if (before && before != this) before->Unstitch(next, side);
    side.link(*this, *next, true);
    this->*side.next = next;
    next->*side.previous = this;
    return true;
}

bool TerrainPage::Unstitch(TerrainPage* next, const Side& side)
{
    // Only the page actually stitched on this side is accepted; any other page leaves everything
    // unchanged.
    if (!next || this->*side.next != next) return false;
    side.link(*this, *next, false);
    this->*side.next = nullptr;
    next->*side.previous = nullptr;
    return true;
}

bool TerrainPage::StitchNextColumn(TerrainPage* next) { return Stitch(next, COLUMN); }
bool TerrainPage::StitchNextRow(TerrainPage* next) { return Stitch(next, ROW); }
bool TerrainPage::UnstitchNextColumn(TerrainPage* next) { return Unstitch(next, COLUMN); }
bool TerrainPage::UnstitchNextRow(TerrainPage* next) { return Unstitch(next, ROW); }

void TerrainPage::UnstitchAll()
{
    if (m_nextColumn) UnstitchNextColumn(m_nextColumn);
    // A previous neighbour owns its stitch, so it must do the unstitching; a call on this page
    // would fail the check in Unstitch.
    if (m_previousColumn) m_previousColumn->UnstitchNextColumn(this);
    if (m_nextRow) UnstitchNextRow(m_nextRow);
    if (m_previousRow) m_previousRow->UnstitchNextRow(this);
}

// ---- Stream ----------------------------------------------------------------------------

std::string TerrainPage::SizeRefused(int size)
{
    // These texts are the reasons a refused load fails with.
    return "a terrain page's size is " + std::to_string(size) + " (3, 5, 9, 17, 33, 65 or 129 allowed)";
}

std::string TerrainPage::ShapeRefused(const TerrainPage& page)
{
    return "a terrain page of size " + std::to_string(page.m_size) + " has " +
           std::to_string(page.GetVertexQuantity()) + " vertices and " + std::to_string(page.GetTriangleQuantity()) +
           " triangles (" + std::to_string(page.FullVertexQuantity()) + " and " +
           std::to_string(page.FullTriangleQuantity()) + " needed)";
}

void TerrainPage::Save(SceneStream& stream) const
{
    // Loads accept only the supported sizes, so a size-0 record would not load back.
    if (m_size == 0) {
        stream.Fail("an empty terrain page cannot be saved");
        return;
    }
    Streamed::Save(stream);
}

int TerrainPage::GetMemorySize() const
{
    // The mesh's (with the full counts) and what the page allocates.
    return TriMesh::GetMemorySize() + 2 * m_queueCapacity + 60 * m_blockQuantity + 16 * FullVertexQuantity() + 88;
}

} // namespace Tnx
