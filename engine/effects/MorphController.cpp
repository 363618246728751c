/*
 * Implements morph blending and the ownership rules of its array tables. Each entry owns a new[]
 * array, but one array may sit in several entries, so ReleaseRepeats, StoreEntry and FreeTable
 * free each array once. SetTargetQuantity and SetKeyQuantity rebuild the tables empty, and
 * SetTarget and SetWeights fill them. Update copies target 0 into the geometry, then adds the
 * other targets scaled by weights interpolated between two keys.
 */
#include "engine/effects/MorphController.h"

#include "engine/core/Geometry.h"
#include "engine/effects/KeyframeController.h"

#include <algorithm>
#include <unordered_set>

namespace Tnx {

TNX_IMPLEMENT_TYPE(MorphController, Controller)

namespace {

// Empties the entries that hold an array an earlier entry holds too, so
// that the table frees every array once.
template <class T>
void ReleaseRepeats(std::vector<std::unique_ptr<T[]>>& table)
{
    std::unordered_set<const T*> seen;
    for (std::unique_ptr<T[]>& entry : table) {
        // release() gives up the pointer without deleting it, so only the first holder frees the
        // array. Example: entries {A, A, B} become {A, null, B}.
        if (entry && !seen.insert(entry.get()).second) (void)entry.release();
    }
}

// Entry i takes array; the array it held is freed unless another entry
// holds it too.
template <class T>
void StoreEntry(std::vector<std::unique_ptr<T[]>>& table, std::size_t i, T* array)
{
    std::unique_ptr<T[]>& entry = table[i];
    // Storing the array the entry already holds must not reset it, or the array would be freed
    // while still stored.
    if (entry.get() == array) return;
    const bool shared = entry && std::any_of(table.begin(), table.end(), [&entry](const std::unique_ptr<T[]>& other) {
                            return &other != &entry && other.get() == entry.get();
                        });
    // Another entry still holds the old array, so it is dropped without being freed.
    if (shared) (void)entry.release();
    entry.reset(array);
}

template <class T>
void FreeTable(std::vector<std::unique_ptr<T[]>>& table)
{
    ReleaseRepeats(table);
    table.clear();
}

} // namespace

MorphController::~MorphController()
{
    // The vectors' own destruction then frees the remaining arrays, each once.
    ReleaseRepeats(m_targets);
    ReleaseRepeats(m_weights);
}

int MorphController::GetMemorySize() const
{
    // Counts 12 bytes per Vector3 and 4 per float, and each key counts its weights plus its time.
    // Example: T = 3, length 100, K = 2 and 2 weights held give 3600 + 24 bytes, with the total
    // clamped to the int range.
    const std::int64_t targets = static_cast<std::int64_t>(m_targets.size()) * std::max(m_targetLength, 0) * 12;
    const std::int64_t keys = static_cast<std::int64_t>(m_weights.size()) * (WeightsHeld() + 1) * 4;
    return Streamed::GetMemorySize() + static_cast<int>(std::min<std::int64_t>(targets + keys, 0x7FFFFFFF));
}

// ---- Tables ----------------------------------------------------------------------

void MorphController::SetTargetQuantity(int quantity)
{
    FreeTable(m_targets);
    m_targetQuantity = std::max(quantity, 0);
    m_targets.resize(ToSize(m_targetQuantity));
    // The new entries may hold arrays of any length, so the old length is forgotten.
    m_targetLength = -1;
}

void MorphController::SetTarget(int i, Vector3* target) { StoreEntry(m_targets, static_cast<std::size_t>(i), target); }

void MorphController::SetKeyQuantity(int quantity)
{
    FreeTable(m_weights);
    m_times.reset();
    m_keyQuantity = std::max(quantity, 0);
    m_weights.resize(ToSize(m_keyQuantity));
    m_weightsHeld = -1;
    // The cached key index is reset because it may lie beyond the new K.
    m_last = 0;
}

void MorphController::SetWeights(int k, float* weights)
{
    const int want = std::max(m_targetQuantity - 1, 0);
    // Entries at a loaded width other than T - 1 are all refitted before one is replaced, so
    // WeightsHeld can go back to T - 1. Example: T = 4 with 1 held turns [w] into [w, 0, 0].
    if (m_weightsHeld >= 0 && m_weightsHeld != want) {
        ReleaseRepeats(m_weights);
        for (std::unique_ptr<float[]>& entry : m_weights) {
            auto fitted = std::make_unique<float[]>(static_cast<std::size_t>(want)); // missing weights are 0
            if (entry) std::copy_n(entry.get(), std::min(m_weightsHeld, want), fitted.get());
            entry = std::move(fitted);
        }
    }
    m_weightsHeld = -1;
    StoreEntry(m_weights, static_cast<std::size_t>(k), weights);
}

int MorphController::LengthToSave() const
{
    if (m_targetLength >= 0) return m_targetLength;
    const Geometry* geometry = GetObject() ? GetObject()->CastTo<Geometry>() : nullptr;
    return geometry ? std::max(geometry->GetVertexQuantity(), 0) : 0;
}

int MorphController::VerticesToWrite(int vertexQuantity) const
{
    const int quantity = std::max(vertexQuantity, 0);
    // Example: length 50 on an 80-vertex geometry writes 50; length -1 writes 80.
    return m_targetLength >= 0 ? std::min(quantity, m_targetLength) : quantity;
}

// ---- Update ----------------------------------------------------------------------

float MorphController::LookupKey(float t, float& w, int& i0, int& i1)
{
    float u = KeyframeController::LookupKey(t, m_keyQuantity, m_times.get(), m_last, i0, i1);
    // When a single key is selected, all of the weight goes to i0.
    if (i0 == i1) u = 0.0f;
    w = 1.0f - u;
    return u;
}

bool MorphController::Update(float time)
{
    if (!m_active) return false;
    Geometry* geometry = GetObject() ? GetObject()->CastTo<Geometry>() : nullptr;
    if (!geometry || m_targetQuantity <= 0) return false;
    Vector3* vertices = geometry->GetVertices();
    if (!vertices) return false;
    const int n = VerticesToWrite(geometry->GetVertexQuantity());

    // T >= 1 was checked above, so entry 0 exists. Without keys, the vertices keep just this base
    // shape.
    if (const Vector3* base = m_targets[0].get())
        std::copy_n(base, n, vertices);
    else
        std::fill_n(vertices, n, Vector3::ZERO);
    if (m_keyQuantity <= 0 || !m_times) return false;

    const float t = GetControlTime(time);
    float w = 1.0f;
    int i0 = 0;
    int i1 = 0;
    const float u = LookupKey(t, w, i0, i1);
    const float* weights0 = m_weights[static_cast<std::size_t>(i0)].get();
    const float* weights1 = m_weights[static_cast<std::size_t>(i1)].get();
    const int held = WeightsHeld();
    // Null entries, and indices at or past the held width, count as weight 0.
    auto weightOf = [held](const float* weights, int index) { return weights && index < held ? weights[index] : 0.0f; };
    for (int i = 1; i < m_targetQuantity; ++i) {
        const Vector3* target = m_targets[static_cast<std::size_t>(i)].get();
        if (!target) continue;
        // Example: u = 0.25 with weight 0.4 at i0 and 0.8 at i1 gives 0.75·0.4 + 0.25·0.8 = 0.5.
        const float weight = u * weightOf(weights1, i - 1) + w * weightOf(weights0, i - 1);
        for (int j = 0; j < n; ++j) vertices[j] += weight * target[j];
    }
    return false;
}

} // namespace Tnx
