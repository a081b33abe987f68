// tunewell-play SONG [--bank PATH] [--seconds N] [--reverb 1..11]
// Plays a song live through the player's own engine and audio output, with no window, until it
// ends or for N seconds. For measuring the engine's cost while it plays (scripts/compare-cpu.sh:
// the main thread only waits, as a window's would), and for listening to a song from a shell.
#include "engine/BAEMidiSong.h"
#include "engine/BAEOutputMixer.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

int Usage()
{
	std::fprintf(stderr, "usage: tunewell-play SONG [--bank PATH] [--seconds N] [--reverb 1..11]\n");
	return 2;
}

struct Ending {
	std::mutex fMutex;
	std::condition_variable fDone;
	bool fEnded { false };

	static void Done(void* reference)
	{
		auto* ending = static_cast<Ending*>(reference);
		{
			std::lock_guard lock(ending->fMutex);
			ending->fEnded = true;
		}
		ending->fDone.notify_all();
	}
};

} // namespace

int main(int argc, char** argv)
{
	std::string song, bank = "/boot/tarn/etc/synth/Patches300.hsb";
	double seconds = -1;
	long reverb = kBAEReverbAcousticLab;
	for (int index = 1; index < argc; ++index) {
		const std::string argument = argv[index];
		const bool hasValue = index + 1 < argc;
		if (argument == "--bank" && hasValue) {
			bank = argv[++index];
		} else if (argument == "--seconds" && hasValue) {
			seconds = std::atof(argv[++index]);
		} else if (argument == "--reverb" && hasValue) {
			reverb = std::strtol(argv[++index], nullptr, 10);
			if (reverb < 1 || reverb > 11)
				return Usage();
		} else if (!argument.empty() && argument[0] != '-' && song.empty()) {
			song = argument;
		} else {
			return Usage();
		}
	}
	if (song.empty())
		return Usage();
	BAEOutputMixer mixer;
	BAEResult result = mixer.Open(bank.c_str(), kBAEQuality44k, kBAETerpCubic, static_cast<BAEReverbType>(reverb), 3, 56, 4, 8, true);
	if (result != kBAENoError) {
		std::fprintf(stderr, "tunewell-play: cannot open the bank %s (status %d)\n", bank.c_str(), static_cast<int>(result));
		return 1;
	}
	BAEMidiSong midi(&mixer);
	result = midi.LoadSongPath(song.c_str());
	if (result != kBAENoError || midi.Start() != kBAENoError) {
		std::fprintf(stderr, "tunewell-play: cannot play %s (status %d)\n", song.c_str(), static_cast<int>(result));
		return 1;
	}
	Ending ending;
	midi.SetDoneCallback(&Ending::Done, &ending);
	std::unique_lock lock(ending.fMutex);
	const auto ended = [&] { return ending.fEnded || !midi.IsPlaying(); };
	if (seconds >= 0)
		ending.fDone.wait_for(lock, std::chrono::duration<double>(seconds), ended);
	else
		ending.fDone.wait(lock, ended);
	lock.unlock();
	midi.SetDoneCallback(nullptr, nullptr);
	return 0;
}
