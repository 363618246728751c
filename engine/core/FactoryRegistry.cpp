/*
 * Keeps one process-wide map from type name to stream constructor, where a null constructor marks
 * an abstract class. Lookups tell unknown names (absent) from abstract ones (present but null).
 */
#include "engine/core/FactoryRegistry.h"

namespace Tnx {

FactoryRegistry& FactoryRegistry::Instance()
{
    // Never destroyed: registrations may run from any static initialiser and
    // loads from any static destructor.
    static FactoryRegistry* registry = new FactoryRegistry;
    return *registry;
}

void FactoryRegistry::Register(const std::string& typeName, CreateFunction create)
{
    // Plain assignment: a later registration under the same name, concrete or abstract, overwrites
    // the earlier one.
    m_constructors[typeName] = create;
}

void FactoryRegistry::RegisterAbstract(const std::string& typeName)
{
    m_constructors[typeName] = nullptr;
}

FactoryRegistry::CreateFunction FactoryRegistry::Find(const std::string& typeName) const
{
    auto it = m_constructors.find(typeName);
    return it == m_constructors.end() ? nullptr : it->second;
}

bool FactoryRegistry::IsRegistered(const std::string& typeName) const
{
    return m_constructors.count(typeName) != 0;
}

bool FactoryRegistry::IsAbstract(const std::string& typeName) const
{
    auto it = m_constructors.find(typeName);
    // Find alone cannot tell an abstract name from an unknown one, because both yield null.
    return it != m_constructors.end() && it->second == nullptr;
}

std::vector<std::string> FactoryRegistry::GetTypeNames() const
{
    std::vector<std::string> names;
    names.reserve(m_constructors.size());
    for (const auto& entry : m_constructors) names.push_back(entry.first);
    return names;
}

} // namespace Tnx
