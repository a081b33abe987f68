// Reads a SoundFont's RIFF outline without loading it: checks that the file is a SoundFont
// ("RIFF" .. "sfbk" with its INFO, sdta and pdta lists inside the file) and reads its display
// name from INFO/INAM, which the synthesizer does not expose. Stateless; any thread.
#pragma once

#include "engine/BAETypes.h"

#include <string>

class SoundFontFile {
public:
	// kBAENoError, kBAEFileNotFound or kBAEBadFile. `name` gets the INAM text (may be empty).
	static BAEResult Inspect(const std::string& path, std::string& name);
};
