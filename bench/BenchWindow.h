// The program's window, shown and mixing offline, for benchmarks of what it does; quit with
// the object.
#pragma once

#include "app/TunewellWindow.h"
#include "engine/BAEOutputMixer.h"

namespace bench {

struct BenchWindow {
	BenchWindow()
	{
		window = new TunewellWindow();
		window->Mixer()->SetOfflineMode(true);
		window->Show();
	}
	~BenchWindow() { window->Quit(); }
	TunewellWindow* window;
};

} // namespace bench
