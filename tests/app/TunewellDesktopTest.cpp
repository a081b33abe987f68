// The `tunewell` program end to end on a real X display (run under xvfb-run, as scripts/test.sh
// does): started with a song, it plays; space pauses it (the audio output falls silent, and
// sounds again on the next space); Ctrl+Q quits with status 0; a click on "File" opens the menu
// in a window of its own. Input goes in through xdotool; the sound comes out through SDL's
// disk audio driver into a file the test reads. Skipped without a display or xdotool.

// test-lock: display
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "engine/MidiByteWriter.h"
#include "host/kernel/HostKernel.h"

extern char** environ;

// Below this the output counts as silent (the last traces of a released voice).
constexpr float kSilence = 0.0005f;

namespace {

namespace fs = std::filesystem;

// An organ chord struck every 250 ms for 30 s: the output never rests for long while the song
// plays (a pause releases the notes sounding, and a resume strikes none of them again).
std::vector<uint8_t> RepeatedChord()
{
	std::vector<uint8_t> body {
		0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,   // tempo: 500000 µs per quarter, 1 ms a tick
		0x00, 0xC0, 19 };                           // church organ
	for (int strike = 0; strike < 120; strike++) {
		MidiByteWriter::AppendVariableLength(body, strike == 0 ? 0 : 30);  // rest, then strike
		body.insert(body.end(), { 0x90, 60, 100, 0x00, 0x90, 64, 100, 0x00, 0x90, 67, 100 });
		MidiByteWriter::AppendVariableLength(body, 220);                   // held, then released
		body.insert(body.end(), { 0x80, 60, 0, 0x00, 0x80, 64, 0, 0x00, 0x80, 67, 0 });
	}
	body.insert(body.end(), { 0x00, 0xFF, 0x2F, 0x00 });
	std::vector<uint8_t> file { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1 };
	MidiByteWriter::AppendBigEndian(file, 500, 2);
	file.insert(file.end(), { 'M', 'T', 'r', 'k' });
	MidiByteWriter::AppendBigEndian(file, static_cast<uint32_t>(body.size()), 4);
	file.insert(file.end(), body.begin(), body.end());
	return file;
}

std::string Shell(const std::string& command)
{
	std::string output;
	if (std::FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
		char buffer[256];
		while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
			output += buffer;
		pclose(pipe);
	}
	while (!output.empty() && (output.back() == '\n' || output.back() == ' '))
		output.pop_back();
	return output;
}

// The loudest sample of the last `seconds` of the output (float stereo at 44.1 kHz), or -1
// when there is not that much yet.
float LoudestOfLast(const std::string& path, double seconds)
{
	const size_t wanted = static_cast<size_t>(seconds * 44100) * 2;
	std::FILE* file = std::fopen(path.c_str(), "rb");
	if (file == nullptr)
		return -1;
	std::vector<float> samples(wanted);
	float loudest = -1;
	if (std::fseek(file, -static_cast<long>(wanted * sizeof(float)), SEEK_END) == 0
		&& std::fread(samples.data(), sizeof(float), wanted, file) == wanted) {
		loudest = 0;
		for (float sample : samples)
			loudest = std::max(loudest, std::fabs(sample));
	}
	std::fclose(file);
	return loudest;
}

// Silent over the whole of the last `seconds`: too short an output so far is not silence.
bool SilentForLast(const std::string& path, double seconds)
{
	const float loudest = LoudestOfLast(path, seconds);
	return loudest >= 0 && loudest < kSilence;
}

template <typename Condition>
bool Within(bigtime_t timeout, Condition condition)
{
	for (bigtime_t waited = 0; waited < timeout; waited += 50000) {
		if (condition())
			return true;
		snooze(50000);
	}
	return condition();
}

class TunewellDesktopTest : public testing::Test {
protected:
	void SetUp() override
	{
		const char* display = std::getenv("DISPLAY");
		if (display == nullptr || *display == '\0')
			GTEST_SKIP() << "no display";
		if (Shell("command -v xdotool").empty())
			GTEST_SKIP() << "no xdotool";
		// build/tests/app/this -> build/tools/tunewell (the test target depends on it).
		fProgram = fs::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path()
			/ "tools/tunewell";
		ASSERT_TRUE(fs::exists(fProgram)) << fProgram;
		char folder[] = "/tmp/tunewell-desktopXXXXXX";
		ASSERT_NE(mkdtemp(folder), nullptr);
		fFolder = folder;
		fSong = fFolder / "chords.mid";
		fOutput = fFolder / "output.raw";
		std::vector<uint8_t> bytes = RepeatedChord();
		std::FILE* file = std::fopen(fSong.c_str(), "wb");
		ASSERT_NE(file, nullptr);
		std::fwrite(bytes.data(), 1, bytes.size(), file);
		std::fclose(file);
	}

	void TearDown() override
	{
		if (fChild > 0) {
			kill(fChild, SIGKILL);
			waitpid(fChild, nullptr, 0);
		}
		if (!fFolder.empty())
			fs::remove_all(fFolder);
	}

	void Start()
	{
		std::vector<std::string> environment { "SDL_AUDIODRIVER=disk",
			"SDL_DISKAUDIOFILE=" + fOutput.string(), "XDG_DATA_HOME=" + fFolder.string() };
		for (char** variable = environ; *variable != nullptr; variable++) {
			std::string entry = *variable;
			if (entry.rfind("SDL_AUDIODRIVER=", 0) != 0 && entry.rfind("XDG_DATA_HOME=", 0) != 0)
				environment.push_back(entry);
		}
		std::vector<char*> envp;
		for (std::string& entry : environment)
			envp.push_back(entry.data());
		envp.push_back(nullptr);
		std::string program = fProgram.string();
		std::string song = fSong.string();
		char* argv[] = { program.data(), song.data(), nullptr };
		ASSERT_EQ(posix_spawn(&fChild, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
	}

	// Exit status once the program has ended within the time, else -1.
	int ExitStatus(bigtime_t timeout)
	{
		int status = 0;
		bool ended = Within(timeout, [&] { return waitpid(fChild, &status, WNOHANG) == fChild; });
		if (!ended)
			return -1;
		fChild = -1;
		return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
	}

	std::string WaitForWindow()
	{
		std::string window;
		Within(20000000, [&] {
			window = Shell("xdotool search --onlyvisible --name '^chords.mid$' | head -1");
			return !window.empty();
		});
		return window;
	}

	int32 VisibleWindows()
	{
		std::string list = Shell("xdotool search --onlyvisible --pid " + std::to_string(fChild));
		return list.empty() ? 0 : static_cast<int32>(std::count(list.begin(), list.end(), '\n') + 1);
	}

	fs::path fProgram;
	fs::path fFolder;
	fs::path fSong;
	fs::path fOutput;
	pid_t fChild { -1 };
};

TEST_F(TunewellDesktopTest, PlaysPausesAndQuits)
{
	Start();
	const std::string window = WaitForWindow();
	ASSERT_FALSE(window.empty()) << "no window titled with the song";
	// Playing: the output sounds (once the default bank has loaded).
	ASSERT_TRUE(Within(30000000, [&] { return LoudestOfLast(fOutput, 0.2) > 0.01f; }))
		<< "no sound";

	Shell("xdotool key --window " + window + " space");
	EXPECT_TRUE(Within(3000000, [&] { return SilentForLast(fOutput, 0.5); }))
		<< "still sounding after space";
	snooze(500000);
	EXPECT_TRUE(SilentForLast(fOutput, 0.5)) << "the pause did not hold";
	Shell("xdotool key --window " + window + " space");
	EXPECT_TRUE(Within(3000000, [&] { return LoudestOfLast(fOutput, 0.2) > 0.01f; }))
		<< "silent after the second space";

	Shell("xdotool key --window " + window + " ctrl+q");
	EXPECT_EQ(ExitStatus(10000000), 0);
}

TEST_F(TunewellDesktopTest, AClickOnFileOpensTheMenu)
{
	Start();
	const std::string window = WaitForWindow();
	ASSERT_FALSE(window.empty());
	const int32 before = VisibleWindows();
	Shell("xdotool mousemove --window " + window + " 12 8 click 1");
	EXPECT_TRUE(Within(3000000, [&] { return VisibleWindows() > before; })) << "no menu opened";
	Shell("xdotool key --window " + window + " Escape");
	EXPECT_TRUE(Within(3000000, [&] { return VisibleWindows() == before; })) << "menu stayed";
	// With no window manager (Xvfb) the focus that went to the menu's window is given back to
	// nobody; a desktop's window manager returns it to the player.
	Shell("xdotool windowfocus --sync " + window);
	Shell("xdotool key --window " + window + " ctrl+q");
	EXPECT_EQ(ExitStatus(10000000), 0);
}

TEST_F(TunewellDesktopTest, TheFileMenuOpenedByAClickTakesTheKeysThatPickQuit)
{
	Start();
	const std::string window = WaitForWindow();
	ASSERT_FALSE(window.empty());
	const int32 before = VisibleWindows();
	Shell("xdotool mousemove --window " + window + " 12 8 click 1");
	ASSERT_TRUE(Within(3000000, [&] { return VisibleWindows() > before; })) << "no menu opened";
	// Typed as the user types, to whichever window has the focus: Up from no item selects the
	// last one, "Quit", and Return picks it.
	Shell("xdotool key Up Return");
	EXPECT_EQ(ExitStatus(10000000), 0);
}

}  // namespace
