// tunewell [FILE...]: the player. Opens its window (on the desktop where there is a display,
// else on the headless display) and plays the first FILE; the others are ignored, as a file
// manager's "open with" of several songs plays the first. Quits when the window closes, on
// "Quit" (Ctrl+Q), and on Ctrl+C or SIGTERM, each with status 0.

#include <cstdio>

#include "app/Tunewell.h"
#include "host/app/HostCommandLine.h"
#include "host/app/HostQuitSignals.h"
#include "host/display/HostSdlDisplay.h"

namespace {

constexpr const char* kHelp =
	"Usage: tunewell [OPTION] [FILE...]\n"
	"Plays a MIDI song (.mid, .midi, .kar, .rmi) in the Tunewell window and shows its lyrics\n"
	"as they are sung. Of several files the first plays; \"Previous song\" and \"Next song\"\n"
	"step through the songs of its folder.\n"
	"\n"
	"  --help     show this text and exit\n"
	"  --version  show the version and exit\n"
	"  --         every argument after it is a file\n"
	"\n"
	"The sound banks are in share/tunewell/root/etc/synth of the installation, or in\n"
	"$TUNEWELL_ROOT/etc/synth when that variable is set.\n";

}  // namespace

int main(int argc, char** argv)
{
	// Before any thread starts (SDL's, the engine's, the loopers').
	HostQuitSignals signals;
	// Only a run that shows the window starts the display; --help and --version need none.
	if (HostCommandLine::Parse(argc, argv).action == HostCommandLine::Action::kRun && HostSdlDisplay::DisplayNamed()
		&& HostSdlDisplay::InstallIfAvailable() == nullptr) {
		// It still plays, and quits on Ctrl+C; but the user, who expected a window, is told.
		std::fprintf(stderr, "tunewell: cannot open the display; playing without a window\n");
	}

	Tunewell application;
	application.SetCommandLineTexts(kHelp, "tunewell " TUNEWELL_VERSION "\n");
	signals.SetTarget(HostMessenger(&application));
	application.Run(argc, argv);
	return 0;
}
