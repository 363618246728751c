/*
 * Passes engine debug text straight to the platform layer's output function.
 */
#include "engine/core/DebugOutput.h"

#include "platform/win32/DebugOutput.h"

namespace Tnx {

void OutputDebugString(const std::string& text) { platform::win32::OutputDebugString(text); }

} // namespace Tnx
