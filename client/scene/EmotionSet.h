#pragma once
// Emotions on avatars: parts of an avatar mesh whose names contain "morph_"
// change shape for a few seconds (a smiling mouth, say). Each emotion is a
// scene file beside the avatar file holding the same parts in their changed
// shape. An EmoticonMorphController animates one part for one emotion: it
// ramps the change in over half a second, holds it and ramps it out, back to
// the base shape at seven seconds. EmotionSet holds an avatar's emotions by
// name and plays one at a time.

#include "engine/core/Geometry.h"
#include "engine/core/RefPointer.h"
#include "engine/effects/MorphController.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korvanth::client {

class EmoticonMorphController : public Tnx::MorphController {
    TNX_DECLARE_TYPE
public:
    // How long an emotion plays (the keys' last time).
    static constexpr float DURATION = 7.0f;

    // Inactive; set up for morphing source toward target (Initialize).
    EmoticonMorphController(Tnx::Geometry* source, Tnx::Geometry* target);
    // The target table is emptied before the morph controller's part goes:
    // the three arrays are this controller's own (one of them in two
    // entries), freed once each.
    ~EmoticonMorphController() override;

    // Targets: the source's vertices (base), the difference target - source
    // (twice) and zeros; keys at 0, 0.5, 6.5 and 7 seconds weighting them
    // (0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1); clamped over 0 .. 7. The
    // mesh is then base + w * difference, w rising over the first half
    // second, holding until 6.5 and falling to 0 at 7. False, with the
    // warning in the debug log, when the vertex counts differ.
    bool Initialize(Tnx::Geometry* source, Tnx::Geometry* target);
    // True once Initialize has succeeded.
    bool IsReady() const { return GetTargetQuantity() == TARGETS; }

    // Plays the morph at time - start time; the first update past the
    // duration writes the base shape and makes the controller inactive.
    bool Update(float time) override;

    float GetStartTime() const { return m_startTime; }
    void SetStartTime(float time) { m_startTime = time; }

private:
    static constexpr int TARGETS = 4;
    static constexpr int KEYS = 4;

    // The base shape, the difference and the zeros.
    std::array<std::unique_ptr<Tnx::Vector3[]>, 3> m_arrays;
    float m_startTime = 0.0f;
};

class EmotionSet {
public:
    // One deformable part of an emotion: the avatar's part and its
    // controller. Both are held counted.
    struct Part {
        Tnx::RefPointer<Tnx::Geometry> mesh;
        Tnx::RefPointer<EmoticonMorphController> controller;
    };
    using Emotion = std::vector<Part>;

    EmotionSet() = default;
    EmotionSet(const EmotionSet&) = delete;
    EmotionSet& operator=(const EmotionSet&) = delete;
    ~EmotionSet() { Clear(); }

    // Loads the emotion file and finds, below the avatar mesh node, every
    // Geometry whose name contains "morph_" and has a Geometry of the same
    // name in the file; each gets a controller. False when the name is
    // taken, or the file does not load or holds nothing.
    bool LoadEmotion(Tnx::Object* mesh, const std::string& name, const std::string& file);
    // Stops the current emotion (its controllers inactive and detached; the
    // parts keep their shape) and starts the named one at time. Starting the
    // current one again restarts it. False, and nothing changed, for an
    // unknown name.
    bool Activate(const std::string& name, float time);
    // Stops the current emotion and forgets every emotion.
    void Clear();

    // The emotion of that name, or null.
    const Emotion* Find(const std::string& name) const;
    // The name of the emotion started last; empty before any.
    const std::string& GetCurrentName() const { return m_currentName; }
    std::size_t GetCount() const { return m_emotions.size(); }

private:
    // The parts below node (depth first, slot order) found in the emotion's
    // objects.
    static void Build(Tnx::Object* node, Tnx::Object* emotionObject, Emotion& emotion);
    void Stop();

    std::map<std::string, Emotion> m_emotions;
    Emotion* m_current = nullptr;
    std::string m_currentName;
};

} // namespace korvanth::client
