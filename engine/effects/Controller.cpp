#include "engine/effects/Controller.h"

#include "engine/core/SceneStream.h"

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

// ---- Stream ------------------------------------------------------------------

void Controller::Load(SceneStream& stream, ObjectLink& link)
{
    Object::Load(stream, link);
    m_repeatType = stream.ReadInt();
    m_minTime = stream.ReadFloat();
    m_maxTime = stream.ReadFloat();
    m_phase = stream.ReadFloat();
    m_frequency = stream.ReadFloat();
    stream.ReadLink(link);  // object
    stream.ReadLink(link);  // next
}

void Controller::Link(SceneStream& stream, ObjectLink& link)
{
    Object::Link(stream, link);
    // Stored directly: SetObject of some controllers resizes loaded arrays.
    m_object = ResolveRawLink<Object>(stream, link);
    m_next = ResolveLink<Controller>(stream, link);
}

bool Controller::Register(SceneStream& stream) const
{
    if (!Object::Register(stream)) return false;
    if (m_object) m_object->Register(stream);
    if (m_next) m_next->Register(stream);
    return true;
}

void Controller::Save(SceneStream& stream) const
{
    Object::Save(stream);
    stream.WriteInt(m_repeatType);
    stream.WriteFloat(m_minTime);
    stream.WriteFloat(m_maxTime);
    stream.WriteFloat(m_phase);
    stream.WriteFloat(m_frequency);
    stream.WriteLink(m_object);
    stream.WriteLink(m_next.get());
}

int Controller::GetStreamSize() const { return Object::GetStreamSize() + 28; }

int Controller::GetMemorySize() const
{
    return Object::GetMemorySize() + static_cast<int>(sizeof(Controller) - sizeof(Object));
}

std::unique_ptr<PrintTree> Controller::BuildPrintTree() const
{
    auto tree = std::make_unique<PrintTree>(5, 0, 1, 0);
    tree->SetString(0, FormatHeader(Controller::TYPE, GetName()));
    tree->SetString(1, FormatEntry("min time =", m_minTime));
    tree->SetString(2, FormatEntry("max time =", m_maxTime));
    tree->SetString(3, FormatEntry("phase =", m_phase));
    tree->SetString(4, FormatEntry("frequency =", m_frequency));
    tree->SetChild(0, Object::BuildPrintTree());
    return tree;
}

// ---- Load checks ---------------------------------------------------------------

void Controller::ForEachCountedLink(const std::function<void(Object*)>& fn) const
{
    Object::ForEachCountedLink(fn);
    if (m_next) fn(m_next.get());
}

void Controller::ReleaseLinks()
{
    Object::ReleaseLinks();
    m_next = nullptr;
    m_object = nullptr;
}

bool Controller::IsConsistentAfterLoad() const
{
    // That the object it names holds it in its chain is checked by the
    // stream for all controllers at once.
    return Object::IsConsistentAfterLoad();
}

} // namespace Tnx
