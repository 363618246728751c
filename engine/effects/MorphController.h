#pragma once
// Blends the vertex positions of a Geometry from morph targets. Target 0 is
// the base shape (absolute positions); targets 1 .. T-1 hold offsets that are
// added with weights. The weights are keyed over time: key k holds T - 1
// weights (entry i - 1 for target i), and the controller interpolates
// linearly between the two keys around the controller time (the key search
// of KeyframeController). Normals and bounds are never recomputed.
//
// The target arrays all have one length, which the controller remembers: the
// length read from a file, or the one set with SetTargetLength for a table
// filled in code. An update writes min(that length, the geometry's vertex
// count) vertices; a table filled in code without a length is taken to match
// the geometry. Save writes the remembered length (else the geometry's vertex
// count, else 0) as the record's vertex count. An object that is not a
// Geometry is left alone. Empty target entries count as zero positions or
// offsets, empty weight entries as zero weights.
//
// ---- What subclasses rely on (keep it stable) ----------------------------
// The client's emotion morphing derives from this class, fills the tables in
// code and keeps every operation but Update, the type record and the
// destructor. It relies on exactly this:
// - the default constructor: no targets, no keys, flag false;
// - SetTargetQuantity(T): a table of T empty entries, which the subclass
//   fills with SetTarget; it may store one array in two entries;
// - SetKeyQuantity(K): K empty weight entries, filled with SetWeights (T - 1
//   floats each); the key times are a K-float array stored with SetKeyTimes;
// - calling MorphController::Update directly (not through the virtual slot)
//   with a time it shifted itself: Update applies GetControlTime to it;
// - the destructor frees only the entries that are not empty, and an array
//   held by several entries once; a subclass that owns its arrays itself
//   empties the entries first (ReleaseTarget) and frees them on its own;
// - the inherited stream operations.

#include "engine/core/FieldList.h"
#include "engine/core/Vector3.h"
#include "engine/effects/Controller.h"

#include <algorithm>
#include <memory>
#include <type_traits>
#include <vector>

namespace Tnx {

class MorphController : public Streamed<MorphController, Controller> {
    TNX_DECLARE_TYPE
public:
    MorphController() = default;
    ~MorphController() override;

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        // T targets, then their length. T is bounded by the bytes left (each
        // target of a record that has vertices or keys takes more than one).
        v.Count(nullptr, s.m_targetQuantity, 1);
        auto&& length = SavedLength(s);
        v.Count(nullptr, length, 0);
        v.AfterLoad(s, [](MorphController& loaded) { loaded.m_targets.resize(ToSize(loaded.m_targetQuantity)); });
        // Empty arrays stay empty entries: a table of many targets without
        // vertices costs no array each.
        for (auto& target : s.m_targets) {
            if (!v.Good() || length <= 0) break;
            v.Array(target, length, TARGETS_DO_NOT_FIT);
        }
        v.Field(nullptr, s.m_flag);
        v.Count(nullptr, s.m_keyQuantity, sizeof(float));
        v.Array(s.m_times, s.m_keyQuantity, TARGETS_DO_NOT_FIT);
        // T - 1 weights per key; files of layout 1.00 hold K - 1 instead,
        // kept as read: missing weights count as 0 and extra ones are not
        // used (nor saved), so a load never grows the table beyond the file.
        int kept = s.m_targetQuantity - 1;
        int padding = 0;
        if constexpr (std::is_const_v<Self>) {
            kept = std::min(s.WeightsHeld(), kept);
            padding = s.m_targetQuantity - 1 - kept;
        } else if (v.UpTo(1, 0)) {
            kept = s.m_keyQuantity - 1;
        }
        v.AfterLoad(s, [kept](MorphController& loaded) {
            loaded.m_weights.resize(ToSize(loaded.m_keyQuantity));
            loaded.m_weightsHeld = std::max(kept, 0);
        });
        for (auto& weights : s.m_weights) {
            if (!v.Good()) break;
            if (kept > 0) v.Array(weights, kept, TARGETS_DO_NOT_FIT);
            if constexpr (std::is_const_v<Self>) v.Array(NO_WEIGHTS, padding);
        }
    }

    // The tables' arrays.
    int GetMemorySize() const override;

    // While active, on a Geometry with T >= 1: target 0 over the vertices,
    // then (with keys) the weighted targets 1 .. T-1 added. Always false.
    bool Update(float time) override;

    // KeyframeController::LookupKey over the key times and the cached index;
    // returns u and sets w = 1 - u, with u = 0 and w = 1 whenever a single
    // key is selected (then i0 = i1). Needs at least one key.
    float LookupKey(float t, float& w, int& i0, int& i1);

    // Frees the current targets; T empty entries (none for T <= 0). The
    // length becomes unknown until SetTargetLength.
    void SetTargetQuantity(int quantity);
    int GetTargetQuantity() const { return m_targetQuantity; }
    // Stores an array (new[]) in entry i; the entry held before is freed
    // unless another entry still holds it.
    void SetTarget(int i, Vector3* target);
    Vector3* GetTarget(int i) const { return m_targets[static_cast<std::size_t>(i)].get(); }
    // Empties entry i without freeing its array, which is returned.
    Vector3* ReleaseTarget(int i) { return m_targets[static_cast<std::size_t>(i)].release(); }
    // The length of every target array; -1 while unknown.
    void SetTargetLength(int length) { m_targetLength = length; }
    int GetTargetLength() const { return m_targetLength; }

    // Frees the key times and weights; K empty weight entries (none for
    // K <= 0) and no key times.
    void SetKeyQuantity(int quantity);
    int GetKeyQuantity() const { return m_keyQuantity; }
    // K floats (new[]), ascending.
    void SetKeyTimes(float* times) { m_times.reset(times); }
    float* GetKeyTimes() const { return m_times.get(); }
    // T - 1 floats (new[]) for key k; the entry held before is freed unless
    // another entry still holds it. Weights loaded short (layout 1.00) are
    // first brought to T - 1 per key, the missing ones 0.
    void SetWeights(int k, float* weights);
    float* GetWeights(int k) const { return m_weights[static_cast<std::size_t>(k)].get(); }

    // Stored with the controller; nothing in the engine reads it.
    bool GetFlag() const { return m_flag; }
    void SetFlag(bool flag) { m_flag = flag; }

private:
    static constexpr const char* TARGETS_DO_NOT_FIT = "morph targets or keys do not fit in the bytes left";

    static std::size_t ToSize(int quantity) { return quantity > 0 ? static_cast<std::size_t>(quantity) : 0; }
    // The vertex count of the record: the member while loading, the length
    // Save writes otherwise.
    static int& SavedLength(MorphController& s) { return s.m_targetLength; }
    static int SavedLength(const MorphController& s) { return s.LengthToSave(); }
    int LengthToSave() const;
    // The vertices an update writes.
    int VerticesToWrite(int vertexQuantity) const;
    // The floats each weight entry holds: T - 1, or what a 1.00 record held.
    int WeightsHeld() const { return m_weightsHeld >= 0 ? m_weightsHeld : std::max(m_targetQuantity - 1, 0); }
    static inline const std::unique_ptr<float[]> NO_WEIGHTS;

    int m_targetQuantity = 0;
    int m_targetLength = -1;
    std::vector<std::unique_ptr<Vector3[]>> m_targets;
    bool m_flag = false;
    int m_keyQuantity = 0;
    std::unique_ptr<float[]> m_times;
    std::vector<std::unique_ptr<float[]>> m_weights;
    int m_weightsHeld = -1; // -1: T - 1
    int m_last = 0;
};

} // namespace Tnx
