#include "engine/effects/Controller.h"

#include <cmath>
#include <cstring>

namespace Tnx {

TNX_IMPLEMENT_TYPE(Controller, Object)

Controller::Controller() = default;

Controller::~Controller()
{
    // The rest of the chain goes with this controller unless someone else
    // holds it. Unlinked one at a time, so that a long chain does not
    // recurse once per controller.
    RefPointer<Controller> next = m_next;
    m_next = nullptr;
    while (next && next->GetReferences() == 1) {
        RefPointer<Controller> after = next->m_next;
        next->m_next = nullptr;
        next = after;  // frees the one we held last
    }
}

void Controller::SetObject(Object* object) { m_object = object; }

float Controller::GetControlTime(float time) const
{
    const float t = time * m_frequency + m_phase;
    if (m_repeatType == RT_CLAMP) {
        if (t < m_minTime) return m_minTime;
        if (t <= m_maxTime) return t;
        return m_maxTime;
    }
    const float range = m_maxTime - m_minTime;
    if (range <= 0.0f) return m_minTime;
    const float u = (t - m_minTime) / range;
    const float f = std::floor(u);
    const float frac = u - f;
    if (m_repeatType == RT_WRAP) return m_minTime + frac * range;
    // Odd periods run backwards; the parity test works for negative and huge
    // periods alike (no conversion to int).
    if (std::fmod(f, 2.0f) != 0.0f) return m_maxTime - frac * range;
    return m_minTime + frac * range;
}

// ---- Find ----------------------------------------------------------------------

Object* Controller::FindByName(const char* name)
{
    if (Object* found = Object::FindByName(name)) return found;
    if (m_object) {
        if (Object* found = m_object->FindByName(name)) return found;
    }
    return m_next ? m_next->FindByName(name) : nullptr;
}

void Controller::FindAllByName(const char* name, std::vector<Object*>& found)
{
    Object::FindAllByName(name, found);
    if (m_object) m_object->FindAllByName(name, found);
    if (m_next) m_next->FindAllByName(name, found);
}

// ---- Load checks ---------------------------------------------------------------

bool Controller::IsConsistentAfterLoad() const
{
    // That the object it names holds it in its chain is checked by the
    // stream for all controllers at once.
    return Object::IsConsistentAfterLoad();
}

} // namespace Tnx
