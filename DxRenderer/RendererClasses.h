#pragma once
// Registration of the renderer's stream classes (the device camera) with the
// FactoryRegistry. Every program and test program that loads scenes calls it
// right after RegisterEngineClasses(); calling it again is harmless.

namespace Tnx {

void RegisterRendererClasses();

} // namespace Tnx
