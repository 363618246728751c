#pragma once
// Registration of the engine's stream classes with the FactoryRegistry.
//
// Every program's and test program's main calls RegisterEngineClasses()
// first (static initialisers in unreferenced library members would be
// dropped by the linker). Adding a class is one line in its module's list:
// RegisterClass<Node>() in RegisterCoreClasses (engine/core/EngineClasses.cpp),
// RegisterClass<KeyframeController>() in RegisterEffectsClasses
// (engine/effects/EffectsClasses.cpp); abstract classes use
// RegisterAbstractClass<T>().

#include "engine/core/FactoryRegistry.h"
#include "engine/core/SceneStream.h"

namespace Tnx {

// Both lists below; calling it again is harmless.
void RegisterEngineClasses();

void RegisterCoreClasses();
void RegisterEffectsClasses();

template <class T>
void RegisterClass()
{
    FactoryRegistry::Instance().Register(T::TYPE.GetName(), &CreateFromStream<T>);
}

template <class T>
void RegisterAbstractClass()
{
    FactoryRegistry::Instance().RegisterAbstract(T::TYPE.GetName());
}

} // namespace Tnx
