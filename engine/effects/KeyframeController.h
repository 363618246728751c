#pragma once
// Animates the local transform of a Spatial from three sets of keys:
// translations (Vector3), rotations (Quaternion) and uniform scales (float).
// Each set has its own ascending key times, or all three share one time
// array ("shared" mode). At each update the controller time selects the pair
// of keys around it; translation and scale are interpolated linearly, the
// rotation spherically (Quaternion::Slerp, which takes the long way for a
// negative dot product), and the results are written into the object's
// local translation, rotation and scale. A set without keys leaves its local
// field alone.
//
// Every set keeps its keys and times in arrays it owns, of exactly its
// quantity. In shared mode the sets' time accessors give the shared times.
// An object that is not a Spatial is left alone.

#include "engine/core/FieldList.h"
#include "engine/core/Matrix3.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "engine/effects/Controller.h"

#include <memory>

namespace Tnx {

class KeyframeController : public Streamed<KeyframeController, Controller> {
    TNX_DECLARE_TYPE
public:
    KeyframeController() = default;

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        // Written true exactly when there are shared keys.
        v.Field(nullptr, s.m_shared);
        if (s.m_shared) {
            // Not a checked count: a shared record of n <= 0 loads without
            // keys (and saves back in the per-set layout).
            v.Field("quantity =", s.m_sharedQuantity);
            const int n = s.m_sharedQuantity;
            v.Array(s.m_sharedTimes, n, KEYS_DO_NOT_FIT);
            v.Array(s.m_translation.keys, n, KEYS_DO_NOT_FIT);
            v.Array(s.m_rotation.keys, n, KEYS_DO_NOT_FIT);
            v.Array(s.m_scale.keys, n, KEYS_DO_NOT_FIT);
            v.ShowChild([&s] { return KeyList("times", s.m_sharedTimes.get(), s.m_sharedQuantity); });
            v.ShowChild([&s] { return KeyList("translate keys", s.m_translation.keys.get(), s.m_sharedQuantity); });
            v.ShowChild([&s] { return KeyList("rotate keys", s.m_rotation.keys.get(), s.m_sharedQuantity); });
            v.ShowChild([&s] { return KeyList("scale keys", s.m_scale.keys.get(), s.m_sharedQuantity); });
        } else {
            SetFields("translate quantity =", "translate times", "translate keys", s.m_translation, v);
            SetFields("rotate quantity =", "rotate times", "rotate keys", s.m_rotation, v);
            SetFields("scale quantity =", "scale times", "scale keys", s.m_scale, v);
        }
        v.AfterLoad(s, [](KeyframeController& loaded) { loaded.SettleLoadedKeys(); });
    }

    // The arrays of the keys.
    int GetMemorySize() const override;

    // Writes the interpolated keys into the local transform while active;
    // always false (the world transform is left to the scene-graph update).
    bool Update(float time) override;

    // The key search over n >= 1 ascending times, starting from the cached
    // index last (clamped into [0, n-1] first, so a stale index is harmless).
    // Returns u and the pair (i0, i1); u is 0 and i0 = i1 when one key is
    // selected: t at or before the first key (also a NaN t), at or after the
    // last, or exactly on the cached key. Otherwise times[i0] <= t <=
    // times[i1] with times[i0] < times[i1], and last is left on the key the
    // walk ended on (the lower one after a forward walk, the upper one after
    // a backward one), so a time reached from either side of equal
    // neighbouring times can select different pairs.
    static float LookupKey(float t, int n, const float* times, int& last, int& i0, int& i1);

    Vector3 InterpolateTranslation(float u, int i0, int i1) const;
    Matrix3 InterpolateRotation(float u, int i0, int i1) const;
    float InterpolateScale(float u, int i0, int i1) const;

    // Shared mode: one time array for all three sets, each holding n keys.
    // The controller takes over the arrays (allocated with new[], n elements
    // each; a null key array becomes n default keys: zero translations,
    // identity rotations, unit scales). n <= 0 leaves every set empty.
    void SetSharedKeys(int n, float* times, Vector3* translations, Quaternion* rotations, float* scales);
    bool IsShared() const { return m_shared; }
    int GetSharedQuantity() const { return m_sharedQuantity; }
    const float* GetSharedTimes() const { return m_sharedTimes.get(); }

    // One set's keys (per-set mode), taken over as above; null times become
    // 0, 1, 2, ... Setting a set in shared mode first gives the other two
    // sets copies of the shared times.
    void SetTranslationKeys(int n, float* times, Vector3* keys);
    void SetRotationKeys(int n, float* times, Quaternion* keys);
    void SetScaleKeys(int n, float* times, float* keys);

    int GetTranslationQuantity() const { return m_translation.quantity; }
    const float* GetTranslationTimes() const { return TimesOf(m_translation); }
    Vector3* GetTranslationKeys() const { return m_translation.keys.get(); }
    int GetRotationQuantity() const { return m_rotation.quantity; }
    const float* GetRotationTimes() const { return TimesOf(m_rotation); }
    Quaternion* GetRotationKeys() const { return m_rotation.keys.get(); }
    int GetScaleQuantity() const { return m_scale.quantity; }
    const float* GetScaleTimes() const { return TimesOf(m_scale); }
    float* GetScaleKeys() const { return m_scale.keys.get(); }

private:
    static constexpr const char* KEYS_DO_NOT_FIT = "keyframe keys do not fit in the bytes left";

    template <class T>
    struct KeySet {
        int quantity = 0;
        std::unique_ptr<float[]> times; // null in shared mode
        std::unique_ptr<T[]> keys;
        int last = 0; // the cached index of the search
    };

    // A set of the per-set layout: its quantity (n <= 0 loads as none), its
    // times, then its keys.
    template <class Set, class V>
    static void SetFields(const char* quantityLabel, const char* timesTitle, const char* keysTitle, Set& set, V& v)
    {
        v.Field(quantityLabel, set.quantity);
        v.Array(set.times, set.quantity, KEYS_DO_NOT_FIT);
        v.Array(set.keys, set.quantity, KEYS_DO_NOT_FIT);
        v.ShowChild([timesTitle, &set] { return KeyList(timesTitle, set.times.get(), set.quantity); });
        v.ShowChild([keysTitle, &set] { return KeyList(keysTitle, set.keys.get(), set.quantity); });
    }

    // "title", then "k: value" per key.
    static std::unique_ptr<PrintTree> KeyList(const char* title, const float* values, int n);
    static std::unique_ptr<PrintTree> KeyList(const char* title, const Vector3* values, int n);
    static std::unique_ptr<PrintTree> KeyList(const char* title, const Quaternion* values, int n);

    template <class T>
    const float* TimesOf(const KeySet<T>& set) const
    {
        return m_shared ? m_sharedTimes.get() : set.times.get();
    }

    // After a load: shared keys give every set the shared quantity; a
    // quantity <= 0 (shared or per set) means no keys.
    void SettleLoadedKeys();
    // Shared mode ends; each set keeps its keys with a copy of the times.
    void LeaveSharedMode();

    bool m_shared = false;
    int m_sharedQuantity = 0;
    std::unique_ptr<float[]> m_sharedTimes;
    int m_sharedLast = 0;
    KeySet<Vector3> m_translation;
    KeySet<Quaternion> m_rotation;
    KeySet<float> m_scale;
};

} // namespace Tnx
