/*
 * Parses arguments left to right. The first help or version flag, or the first unknown dash
 * option, ends parsing and discards files already gathered; every other argument, and every
 * argument after "--", is a file.
 */
#include "host/app/HostCommandLine.h"

#include <cstring>

HostCommandLine HostCommandLine::Parse(int argc, const char* const* argv)
{
	HostCommandLine line;
	// The program name is kept only for the error line, without its directory: "/usr/bin/player"
	// gives "player".
	const char* program = argc > 0 && argv != nullptr && argv[0] != nullptr ? argv[0] : "";
	if (const char* slash = std::strrchr(program, '/'))
		program = slash + 1;
	bool options = true;
	for (int i = 1; i < argc && argv != nullptr; i++) {
		const char* argument = argv[i];
		if (argument == nullptr)
			continue;
		if (options && std::strcmp(argument, "--") == 0) {
			options = false;
		} else if (options && (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0)) {
			line.action = Action::kHelp;
			line.files.clear();
			return line;
		} else if (options && (std::strcmp(argument, "--version") == 0 || std::strcmp(argument, "-V") == 0)) {
			line.action = Action::kVersion;
			line.files.clear();
			return line;
		} else if (options && argument[0] == '-' && argument[1] != '\0') {
			line.action = Action::kError;
			std::string shown = argument;
			for (char& c : shown) {
				// Control characters become '?', so "-a\nb" is shown as "-a?b".
				if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
					c = '?'; // one line, whatever the argument holds
			}
			line.error = std::string(program) + ": unknown option '" + shown + "' (try --help)";
			line.files.clear();
			return line;
		} else {
			line.files.emplace_back(argument);
		}
	}
	return line;
}
