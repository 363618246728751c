#pragma once
// Registration of the procedural geometry classes with the FactoryRegistry.
// Every program and test program that loads scenes calls it right after
// RegisterEngineClasses(); calling it again is harmless.

namespace Tnx {

void RegisterGeometryClasses();

} // namespace Tnx
