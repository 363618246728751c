/*
 * Implements the root object. Each construction takes the next ID from a global counter and raises
 * a global live count that destruction lowers. Release deletes the object when its count reaches
 * zero. Controllers form a singly linked chain whose head the object holds counted, newest first.
 * The stream, size and print operations all pass Object's Fields list to the generic fields
 * helpers, so the order of that list is the order of the record, and Register stops before the
 * fields when the stream already holds the object.
 */
#include "engine/core/Object.h"

#include "engine/core/FieldList.h"
#include "engine/effects/Controller.h"

#include <cassert>
#include <cstring>

namespace Tnx {

namespace {
// IDs are handed out in construction order, starting at 0 for the first object made.
std::uint32_t g_nextId = 0;
// Raised by every constructor and lowered by every destructor, so it returns to its earlier value
// once everything created since then has been destroyed.
std::int64_t g_liveObjects = 0;
} // namespace

const TypeInfo Object::TYPE("Object", nullptr);

const TypeInfo& Object::GetTypeInfo() const { return TYPE; }

Object::Object() : m_id(g_nextId++)
{
    ++g_liveObjects;
}

Object::~Object()
{
    // Controllers held elsewhere must not keep pointing at this object.
    for (Controller* c = m_controllers.get(); c; c = c->GetNext()) {
        if (c->m_object == this) c->m_object = nullptr;
    }
    m_controllers = nullptr;
    --g_liveObjects;
}

std::int64_t Object::GetLiveCount() { return g_liveObjects; }

void Object::Release()
{
    assert(m_references > 0 && "released more often than held");
    // The object deletes itself here, so the caller must not touch any member after a call that
    // drops the last reference.
    if (--m_references == 0) delete this;
}

void Object::SetName(const char* text)
{
    // Copy first: text may be this object's own name.
    std::optional<std::string> copy;
    if (text) copy.emplace(text);
    m_name = std::move(copy);
}

// ---- Controllers -------------------------------------------------------------

Controller* Object::GetControllers() const { return m_controllers.get(); }

bool Object::AttachController(Controller* controller)
{
    // A controller already in a chain (it names an object or has a successor) is refused, so one
    // controller never sits in two chains.
    if (!controller || controller->GetObject() || controller->GetNext()) return false;
    controller->SetObject(this);
    // Linking at the front makes the newest controller first; on an empty chain it becomes the
    // only one.
    controller->m_next = m_controllers;
    m_controllers = controller;
    return true;
}

bool Object::DetachController(Controller* controller)
{
    if (!controller || !m_controllers) return false;
    Controller* previous = nullptr;
    Controller* current = m_controllers.get();
    while (current && current != controller) {
        previous = current;
        current = current->GetNext();
    }
    if (!current) return false;

    controller->SetObject(nullptr);
    // Unlinking may drop the chain's own reference to the controller; this local reference keeps
    // it alive until its next link has been read and cleared.
    RefPointer<Controller> keep(controller);
    if (previous) previous->m_next = controller->m_next;
    else m_controllers = controller->m_next;
    controller->m_next = nullptr;
    return true;
}

// ---- Find ----------------------------------------------------------------------

Object* Object::FindByName(const char* name)
{
    // An unnamed object matches no name.
    if (!name || !m_name) return nullptr;
    return std::strcmp(m_name->c_str(), name) == 0 ? this : nullptr;
}

void Object::FindAllByName(const char* name, std::vector<Object*>& found)
{
    if (!name || !m_name) return;
    if (std::strcmp(m_name->c_str(), name) == 0) found.push_back(this);
}

// ---- Stream ------------------------------------------------------------------

namespace {

// The chain, newest first, under a "controllers" line.
std::unique_ptr<PrintTree> ControllerList(const Controller* first)
{
    // Counting first lets the tree be made with one child per controller; a chain of three fills
    // children 0, 1 and 2 in chain order.
    int count = 0;
    for (const Controller* c = first; c; c = c->GetNext()) ++count;
    auto list = std::make_unique<PrintTree>(1, 0, count, 0);
    list->SetString(0, CopyText("controllers"));
    int index = 0;
    for (const Controller* c = first; c; c = c->GetNext()) list->SetChild(index++, c->BuildPrintTree());
    return list;
}

} // namespace

template <class Self, class V>
void Object::Fields(Self& s, V& v)
{
    v.RecordHead(s);
    v.Show("this =", static_cast<const void*>(&s));
    v.Show("ID   =", static_cast<unsigned int>(s.m_id));
    v.Show("refs =", static_cast<unsigned int>(s.m_references));
    // A name is a text: it ends at its first NUL byte, and one that ends
    // before its first character is no name (it saves with length 0 and so
    // loads back as none).
    v.String(nullptr, s.m_name);
    v.Link(s.m_controllers, fields::Hidden); // the chain's head
    // The controller listing is added only when the chain is nonempty.
    if (s.m_controllers) v.ShowChild([&s] { return ControllerList(s.m_controllers.get()); });
}

void Object::Load(SceneStream& stream, ObjectLink& link) { fields::Load(*this, stream, link); }

void Object::Link(SceneStream& stream, ObjectLink& link) { fields::Link(*this, stream, link); }

bool Object::Register(SceneStream& stream) const
{
    // Stopping here when the stream already holds the object keeps shared and cyclic references
    // from being entered twice.
    if (!stream.RegisterObject(this)) return false;
    fields::Register(*this, stream);
    return true;
}

void Object::Save(SceneStream& stream) const { fields::Save(*this, stream); }

int Object::GetStreamSize() const { return fields::StreamSize(*this); }

int Object::GetMemorySize() const
{
    // The name adds its length plus one for the terminator, so a name "cube" adds 5 bytes.
    return static_cast<int>(sizeof(Object)) + (m_name ? static_cast<int>(m_name->size()) + 1 : 0);
}

std::unique_ptr<PrintTree> Object::BuildPrintTree() const
{
    return fields::BuildPrintTree(*this, Object::TYPE, nullptr);
}

// ---- Load checks ---------------------------------------------------------------

void Object::ForEachCountedLink(const std::function<void(Object*)>& fn) const { fields::ForEachCountedLink(*this, fn); }

void Object::ReleaseLinks() { fields::ReleaseLinks(*this); }

bool Object::IsConsistentAfterLoad() const
{
    // Every controller of the chain controls this object.
    for (const Controller* c = m_controllers.get(); c; c = c->GetNext()) {
        if (c->GetObject() != this) return false;
    }
    return true;
}

} // namespace Tnx
