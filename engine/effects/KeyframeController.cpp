/*
 * Keeps every key and time array in unique_ptr storage; the setters adopt the raw new[] arrays on
 * entry, so the arrays are freed on every path, early returns included. Update chooses between one
 * shared key search and three independent ones. Each search walks from its own cached index, so a
 * time that moves forward a little passes only a few keys. A set cleared through Empty has zero
 * quantity, null arrays and cached index 0.
 */
#include "engine/effects/KeyframeController.h"

#include "engine/core/Spatial.h"

#include <algorithm>
#include <cstdio>

namespace Tnx {

TNX_IMPLEMENT_TYPE(KeyframeController, Controller)

namespace {

template <class T>
std::unique_ptr<PrintTree> List(const char* title, const T* values, int n)
{
    // A null array or a negative n prints only the title; otherwise there is one more string per
    // key, labelled 0:, 1:, and so on.
    const int count = values ? std::max(n, 0) : 0;
    auto tree = std::make_unique<PrintTree>(1 + count, 0, 0, 0);
    tree->SetString(0, CopyText(title));
    for (int k = 0; k < count; ++k) {
        char label[16];
        std::snprintf(label, sizeof label, "%d:", k);
        tree->SetString(k + 1, FormatEntry(label, values[k]));
    }
    return tree;
}

// An array of n elements: the one given, or n copies of fill.
template <class T>
std::unique_ptr<T[]> Owned(T* given, int n, const T& fill)
{
    // A non-null array is adopted with no size check; only a null one with n > 0 is filled with
    // copies, and a null one with n <= 0 stays null.
    std::unique_ptr<T[]> array(given);
    if (!array && n > 0) {
        array = std::make_unique<T[]>(static_cast<std::size_t>(n));
        std::fill_n(array.get(), n, fill);
    }
    return array;
}

std::unique_ptr<float[]> OwnedTimes(float* given, int n)
{
    std::unique_ptr<float[]> times(given);
    if (!times && n > 0) {
        times = std::make_unique<float[]>(static_cast<std::size_t>(n));
        // Default times are the key indices, so n = 3 gives times 0, 1, 2.
        for (int i = 0; i < n; ++i) times[i] = static_cast<float>(i);
    }
    return times;
}

std::unique_ptr<float[]> CopyOf(const float* values, int n)
{
    if (!values || n <= 0) return nullptr;
    auto copy = std::make_unique<float[]>(static_cast<std::size_t>(n));
    std::copy_n(values, n, copy.get());
    return copy;
}

template <class Set>
void Empty(Set& set)
{
    set.quantity = 0;
    set.times.reset();
    set.keys.reset();
    set.last = 0;
}

template <class Set, class T>
void Fill(Set& set, int n, float* times, T* keys, const T& fill)
{
    // Ownership is taken before the n check, so arrays passed with n <= 0 are still freed on
    // return.
    std::unique_ptr<float[]> ownedTimes(times);
    std::unique_ptr<T[]> ownedKeys(keys);
    if (n <= 0) {
        Empty(set);
        return;
    }
    set.quantity = n;
    set.times = OwnedTimes(ownedTimes.release(), n);
    set.keys = Owned(ownedKeys.release(), n, fill);
}

} // namespace

std::unique_ptr<PrintTree> KeyframeController::KeyList(const char* title, const float* values, int n)
{
    return List(title, values, n);
}

std::unique_ptr<PrintTree> KeyframeController::KeyList(const char* title, const Vector3* values, int n)
{
    return List(title, values, n);
}

std::unique_ptr<PrintTree> KeyframeController::KeyList(const char* title, const Quaternion* values, int n)
{
    return List(title, values, n);
}

int KeyframeController::GetMemorySize() const
{
    // Shared mode counts per shared key; otherwise each set counts by its own quantity, so an
    // empty set adds nothing.
    const int keys = m_shared ? 36 * m_sharedQuantity
                              : 16 * m_translation.quantity + 20 * m_rotation.quantity + 8 * m_scale.quantity;
    return Streamed::GetMemorySize() + keys;
}

// ---- Keys ----------------------------------------------------------------------

void KeyframeController::SettleLoadedKeys()
{
    if (m_shared) {
        if (m_sharedQuantity > 0) {
            // A shared record loads only the shared quantity, so the sets' quantities are filled
            // in here for their accessors.
            m_translation.quantity = m_rotation.quantity = m_scale.quantity = m_sharedQuantity;
            return;
        }
        // A shared record with n <= 0 falls back to per-set mode with every array dropped.
        m_shared = false;
        m_sharedQuantity = 0;
        m_sharedTimes.reset();
        Empty(m_translation);
        Empty(m_rotation);
        Empty(m_scale);
        return;
    }
    if (m_translation.quantity <= 0) Empty(m_translation);
    if (m_rotation.quantity <= 0) Empty(m_rotation);
    if (m_scale.quantity <= 0) Empty(m_scale);
}

void KeyframeController::LeaveSharedMode()
{
    if (!m_shared) return;
    // Each set needs a separately owned copy, because in per-set mode each set frees its own
    // times; the keys stay where they are.
    m_translation.times = CopyOf(m_sharedTimes.get(), m_sharedQuantity);
    m_rotation.times = CopyOf(m_sharedTimes.get(), m_sharedQuantity);
    m_scale.times = CopyOf(m_sharedTimes.get(), m_sharedQuantity);
    // Copying the shared cached index lets each set's next search start where the shared one
    // stopped.
    m_translation.last = m_rotation.last = m_scale.last = m_sharedLast;
    m_shared = false;
    m_sharedQuantity = 0;
    m_sharedTimes.reset();
    m_sharedLast = 0;
}

void KeyframeController::SetSharedKeys(int n, float* times, Vector3* translations, Quaternion* rotations, float* scales)
{
    std::unique_ptr<float[]> ownedTimes(times);
    std::unique_ptr<Vector3[]> ownedTranslations(translations);
    std::unique_ptr<Quaternion[]> ownedRotations(rotations);
    std::unique_ptr<float[]> ownedScales(scales);
    // Everything is cleared first, so the old keys are freed whatever n is.
    m_shared = false;
    m_sharedQuantity = 0;
    m_sharedTimes.reset();
    m_sharedLast = 0;
    Empty(m_translation);
    Empty(m_rotation);
    Empty(m_scale);
    if (n <= 0) return;

    m_shared = true;
    m_sharedQuantity = n;
    m_sharedTimes = OwnedTimes(ownedTimes.release(), n);
    m_translation.quantity = m_rotation.quantity = m_scale.quantity = n;
    m_translation.keys = Owned(ownedTranslations.release(), n, Vector3::ZERO);
    m_rotation.keys = Owned(ownedRotations.release(), n, Quaternion::IDENTITY);
    m_scale.keys = Owned(ownedScales.release(), n, 1.0f);
}

void KeyframeController::SetTranslationKeys(int n, float* times, Vector3* keys)
{
    LeaveSharedMode();
    Fill(m_translation, n, times, keys, Vector3::ZERO);
}

void KeyframeController::SetRotationKeys(int n, float* times, Quaternion* keys)
{
    LeaveSharedMode();
    Fill(m_rotation, n, times, keys, Quaternion::IDENTITY);
}

void KeyframeController::SetScaleKeys(int n, float* times, float* keys)
{
    LeaveSharedMode();
    Fill(m_scale, n, times, keys, 1.0f);
}

// ---- Search and interpolation ----------------------------------------------------

float KeyframeController::LookupKey(float t, int n, const float* times, int& last, int& i0, int& i1)
{
    if (n < 1 || !times) {
        last = i0 = i1 = 0;
        return 0.0f;
    }
    last = std::clamp(last, 0, n - 1);
    // Written so that a NaN time takes the first branch.
    if (!(t > times[0])) {
        last = i0 = i1 = 0;
        return 0.0f;
    }
    if (t >= times[n - 1]) {
        last = i0 = i1 = n - 1;
        return 0.0f;
    }
    if (t > times[last]) {
        // Stops below n - 1: t < times[n - 1].
        while (t >= times[last + 1]) ++last;
        i0 = last;
        i1 = last + 1;
    } else if (t == times[last]) {
        i0 = i1 = last;
        return 0.0f;
    } else {
        // Stops above 0: t > times[0].
        while (t <= times[last - 1]) --last;
        i0 = last - 1;
        i1 = last;
    }
    // Each walk leaves t strictly past one of the two times, so the two times differ and the
    // division is defined.
    return (t - times[i0]) / (times[i1] - times[i0]);
}

Vector3 KeyframeController::InterpolateTranslation(float u, int i0, int i1) const
{
    const Vector3* keys = m_translation.keys.get();
    // u = 0.25 between (0,0,0) and (2,4,0) gives (0.5,1,0); when i0 equals i1 the result is the
    // key itself.
    return keys[i0] + u * (keys[i1] - keys[i0]);
}

Matrix3 KeyframeController::InterpolateRotation(float u, int i0, int i1) const
{
    const Quaternion* keys = m_rotation.keys.get();
    Matrix3 rotation;
    // Slerp blends the quaternion pair, and the result is turned into a matrix for the local
    // rotation.
    Quaternion::Slerp(u, keys[i0], keys[i1]).ToRotationMatrix(rotation);
    return rotation;
}

float KeyframeController::InterpolateScale(float u, int i0, int i1) const
{
    const float* keys = m_scale.keys.get();
    return keys[i0] + u * (keys[i1] - keys[i0]);
}

bool KeyframeController::Update(float time)
{
    if (!m_active) return false;
    Spatial* spatial = GetObject() ? GetObject()->CastTo<Spatial>() : nullptr;
    if (!spatial) return false;
    const float t = GetControlTime(time);
    int i0 = 0;
    int i1 = 0;
    if (m_shared) {
        // All three sets index with the one shared pair, so each of their key arrays must hold the
        // shared quantity.
        const float u = LookupKey(t, m_sharedQuantity, m_sharedTimes.get(), m_sharedLast, i0, i1);
        spatial->localTranslate = InterpolateTranslation(u, i0, i1);
        spatial->localRotate = InterpolateRotation(u, i0, i1);
        spatial->localScale = InterpolateScale(u, i0, i1);
        return false;
    }
    // Each set searches its own times with its own cached index, so sets of different lengths and
    // timings advance independently.
    if (m_translation.quantity > 0) {
        const float u = LookupKey(t, m_translation.quantity, m_translation.times.get(), m_translation.last, i0, i1);
        spatial->localTranslate = InterpolateTranslation(u, i0, i1);
    }
    if (m_rotation.quantity > 0) {
        const float u = LookupKey(t, m_rotation.quantity, m_rotation.times.get(), m_rotation.last, i0, i1);
        spatial->localRotate = InterpolateRotation(u, i0, i1);
    }
    if (m_scale.quantity > 0) {
        const float u = LookupKey(t, m_scale.quantity, m_scale.times.get(), m_scale.last, i0, i1);
        spatial->localScale = InterpolateScale(u, i0, i1);
    }
    return false;
}

} // namespace Tnx
