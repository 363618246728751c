#pragma once
// The generated sounds below "sounds/": the ten wave files the client and
// the windows play, each a short tone of its own pitch.

#include <string>
#include <vector>

namespace korvanth::mkcontent {

// The sound files' names.
const std::vector<std::string>& SoundNames();

bool WriteSounds(const std::string& soundsFolder);

} // namespace korvanth::mkcontent
