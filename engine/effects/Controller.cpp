#include "engine/effects/Controller.h"

#include <cmath>
#include <cstring>
#include <vector>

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

// The chain is walked in a loop, not through next's own find: chains read
// from files can be long enough to exhaust the stack.
Object* Controller::FindByName(const char* name)
{
    for (Controller* c = this; c; c = c->m_next.get()) {
        if (Object* found = c->Object::FindByName(name)) return found;
        if (c->m_object) {
            if (Object* found = c->m_object->FindByName(name)) return found;
        }
    }
    return nullptr;
}

void Controller::FindAllByName(const char* name, std::vector<Object*>& found)
{
    for (Controller* c = this; c; c = c->m_next.get()) {
        c->Object::FindAllByName(name, found);
        if (c->m_object) c->m_object->FindAllByName(name, found);
    }
}

// ---- Save order ----------------------------------------------------------------

namespace {
// Set by a chain walk just before it registers a controller whose own
// record, object and place in the chain it has already entered: that call
// runs only the derived classes' parts.
const Controller* g_chainTail = nullptr;
} // namespace

bool Controller::Register(SceneStream& stream) const
{
    if (g_chainTail == this) {
        g_chainTail = nullptr;
        return true;
    }
    if (!Object::Register(stream)) return false;
    if (m_object) m_object->Register(stream);
    // The rest of the chain in the order a recursion through next gives
    // (each controller's record and object from here to the chain's end,
    // then the derived classes' links from the end back), without a stack
    // frame per controller.
    std::vector<const Controller*> entered;
    for (const Controller* c = m_next.get(); c; c = c->m_next.get()) {
        if (!c->Object::Register(stream)) break;
        if (c->m_object) c->m_object->Register(stream);
        entered.push_back(c);
    }
    for (auto it = entered.rbegin(); it != entered.rend(); ++it) {
        g_chainTail = *it;
        (*it)->Register(stream);
    }
    return true;
}

// ---- Load checks ---------------------------------------------------------------

bool Controller::IsConsistentAfterLoad() const
{
    // That the object it names holds it in its chain is checked by the
    // stream for all controllers at once.
    return Object::IsConsistentAfterLoad();
}

} // namespace Tnx
