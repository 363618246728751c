#include "engine/core/Object.h"

#include "engine/core/SceneStream.h"
#include "engine/effects/Controller.h"

#include <cassert>
#include <cstring>

namespace Tnx {

namespace {
std::uint32_t g_nextId = 0;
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
    if (!controller || controller->GetObject() || controller->GetNext()) return false;
    controller->SetObject(this);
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
    RefPointer<Controller> keep(controller);
    if (previous) previous->m_next = controller->m_next;
    else m_controllers = controller->m_next;
    controller->m_next = nullptr;
    return true;
}

// ---- Find ----------------------------------------------------------------------

Object* Object::FindByName(const char* name)
{
    if (!name || !m_name) return nullptr;
    return std::strcmp(m_name->c_str(), name) == 0 ? this : nullptr;
}

void Object::FindAllByName(const char* name, std::vector<Object*>& found)
{
    if (!name || !m_name) return;
    if (std::strcmp(m_name->c_str(), name) == 0) found.push_back(this);
}

// ---- Stream ------------------------------------------------------------------

void Object::Load(SceneStream& stream, ObjectLink& link)
{
    const std::uint32_t linkId = stream.ReadUInt();
    if (!stream.HasFailed()) stream.MapObject(linkId, &link);
    // A name is a text: it ends at its first NUL byte, and one that ends
    // before its first character is no name (it saves with length 0 and so
    // loads back as none).
    const std::optional<std::string> name = stream.ReadString();
    SetName(name && (*name)[0] != '\0' ? name->c_str() : nullptr);
    stream.ReadLink(link);  // controller chain head
}

void Object::Link(SceneStream& stream, ObjectLink& link)
{
    m_controllers = ResolveLink<Controller>(stream, link);
}

bool Object::Register(SceneStream& stream) const
{
    if (!stream.RegisterObject(this)) return false;
    if (m_controllers) m_controllers->Register(stream);
    return true;
}

void Object::Save(SceneStream& stream) const
{
    stream.WriteString(GetTypeInfo().GetName());
    stream.WriteUInt(stream.GetLinkId(this));
    stream.WriteString(GetName());
    stream.WriteLink(m_controllers.get());
}

int Object::GetStreamSize() const
{
    return SceneStream::StringSize(GetTypeInfo().GetName()) + 4 + SceneStream::StringSize(GetName()) + 4;
}

int Object::GetMemorySize() const
{
    return static_cast<int>(sizeof(Object)) + (m_name ? static_cast<int>(m_name->size()) + 1 : 0);
}

std::unique_ptr<PrintTree> Object::BuildPrintTree() const
{
    auto tree = std::make_unique<PrintTree>(4, 0, m_controllers ? 1 : 0, 0);
    tree->SetString(0, FormatHeader(Object::TYPE, GetName()));
    tree->SetString(1, FormatEntry("this =", static_cast<const void*>(this)));
    tree->SetString(2, FormatEntry("ID   =", static_cast<unsigned int>(m_id)));
    tree->SetString(3, FormatEntry("refs =", static_cast<unsigned int>(m_references)));
    if (m_controllers) {
        int count = 0;
        for (Controller* c = m_controllers.get(); c; c = c->GetNext()) ++count;
        auto list = std::make_unique<PrintTree>(1, 0, count, 0);
        list->SetString(0, CopyText("controllers"));
        int index = 0;
        for (Controller* c = m_controllers.get(); c; c = c->GetNext()) list->SetChild(index++, c->BuildPrintTree());
        tree->SetChild(0, std::move(list));
    }
    return tree;
}

// ---- Load checks ---------------------------------------------------------------

void Object::ForEachCountedLink(const std::function<void(Object*)>& fn) const
{
    if (m_controllers) fn(m_controllers.get());
}

void Object::ReleaseLinks()
{
    m_controllers = nullptr;
}

bool Object::IsConsistentAfterLoad() const
{
    // Every controller of the chain controls this object.
    for (const Controller* c = m_controllers.get(); c; c = c->GetNext()) {
        if (c->GetObject() != this) return false;
    }
    return true;
}

} // namespace Tnx
