#pragma once
// Writing the whole generated content into a program folder: everything is
// written into a fresh folder first, then "scenes", "avatars",
// "textures/gui" and "sounds" replace the program folder's ones folder by
// folder. Nothing else of the program folder is touched (settings, cache,
// logs). An engine picture file is never written over an older one (the
// engine keeps an existing file), which the fresh folder rules out.

#include <string>

namespace korvanth::mkcontent {

// Every content folder written below `folder` (which must exist and be
// empty); false with `error` set on the first failure.
bool WriteContent(const std::string& folder, std::string& error);

// WriteContent into a fresh folder beside, then the four content folders of
// `programFolder` replaced. False with `error` set when anything failed
// (the program folder's content is then left as it was, or, when a
// replacement itself failed, with that folder missing).
bool InstallContent(const std::string& programFolder, std::string& error);

} // namespace korvanth::mkcontent
