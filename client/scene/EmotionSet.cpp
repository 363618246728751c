/*
 * Builds per-part morph animations for an avatar's emotions and plays one emotion at a time.
 * LoadEmotion reads a scene file, and Build walks the avatar mesh depth first. Build pairs each
 * Geometry whose name contains the mark with the first same-named object in the file, and keeps a
 * controller only for pairs that initialized. Activate stops the current emotion, then switches
 * on, attaches and time-stamps each part's controller; Stop undoes the switching and attaching. A
 * controller's Update measures time from its start and, once past its span, applies the end shape
 * and turns itself off. m_current points into a value of m_emotions, so Clear stops before it
 * empties the map.
 */
#include "client/scene/EmotionSet.h"

#include "client/base/DebugLog.h"
#include "engine/core/Node.h"
#include "engine/core/SceneStream.h"

#include <algorithm>
#include <cstring>

namespace korvanth::client {

// Pairs with TNX_DECLARE_TYPE in the class and names Tnx::MorphController as the base type.
TNX_IMPLEMENT_TYPE(EmoticonMorphController, Tnx::MorphController)

namespace {

// Matched with strstr anywhere in a part's name, so "head_morph_mouth" counts as well as
// "morph_mouth".
constexpr const char* MORPH_PART_MARK = "morph_";

} // namespace

// ---- EmoticonMorphController -------------------------------------------------

EmoticonMorphController::EmoticonMorphController(Tnx::Geometry* source, Tnx::Geometry* target)
{
    // Inactive from the start, so Update does nothing until Activate switches it on; Initialize's
    // result is not kept here, and callers test IsReady instead.
    SetActive(false);
    Initialize(source, target);
    SetName("emoticon_morph_controller");
}

EmoticonMorphController::~EmoticonMorphController()
{
    for (int i = 0; i < GetTargetQuantity(); ++i)
        ReleaseTarget(i);
}

bool EmoticonMorphController::Initialize(Tnx::Geometry* source, Tnx::Geometry* target)
{
    // Null geometry returns false before anything is touched, so the earlier setup, if any, stays.
    if (!source || !target)
        return false;
    const int quantity = source->GetVertexQuantity();
    // The shapes must pair vertex for vertex; e.g. a source of 120 vertices and a target of 118
    // logs the warning and returns false.
    if (quantity != target->GetVertexQuantity()) {
        DebugLog::Instance() << "Warning! Morph target " << (source->GetName() ? source->GetName() : "")
                             << " does NOT contain the same number of vertices "
                             << " as the source mesh!! Src #: " << quantity << " "
                             << " Dst #:" << target->GetVertexQuantity() << std::endl;
        return false;
    }

    // A negative count is clamped to 0, so make_unique always gets a valid size.
    const std::size_t n = static_cast<std::size_t>(std::max(quantity, 0));
    const Tnx::Vector3* from = source->GetVertices();
    const Tnx::Vector3* to = target->GetVertices();
    auto base = std::make_unique<Tnx::Vector3[]>(n);
    auto difference = std::make_unique<Tnx::Vector3[]>(n);
    auto zero = std::make_unique<Tnx::Vector3[]>(n);
    // Without vertex arrays on either side nothing is copied, and the arrays keep their
    // constructed values.
    for (std::size_t i = 0; i < n && from && to; ++i) {
        base[i] = from[i];
        // For example, from (1, 0, 0) to (1, 2, 0) gives (0, 2, 0); base + 0.5 * difference is
        // then (1, 1, 0), halfway to the target.
        difference[i] = to[i] - from[i];
    }

    // The table holds the arrays, the list owns them.
    for (int i = 0; i < GetTargetQuantity(); ++i)
        ReleaseTarget(i);
    // Target 0 is the base; the weighted targets 1 to 3 are difference, difference and zero, so
    // each weight triple below scales those three in order.
    SetTargetQuantity(TARGETS);
    SetTargetLength(quantity);
    SetTarget(0, base.get());
    SetTarget(1, difference.get());
    SetTarget(2, difference.get());
    SetTarget(3, zero.get());
    // Ownership moves here only after the table holds the raw pointers. Arrays from an earlier
    // Initialize are freed by this assignment, after their table entries were released above.
    m_arrays = {std::move(base), std::move(difference), std::move(zero)};

    SetFlag(true);
    SetKeyQuantity(KEYS);
    // The last key time is DURATION, the same value given to SetMaxTime below, so the final key is
    // reached exactly at the clamp.
    SetKeyTimes(new float[KEYS]{0.0f, 0.5f, DURATION - 0.5f, DURATION});
    SetWeights(0, new float[TARGETS - 1]{0.0f, 0.0f, 0.0f});
    SetWeights(1, new float[TARGETS - 1]{1.0f, 0.0f, 0.0f});
    SetWeights(2, new float[TARGETS - 1]{0.0f, 1.0f, 0.0f});
    SetWeights(3, new float[TARGETS - 1]{0.0f, 0.0f, 1.0f});
    SetRepeatType(RT_CLAMP);
    SetMinTime(0.0f);
    SetMaxTime(DURATION);
    return true;
}

// Returns false while inactive, leaving the mesh as the last update wrote it.
bool EmoticonMorphController::Update(float time)
{
    if (!IsActive())
        return false;
    // Time runs from the start time; e.g. start 10 and time 13.2 give t = 3.2, inside the hold
    // between 0.5 and 6.5.
    const float t = time - m_startTime;
    // The span is 7 - 0 = 7. At time 17.01 with start 10, t = 7.01, so the max-time shape is
    // written once and the controller switches off; t of exactly 7 still plays normally.
    if (t > GetMaxTime() - GetMinTime()) {
        // The end of the fall is the base shape, whatever frame came last.
        MorphController::Update(GetMaxTime());
        SetActive(false);
        return false;
    }
    return MorphController::Update(t);
}

// ---- EmotionSet ---------------------------------------------------------------

bool EmotionSet::LoadEmotion(Tnx::Object* mesh, const std::string& name, const std::string& file)
{
    // A taken name returns false before the file is read, and the existing emotion stays.
    if (m_emotions.count(name) != 0)
        return false;
    Tnx::SceneStream stream;
    if (!stream.LoadFile(file) || stream.GetObjectCount() == 0)
        return false;
    DebugLog::Instance() << "Loading morph target: " << name << std::endl;
    Emotion emotion;
    // Only the file's first object is searched for parts.
    Build(mesh, stream.GetObjectAt(0), emotion);
    // An emotion with no matching parts is still stored, and the call returns true.
    m_emotions.emplace(name, std::move(emotion));
    return true;
}

void EmotionSet::Build(Tnx::Object* node, Tnx::Object* emotionObject, Emotion& emotion)
{
    // Anything that is not a Node ends this branch of the walk.
    Tnx::Node* parent = node ? node->CastTo<Tnx::Node>() : nullptr;
    if (!parent)
        return;
    for (int i = 0; i < parent->GetQuantity(); ++i) {
        Tnx::Spatial* child = parent->GetChild(i);
        if (!child)
            continue;
        const char* name = child->GetName();
        Tnx::Geometry* part = child->CastTo<Tnx::Geometry>();
        if (name && part && std::strstr(name, MORPH_PART_MARK)) {
            std::vector<Tnx::Object*> found;
            // Only the first object found under that name is used.
            emotionObject->FindAllByName(name, found);
            Tnx::Geometry* shape = found.empty() ? nullptr : found.front()->CastTo<Tnx::Geometry>();
            if (shape) {
                // The RefPointer holds the controller; one that failed Initialize, e.g. on a
                // vertex-count mismatch, is let go at the end of this scope and the part is
                // skipped.
                Tnx::RefPointer<EmoticonMorphController> controller(new EmoticonMorphController(part, shape));
                if (controller->IsReady())
                    emotion.push_back({part, controller});
            }
        }
        // Recursion follows the check on the child itself, so parts are collected depth first in
        // slot order.
        Build(child, emotionObject, emotion);
    }
}

bool EmotionSet::Activate(const std::string& name, float time)
{
    // An unknown name returns before Stop, so the playing emotion carries on untouched.
    const auto found = m_emotions.find(name);
    if (found == m_emotions.end())
        return false;
    // Stopping first detaches the old controllers; activating the current name again detaches and
    // reattaches its own, restarting it at the new time.
    Stop();
    // The pointer targets a std::map value, which later emplacements in LoadEmotion do not move.
    m_current = &found->second;
    m_currentName = name;
    for (Part& part : *m_current) {
        part.controller->SetActive(true);
        part.mesh->AttachController(part.controller.get());
        part.controller->SetStartTime(time);
    }
    return true;
}

void EmotionSet::Stop()
{
    // With nothing playing there is nothing to undo.
    if (!m_current)
        return;
    for (Part& part : *m_current) {
        part.controller->SetActive(false);
        part.mesh->DetachController(part.controller.get());
    }
    m_current = nullptr;
}

void EmotionSet::Clear()
{
    // Stop runs before the map is emptied so m_current is null before the vectors it points into
    // are destroyed.
    Stop();
    m_currentName.clear();
    m_emotions.clear();
}

// A lookup only; it neither starts nor stops anything.
const EmotionSet::Emotion* EmotionSet::Find(const std::string& name) const
{
    const auto found = m_emotions.find(name);
    return found == m_emotions.end() ? nullptr : &found->second;
}

} // namespace korvanth::client
