#pragma once
// The engine's one way to the debugger output: every engine folder writes its
// debug lines here, and only this file knows the platform layer behind it
// (whose installable sink tests capture).

#include <string>

namespace Tnx {

void OutputDebugString(const std::string& text);

} // namespace Tnx
