#include "engine/geometry/TerrainBlock.h"

#include "engine/core/Camera.h"
#include "engine/geometry/Frustum.h"
#include "engine/geometry/TerrainPage.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Tnx {

std::uint16_t TerrainBlock::GetVertexIndex(const TerrainPage& page, int k) const
{
    const int row = m_y + (k / 3) * m_stride;
    const int column = m_x + (k % 3) * m_stride;
    return static_cast<std::uint16_t>(row * page.GetSize() + column);
}

void TerrainBlock::Initialize(TerrainPage& page, TerrainBlock* blocks, std::uint16_t index, std::uint8_t x,
                              std::uint8_t y, std::uint8_t stride, bool even)
{
    m_x = x;
    m_y = y;
    m_stride = stride;
    m_flags = even ? EVEN : 0;
    m_deltaLow = 0.0f;
    m_deltaHigh = FLT_MAX;

    // An edge midpoint depends on the centre of each block that shares the
    // edge (this block fills one slot, its neighbour the other); the centre
    // depends on the ends of the diagonal the block is split along.
    TerrainVertex* records = page.Records();
    TerrainVertex* centre = &records[GetVertexIndex(page, 4)];
    records[GetVertexIndex(page, 1)].SetDependent(0, centre);
    records[GetVertexIndex(page, 5)].SetDependent(0, centre);
    records[GetVertexIndex(page, 3)].SetDependent(1, centre);
    records[GetVertexIndex(page, 7)].SetDependent(1, centre);
    centre->SetDependent(0, &records[GetVertexIndex(page, even ? 6 : 0)]);
    centre->SetDependent(1, &records[GetVertexIndex(page, even ? 2 : 8)]);

    if (stride > 1) {
        // The quadrants alternate so that each quadrant's centre depends on
        // the parent's edge midpoints: lower left and upper right even.
        const auto half = static_cast<std::uint8_t>(stride / 2);
        const auto right = static_cast<std::uint8_t>(x + stride);
        const auto up = static_cast<std::uint8_t>(y + stride);
        blocks[GetChildIndex(index, 1)].Initialize(page, blocks, GetChildIndex(index, 1), x, y, half, true);
        blocks[GetChildIndex(index, 2)].Initialize(page, blocks, GetChildIndex(index, 2), right, y, half, false);
        blocks[GetChildIndex(index, 3)].Initialize(page, blocks, GetChildIndex(index, 3), x, up, half, false);
        blocks[GetChildIndex(index, 4)].Initialize(page, blocks, GetChildIndex(index, 4), right, up, half, true);
    }
}

void TerrainBlock::ComputeDeltasAndBounds(const TerrainPage& page, TerrainBlock* blocks, std::uint16_t index)
{
    const float spacing = page.GetSpacing();
    const Vector2& origin = page.GetOrigin();
    const int twice = 2 * m_stride;
    m_boxMin.x = static_cast<float>(m_x) * spacing + origin.x;
    m_boxMin.y = static_cast<float>(m_y) * spacing + origin.y;
    m_boxMax.x = static_cast<float>(m_x + twice) * spacing + origin.x;
    m_boxMax.y = static_cast<float>(m_y + twice) * spacing + origin.y;

    float z[9];
    for (int k = 0; k < 9; ++k) z[k] = page.GetElevation(GetVertexIndex(page, k));
    auto squaredError = [](float end0, float end1, float middle) {
        const float error = 0.5f * (end0 + end1) - middle;
        return error * error;
    };
    m_delta[0] = squaredError(z[0], z[2], z[1]);
    m_delta[1] = squaredError(z[2], z[8], z[5]);
    m_delta[2] = squaredError(z[6], z[8], z[7]);
    m_delta[3] = squaredError(z[0], z[6], z[3]);
    m_delta[4] = GetEven() ? squaredError(z[2], z[6], z[4]) : squaredError(z[0], z[8], z[4]);
    m_deltaMax = m_delta[0];
    for (int k = 1; k < 5; ++k) {
        if (m_delta[k] > m_deltaMax) m_deltaMax = m_delta[k];
    }

    if (m_stride < 2) {
        m_boxMin.z = z[0];
        m_boxMax.z = z[0];
        for (int k = 1; k < 9; ++k) {
            if (z[k] < m_boxMin.z) m_boxMin.z = z[k];
            if (z[k] > m_boxMax.z) m_boxMax.z = z[k];
        }
        return;
    }
    for (int k = 1; k <= 4; ++k) {
        TerrainBlock& child = blocks[GetChildIndex(index, k)];
        child.ComputeDeltasAndBounds(page, blocks, GetChildIndex(index, k));
        if (child.m_deltaMax > m_deltaMax) m_deltaMax = child.m_deltaMax;
        if (k == 1) {
            m_boxMin.z = child.m_boxMin.z;
            m_boxMax.z = child.m_boxMax.z;
        } else {
            if (child.m_boxMin.z < m_boxMin.z) m_boxMin.z = child.m_boxMin.z;
            if (child.m_boxMax.z > m_boxMax.z) m_boxMax.z = child.m_boxMax.z;
        }
    }
}

namespace {

// a / (a + b)^2, the vertex test's factor r^2 / d^4 at r^2 = a, dz^2 = b.
float Factor(float a, float b)
{
    const float sum = a + b;
    return sum <= 0.0f ? FLT_MAX : a / (sum * sum);
}

float Square(float value) { return value * value; }

// Squared distance from value to [low, high] (0 inside).
float SquaredDistanceTo(float value, float low, float high)
{
    if (value < low) return Square(low - value);
    if (value > high) return Square(value - high);
    return 0.0f;
}

// Squared distance from value to the farther end of [low, high].
float SquaredFarthest(float value, float low, float high)
{
    return std::max(Square(value - low), Square(value - high));
}

} // namespace

void TerrainBlock::ComputeInterval(const Vector3& eye, float tolerance)
{
    if (tolerance <= 0.0f) {
        m_deltaLow = 0.0f;
        m_deltaHigh = FLT_MAX;
        return;
    }
    // The vertex test enables a vertex of error delta when
    // delta > tolerance / Factor(r^2, dz^2); over the box r^2 lies in
    // [near, far] and dz^2 in [hz, Hz].
    const float hz = SquaredDistanceTo(eye.z, m_boxMin.z, m_boxMax.z);
    const float bigHz = SquaredFarthest(eye.z, m_boxMin.z, m_boxMax.z);
    const float nearSq =
        SquaredDistanceTo(eye.x, m_boxMin.x, m_boxMax.x) + SquaredDistanceTo(eye.y, m_boxMin.y, m_boxMax.y);
    const float farSq = SquaredFarthest(eye.x, m_boxMin.x, m_boxMax.x) + SquaredFarthest(eye.y, m_boxMin.y, m_boxMax.y);

    // Factor falls with b and, in a, rises up to a = b and falls after it.
    const float gMin = std::min(Factor(farSq, bigHz), Factor(nearSq, bigHz));
    float gMax;
    if (nearSq >= hz) {
        gMax = Factor(nearSq, hz);
    } else if (hz < farSq) {
        gMax = hz <= 0.0f ? FLT_MAX : 0.25f / hz;
    } else {
        gMax = Factor(farSq, hz);
    }
    m_deltaLow = tolerance / gMax;
    m_deltaHigh = gMin > 0.0f ? tolerance / gMin : FLT_MAX;
}

void TerrainBlock::ComputeInterval(const Vector3& eye, const Vector3& direction, float tolerance, const Vector2& corner,
                                   float spacing)
{
    if (tolerance <= 0.0f) {
        m_deltaLow = 0.0f;
        m_deltaHigh = FLT_MAX;
        return;
    }
    // t is linear over the block: its square is largest at a corner and
    // smallest at one too, unless t changes sign inside the block.
    const float width = 2.0f * (static_cast<float>(m_stride) * spacing);
    const float xs[2] = {corner.x - eye.x, corner.x + width - eye.x};
    const float ys[2] = {corner.y - eye.y, corner.y + width - eye.y};
    float smallest = FLT_MAX;
    float largest = 0.0f;
    bool allPositive = true;
    bool allNegative = true;
    for (float dx : xs) {
        for (float dy : ys) {
            const float t = dx * direction.x + dy * direction.y;
            allPositive = allPositive && t > 0.0f;
            allNegative = allNegative && t < 0.0f;
            smallest = std::min(smallest, t * t);
            largest = std::max(largest, t * t);
        }
    }
    if (!allPositive && !allNegative) smallest = 0.0f;
    m_deltaLow = tolerance * smallest;
    m_deltaHigh = tolerance * largest;
}

void TerrainBlock::TestIntersectFrustum(const TerrainPage& page, const Camera& camera)
{
    m_flags |= TESTED;

    // The box carried by the page's world transform: a page under a moved or
    // turned parent is seen where it is drawn. A mirroring scale does not
    // turn the extents negative.
    const Vector3 centre = (m_boxMin + m_boxMax) * 0.5f;
    const Vector3 half = (m_boxMax - m_boxMin) * 0.5f;
    const Vector3 worldCentre = (page.worldRotate * centre) * page.worldScale + page.worldTranslate;
    const float scale = std::fabs(page.worldScale);

    // Into the camera's frame.
    const Vector3& left = camera.GetLeft();
    const Vector3& up = camera.GetUp();
    const Vector3& view = camera.GetDirection();
    const Vector3 diff = worldCentre - camera.GetLocation();
    OrientedBox box;
    box.center = Vector3(diff.Dot(left), diff.Dot(up), diff.Dot(view));
    for (int i = 0; i < 3; ++i) {
        const Vector3 axis = page.worldRotate.GetColumn(i);
        box.axis[i] = Vector3(axis.Dot(left), axis.Dot(up), axis.Dot(view));
        box.extent[i] = scale * half[i];
    }

    Frustum frustum;
    frustum.lBound = camera.GetFrustumRight();
    frustum.uBound = camera.GetFrustumTop();
    frustum.dMin = camera.GetFrustumNear();
    frustum.dMax = camera.GetFrustumFar();
    frustum.Update();
    if (TestBoxFrustum(box, frustum)) {
        m_flags |= VISIBLE;
    } else {
        m_flags &= static_cast<std::uint8_t>(~VISIBLE);
    }
}

void TerrainBlock::SimplifyVertices(TerrainPage& page, const Vector3& eye, const Vector3& direction, float tolerance,
                                    bool closeAssumption)
{
    TerrainVertex* records = page.Records();
    for (int k = 0; k < 5; ++k) {
        const float delta = m_delta[k];
        if (delta < m_deltaLow) continue;
        const std::uint16_t index = GetVertexIndex(page, DELTA_VERTICES[k]);
        TerrainVertex& vertex = records[index];
        if (vertex.GetEnabled()) continue;
        if (delta > m_deltaHigh) {
            vertex.Enable();
            continue;
        }
        const Vector3 position = page.GetGridPosition(index);
        const float dx = eye.x - position.x;
        const float dy = eye.y - position.y;
        if (closeAssumption) {
            const float t = dx * direction.x + dy * direction.y;
            if (delta > tolerance * (t * t)) vertex.Enable();
        } else {
            const float dz = eye.z - position.z;
            const float r2 = dx * dx + dy * dy;
            const float d2 = r2 + dz * dz;
            if (tolerance * (d2 * d2) < delta * r2) vertex.Enable();
        }
    }

    const int ends[2] = {GetEven() ? 2 : 0, GetEven() ? 6 : 8};
    for (int k : ends) {
        TerrainVertex& vertex = records[GetVertexIndex(page, k)];
        if (!vertex.GetEnabled()) vertex.Enable();
    }
}

void TerrainBlock::DisableVertices(TerrainPage& page)
{
    TerrainVertex* records = page.Records();
    for (int k = 0; k < 9; ++k) {
        TerrainVertex& vertex = records[GetVertexIndex(page, k)];
        if (vertex.GetEnabled()) vertex.Disable();
    }
}

} // namespace Tnx
