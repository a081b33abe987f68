// tunewell-lyrics [OPTIONS] SONG [OPTIONS]
//
// Builds the player's real window on the headless display, loads SONG into it and prints the
// lyric view's text exactly as it stands (its bytes, nothing added). Exits with 1 when the song
// does not load, 2 on a usage error. Options may come before or after SONG.
//
// --trace: then plays the song to its end on the engine's offline clock, through the window's
// real callbacks, and prints one line per lyric view update that changed the screen: the song
// time in microseconds, the highlight's start and end offsets and the highlighted bytes,
// separated by tabs. A newline separates the text from the first of these lines.
//
// --seek AT_US:TO_US (with --trace; repeatable): when the offline play reaches AT_US, the
// window moves the song to TO_US as a skip or scrub does, after a line "seek AT_US TO_US".
// The seeks are applied in the order given, each once the play has reached its AT_US.
//
// --encoding: prints only the name of the encoding found for the song's lyrics.
//
// --play: plays the song aloud in real time (silently where there is no sound device). With a
// display the window is shown on the desktop until the song ends or the window is closed;
// without one, each lyric line is printed as its first fragment is sung.

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <memory>
#include <thread>
#include <vector>

#include "app/TunewellWindow.h"
#include "engine/BAEMidiSong.h"
#include "engine/BAEOutputMixer.h"
#include "host/app/HostApplication.h"
#include "host/kernel/HostKernel.h"
#include "host/app/HostMessenger.h"
#include "host/app/HostQuitSignals.h"
#include "host/display/HostSdlDisplay.h"
#include "host/interface/HostTextEncoding.h"
#include "lyrics/LyricView.h"

namespace {

enum class Mode { kText, kTrace, kPlay, kEncoding };

struct Seek {
	uint32 at;
	uint32 to;
};

struct Options {
	Mode mode { Mode::kText };
	const char* song { nullptr };
	std::vector<Seek> seeks;
};

constexpr const char* kSignature = "application/x-vnd.qz.tunewell";

int Usage()
{
	std::fprintf(stderr,
		"usage: tunewell-lyrics SONG [--trace [--seek AT_US:TO_US]... | --encoding | --play]\n");
	return 2;
}

void WriteBytes(const char* bytes, size_t length)
{
	if (length > 0)
		std::fwrite(bytes, 1, length, stdout);
}

// A microsecond count: digits only, at most 32 bits.
bool ParseTime(const char* text, size_t length, uint32* value)
{
	if (length == 0 || length > 10)
		return false;
	uint64 result = 0;
	for (size_t i = 0; i < length; i++) {
		if (text[i] < '0' || text[i] > '9')
			return false;
		result = result * 10 + static_cast<uint64>(text[i] - '0');
	}
	if (result > UINT32_MAX)
		return false;
	*value = static_cast<uint32>(result);
	return true;
}

bool ParseSeek(const char* text, Seek* seek)
{
	const char* colon = std::strchr(text, ':');
	return colon != nullptr && ParseTime(text, static_cast<size_t>(colon - text), &seek->at)
		&& ParseTime(colon + 1, std::strlen(colon + 1), &seek->to);
}

bool ParseOptions(int argc, char** argv, Options* options)
{
	bool modeGiven = false;
	auto setMode = [&](Mode mode) {
		if (modeGiven)
			return false;
		options->mode = mode;
		modeGiven = true;
		return true;
	};
	for (int i = 1; i < argc; i++) {
		const char* argument = argv[i];
		if (std::strcmp(argument, "--trace") == 0) {
			if (!setMode(Mode::kTrace))
				return false;
		} else if (std::strcmp(argument, "--play") == 0) {
			if (!setMode(Mode::kPlay))
				return false;
		} else if (std::strcmp(argument, "--encoding") == 0) {
			if (!setMode(Mode::kEncoding))
				return false;
		} else if (std::strcmp(argument, "--seek") == 0) {
			Seek seek;
			if (i + 1 >= argc || !ParseSeek(argv[++i], &seek))
				return false;
			options->seeks.push_back(seek);
		} else if (argument[0] == '-' && argument[1] != '\0') {
			return false;
		} else if (options->song == nullptr) {
			options->song = argument;
		} else {
			return false;
		}
	}
	return options->song != nullptr && (options->seeks.empty() || options->mode == Mode::kTrace);
}

// Offline: the engine's clock advances only as fast as we render.
void Trace(TunewellWindow* window, const std::vector<Seek>& seeks)
{
	LyricView* view = window->Lyrics();
	BAEMidiSong* song = window->Song();
	std::fputc('\n', stdout);
	view->SetUpdateListener([view, song](int32 start, int32 end) {
		const char* text = view->Text();
		std::printf("%" PRIu32 "\t%" PRId32 "\t%" PRId32 "\t", song->GetMicrosecondPosition(), start,
			end);
		WriteBytes(text + start, static_cast<size_t>(end - start));
		std::fputc('\n', stdout);
	});
	if (window->StartPlaying() != 0)
		return;
	// 10 ms steps; the song ends by itself (the done callback stops it at its end). Each seek
	// may replay the song once more.
	uint32 length = song->GetMicrosecondLength();
	const uint64 limit = (static_cast<uint64>(length) + 10000000) * (seeks.size() + 1);
	uint64 played = 0;
	size_t next = 0;
	while (song->IsPlaying() && played <= limit) {
		if (next < seeks.size() && song->GetMicrosecondPosition() >= seeks[next].at) {
			const Seek& seek = seeks[next++];
			std::printf("seek %" PRIu32 " %" PRIu32 "\n", seek.at, seek.to);
			if (window->Lock()) {
				window->SetCurrentPosition(seek.to);
				window->Unlock();
			}
			continue;
		}
		window->Mixer()->AdvanceOffline(10000);
		played += 10000;
	}
	view->SetUpdateListener(nullptr);
}

// Real time: print each line when the first fragment on it is sung.
void FollowInTerminal(LyricView* view, int32* lastLine)
{
	view->SetUpdateListener([view, lastLine](int32 start, int32) {
		int32 line = view->LineAt(start);
		if (line == *lastLine)
			return;
		*lastLine = line;
		int32 from = view->OffsetAt(line);
		int32 to = view->OffsetAt(line + 1);
		const char* text = view->Text();
		while (to > from && text[to - 1] == '\n')
			to--;
		if (to == from)
			return;  // the empty mark at the top of a song that starts with a paragraph
		WriteBytes(text + from, static_cast<size_t>(to - from));
		std::fputc('\n', stdout);
		std::fflush(stdout);
	});
}

// Waits while the song plays and the window lives; false once the window is gone.
bool WaitWhilePlaying(TunewellWindow* window, const HostMessenger& messenger)
{
	for (;;) {
		if (!messenger.LockTarget())
			return false;
		bool playing = window->Song()->IsPlaying();
		window->Unlock();
		if (!playing)
			return true;
		snooze(50000);
	}
}

// With a display: the window on the desktop until the song ends, the window is closed or a
// signal asks the application to quit.
void PlayOnDesktop(TunewellWindow* window, HostApplication* application, HostQuitSignals* signals)
{
	signals->SetTarget(HostMessenger(application));
	int32 lastLine = -1;
	FollowInTerminal(window->Lyrics(), &lastLine);
	window->Show();
	HostMessenger messenger(window);
	std::thread watcher([window, messenger, application] {
		if (window->StartPlaying() == 0 && WaitWhilePlaying(window, messenger)) {
			if (messenger.LockTarget()) {
				window->Lyrics()->SetUpdateListener(nullptr);
				window->Unlock();
			}
		}
		application->PostMessage(HOST_QUIT_REQUESTED);
	});
	application->Run();
	watcher.join();
}

// Until the song ends, or a signal quits the window; false when the window is gone.
bool PlayInTerminal(TunewellWindow* window, HostQuitSignals* signals)
{
	int32 lastLine = -1;
	HostMessenger messenger(window);
	FollowInTerminal(window->Lyrics(), &lastLine);
	// Its loop (on the headless display) is what takes a signal's quit request.
	window->Show();
	signals->SetTarget(messenger);
	if (window->StartPlaying() == 0 && !WaitWhilePlaying(window, messenger))
		return false;
	if (!messenger.LockTarget())
		return false;
	window->Lyrics()->SetUpdateListener(nullptr);
	window->Unlock();
	return true;
}

}  // namespace

int main(int argc, char** argv)
{
	// Before any thread starts: Ctrl+C and kill then quit the window instead of going unseen.
	HostQuitSignals signals;
	Options options;
	if (!ParseOptions(argc, argv, &options))
		return Usage();
	const Mode mode = options.mode;

	// Only --play is heard; the other modes never open a sound device. With --play and a
	// display, the window goes on the desktop, driven by an application and its display loop.
	if (mode != Mode::kPlay)
		setenv("SDL_AUDIODRIVER", "dummy", 1);
	std::unique_ptr<HostApplication> application;
	if (mode == Mode::kPlay && HostSdlDisplay::DisplayNamed() && HostSdlDisplay::InstallIfAvailable() != nullptr)
		application = std::make_unique<HostApplication>(kSignature);

	auto* window = new TunewellWindow();
	if (mode != Mode::kPlay)
		window->Mixer()->SetOfflineMode(true);

	if (window->Loadsong(options.song) != 0) {
		std::fprintf(stderr, "tunewell-lyrics: %s: not a song that loads\n", options.song);
		window->Quit();
		return 1;
	}
	if (mode == Mode::kPlay) {
		if (application != nullptr) {
			PlayOnDesktop(window, application.get(), &signals);  // the application quits the window
			return 0;
		}
		if (!PlayInTerminal(window, &signals))
			return 0;
	} else if (mode == Mode::kEncoding) {
		if (window->Lock()) {
			const char* name = HostTextEncoding::Name(window->Lyrics()->Encoding());
			std::printf("%s\n", name != nullptr ? name : "ISO-8859-1");
			window->Unlock();
		}
	} else {
		if (window->Lock()) {
			LyricView* view = window->Lyrics();
			WriteBytes(view->Text(), static_cast<size_t>(view->TextLength()));
			window->Unlock();
		}
		if (mode == Mode::kTrace)
			Trace(window, options.seeks);
	}
	std::fflush(stdout);
	window->Quit();
	return 0;
}
