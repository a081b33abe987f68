// The process's arguments as the desktop passes them ("tunewell FILE..."): options first
// understood, every other argument a file. "--" ends the options.
#pragma once

#include <string>
#include <vector>

class HostCommandLine {
public:
	enum class Action { kRun, kHelp, kVersion, kError };

	static HostCommandLine Parse(int argc, const char* const* argv);

	Action action { Action::kRun };
	// The file arguments in order, as given.
	std::vector<std::string> files;
	// For kError: one line naming the bad option, without a newline.
	std::string error;
};
