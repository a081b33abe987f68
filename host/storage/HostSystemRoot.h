// The platform's system folder "/boot/tarn" is a real folder on this machine, the system root:
// $TUNEWELL_ROOT if set, else share/tunewell/root beside the running program's bin/ folder,
// else the installed share/tunewell/root if it exists, else the build tree's root/ (which the build fills with the sound-bank links). Storage maps platform paths
// through here; the engine uses it to open banks named by their platform path.
#pragma once

#include <string>
#include <string_view>

// The real folder that stands for "/boot/tarn", without a trailing slash.
std::string host_system_root();

// "/boot/tarn" and paths below it become the same path under the system root; every other
// path is returned unchanged.
std::string host_map_platform_path(std::string_view path);
