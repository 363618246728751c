#pragma once
// Stream type name ("TnxNode") -> the class's stream constructor. Abstract
// classes are registered too; files never name them, and a record that does
// fails the load.
//
// Classes enter the registry through RegisterEngineClasses() (EngineClasses.h),
// which every program and test main calls first.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Tnx {

class Object;
class SceneStream;

class FactoryRegistry {
public:
    // Constructs an object, reads its record and returns it; null for an
    // abstract class (nothing is read then).
    using CreateFunction = Object* (*)(SceneStream& stream);

    static FactoryRegistry& Instance();

    // A later registration of the same name replaces the function.
    void Register(const std::string& typeName, CreateFunction create);
    void RegisterAbstract(const std::string& typeName);

    // Null when the name is not registered or names an abstract class.
    CreateFunction Find(const std::string& typeName) const;
    bool IsRegistered(const std::string& typeName) const;
    bool IsAbstract(const std::string& typeName) const;
    // Every registered name in byte order.
    std::vector<std::string> GetTypeNames() const;

private:
    FactoryRegistry() = default;
    std::map<std::string, CreateFunction> m_constructors;  // null: abstract
};

} // namespace Tnx
