#pragma once
// Root of every engine class: intrusive reference count, optional name,
// process-unique ID, chain of attached controllers, run-time type record, and
// the stream, print, size and find operations every class overrides (each
// override calls its base class's version first).

#include "engine/core/PrintTree.h"
#include "engine/core/RefPointer.h"
#include "engine/core/TypeInfo.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Tnx {

class Controller;
class ObjectLink;
class SceneStream;

class Object {
public:
    static const TypeInfo TYPE;

    Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // --- the eleven operations every engine class keeps, in this order ---
    virtual const TypeInfo& GetTypeInfo() const;
    // Reads this class's fields of a record (base fields first).
    virtual void Load(SceneStream& stream, ObjectLink& link);
    // Resolves the links Load recorded, in the same order.
    virtual void Link(SceneStream& stream, ObjectLink& link);
    // Enters the object and everything it references in the save order;
    // false when it was already there.
    virtual bool Register(SceneStream& stream) const;
    // Writes the record (type name, then the fields as Load reads them).
    virtual void Save(SceneStream& stream) const;
    virtual std::unique_ptr<PrintTree> BuildPrintTree() const;
    virtual int GetMemorySize() const;
    // Exactly the number of bytes Save writes.
    virtual int GetStreamSize() const;
    virtual ~Object();
    virtual Object* FindByName(const char* name);
    virtual void FindAllByName(const char* name, std::vector<Object*>& found);

    // --- load checks ---
    // A class that holds other objects overrides the first two (base first):
    // the loader uses them to reject cycles, to find what survives a load,
    // and to free everything after a failed one. Back pointers (not counted)
    // are resolved with ResolveRawLink and are not reported here; other links
    // with ResolveLink<T>, which yields null for an object of another type.
    //
    // Calls fn for every object this one holds counted.
    virtual void ForEachCountedLink(const std::function<void(Object*)>& fn) const;
    // Drops every link the object holds (counted and back pointers).
    virtual void ReleaseLinks();
    // After a load: false when the links just resolved contradict each other
    // (a chained controller that names another object, a child whose parent
    // is elsewhere...). The load then fails.
    virtual bool IsConsistentAfterLoad() const;

    // Type records.
    bool IsExactType(const TypeInfo& type) const { return &GetTypeInfo() == &type; }
    bool IsKindOf(const TypeInfo& type) const { return GetTypeInfo().IsDerivedFrom(type); }
    Object* CastTo(const TypeInfo& type) { return IsKindOf(type) ? this : nullptr; }
    const Object* CastTo(const TypeInfo& type) const { return IsKindOf(type) ? this : nullptr; }
    template <class T>
    T* CastTo() { return IsKindOf(T::TYPE) ? static_cast<T*>(this) : nullptr; }
    template <class T>
    const T* CastTo() const { return IsKindOf(T::TYPE) ? static_cast<const T*>(this) : nullptr; }

    // Reference counting (normally through RefPointer).
    void IncrementReferences() { ++m_references; }
    void Release();
    int GetReferences() const { return m_references; }

    // Names and IDs. A name never holds a NUL byte; null means unnamed.
    void SetName(const char* text);
    const char* GetName() const { return m_name ? m_name->c_str() : nullptr; }
    std::uint32_t GetID() const { return m_id; }

    // Controllers: the newest attached is first in the chain.
    bool AttachController(Controller* controller);
    bool DetachController(Controller* controller);
    Controller* GetControllers() const;

    // Objects alive right now (every engine object counts); tests and the
    // loader's fuzz harness use it to prove that nothing leaked.
    static std::int64_t GetLiveCount();

    // The record's head and Object's own fields (engine/core/FieldList.h);
    // defined beside the operations that use it.
    template <class Self, class V>
    static void Fields(Self& s, V& v);

private:
    int m_references = 0;
    std::optional<std::string> m_name;
    std::uint32_t m_id;
    RefPointer<Controller> m_controllers;
};

} // namespace Tnx
