/*
 * Returns the build's compiled-in version text unless a test override is active; the flag and the
 * optional together let a test force a replacement text or none, until reset.
 */
#include "platform/win32/FileVersion.h"

#ifndef KORVANTH_FILE_VERSION
#error "KORVANTH_FILE_VERSION must be defined by the build"
#endif

namespace platform::win32 {
namespace {

// Kept apart from g_override so that an override of std::nullopt ("no version") differs from no
// override at all.
bool g_overridden = false;
std::optional<std::string> g_override;

} // namespace

std::optional<std::string> GetFileVersionText()
{
    if (g_overridden)
        return g_override;
    return std::string(KORVANTH_FILE_VERSION);
}

void SetFileVersionTextForTest(std::optional<std::string> text)
{
    g_overridden = true;
    g_override = std::move(text);
}

void ResetFileVersionText()
{
    g_overridden = false;
    g_override.reset();
}

} // namespace platform::win32
