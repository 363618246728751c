#pragma once
// One static run-time type record per engine class: its stream type name
// ("Tnx" + class name) and the record of its base class. Records are
// constant-initialised, so they are usable from any static initialiser.

#include <cstddef>

namespace Tnx {

class TypeInfo {
public:
    constexpr TypeInfo(const char* className, const TypeInfo* baseType) : m_base(baseType)
    {
        const char prefix[] = "Tnx";
        std::size_t n = 0;
        for (; n < 3; ++n) m_name[n] = prefix[n];
        for (std::size_t i = 0; className[i] != '\0' && n + 1 < MaxName; ++i) m_name[n++] = className[i];
        m_name[n] = '\0';
    }
    TypeInfo(const TypeInfo&) = delete;
    TypeInfo& operator=(const TypeInfo&) = delete;

    const char* GetName() const { return m_name; }
    const TypeInfo* GetBaseType() const { return m_base; }

    // True when this record is type or derives from it.
    constexpr bool IsDerivedFrom(const TypeInfo& type) const
    {
        for (const TypeInfo* t = this; t; t = t->m_base) {
            if (t == &type) return true;
        }
        return false;
    }

private:
    static constexpr std::size_t MaxName = 64;
    const TypeInfo* m_base;
    char m_name[MaxName] = {};
};

} // namespace Tnx

// Declares the type record of an engine class inside its class body.
#define TNX_DECLARE_TYPE                                   \
public:                                                    \
    static const ::Tnx::TypeInfo TYPE;                     \
    const ::Tnx::TypeInfo& GetTypeInfo() const override;   \
                                                           \
private:

// Defines it in the class's source file: TNX_IMPLEMENT_TYPE(Node, Spatial).
#define TNX_IMPLEMENT_TYPE(ClassName, BaseName)                                   \
    const ::Tnx::TypeInfo ClassName::TYPE(#ClassName, &BaseName::TYPE);           \
    const ::Tnx::TypeInfo& ClassName::GetTypeInfo() const { return TYPE; }
