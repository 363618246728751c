#pragma once
// Abstract base of everything that animates an engine object over time. A
// controller sits in its object's chain (the object holds the first one
// counted, each controller the next one); it keeps a plain back pointer to
// the object. Once per frame the scene-graph update calls Update with the
// application time; GetControlTime maps that time into the controller's own
// range (clamped, wrapped or ping-pong cycled, scaled by the frequency and
// shifted by the phase).

#include "engine/core/FieldList.h"
#include "engine/core/Object.h"

namespace Tnx {

class Controller : public Streamed<Controller, Object> {
    TNX_DECLARE_TYPE
public:
    enum RepeatType : int { RT_CLAMP = 0, RT_WRAP = 1, RT_CYCLE = 2 };

    ~Controller() override;

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Field(nullptr, s.m_repeatType);
        v.Field("min time =", s.m_minTime);
        v.Field("max time =", s.m_maxTime);
        v.Field("phase =", s.m_phase);
        v.Field("frequency =", s.m_frequency);
        // Stored directly: SetObject of some controllers resizes loaded arrays.
        v.RawLink(s.m_object);
        v.Link(s.m_next, fields::Hidden); // the chain is printed by its owner
    }

    // The list's links (object, next) in a loop over the chain, in the
    // order a recursion through next would give.
    bool Register(SceneStream& stream) const override;
    Object* FindByName(const char* name) override;
    void FindAllByName(const char* name, std::vector<Object*>& found) override;
    bool IsConsistentAfterLoad() const override;

    // Called with the new owner by Object::AttachController and with null by
    // Object::DetachController.
    virtual void SetObject(Object* object);
    // Changes the controlled object for the application time; true only when
    // the controller has set the object's world transform itself.
    virtual bool Update(float time) = 0;

    Object* GetObject() const { return m_object; }
    Controller* GetNext() const { return m_next.get(); }

    // Any value other than 0 (clamp) and 1 (wrap) cycles.
    int GetRepeatType() const { return m_repeatType; }
    void SetRepeatType(int type) { m_repeatType = type; }
    float GetMinTime() const { return m_minTime; }
    void SetMinTime(float time) { m_minTime = time; }
    float GetMaxTime() const { return m_maxTime; }
    void SetMaxTime(float time) { m_maxTime = time; }
    float GetPhase() const { return m_phase; }
    void SetPhase(float phase) { m_phase = phase; }
    float GetFrequency() const { return m_frequency; }
    void SetFrequency(float frequency) { m_frequency = frequency; }
    // Not stored in files: a loaded controller is active.
    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }

    // The controller time for an application time.
    float GetControlTime(float time) const;

protected:
    Controller();

    int m_repeatType = RT_CLAMP;
    float m_minTime = 0.0f;
    float m_maxTime = 0.0f;
    float m_phase = 0.0f;
    float m_frequency = 1.0f;
    bool m_active = true;

private:
    friend class Object;  // maintains the chain and clears back pointers
    Object* m_object = nullptr;
    RefPointer<Controller> m_next;
};

} // namespace Tnx
