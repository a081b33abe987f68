// The libraries under the engine keep quiet: fluidsynth's and libinstpatch's complaints about a
// bank they cannot read go to the engine's debug log, which is off unless TUNEWELL_DEBUG is set,
// and never straight to the terminal.
#include "support/EngineSongFixture.h"

#include "engine/EngineLog.h"
#include "host/storage/HostSystemRoot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace fixture;

namespace {

// Everything written to the process's stderr while `action` runs.
template <typename Action>
std::string CaptureStderr(Action action)
{
	std::fflush(stderr);
	const std::string path = (std::filesystem::temp_directory_path() / ("tunewell-stderr-" + std::to_string(::getpid()))).string();
	const int file = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
	const int saved = ::dup(2);
	::dup2(file, 2);
	action();
	std::fflush(stderr);
	::dup2(saved, 2);
	::close(saved);
	::close(file);
	std::ifstream in(path);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(EngineLog, ABankTheLibrariesRejectLeavesTheTerminalQuiet)
{
	ASSERT_FALSE(EngineLog::IsEnabled()) << "run without TUNEWELL_DEBUG";
	// A sound bank whose outline is sound but whose preset list the synthesizer rejects (a
	// chunk size one byte off): fluidsynth, and libinstpatch after it, both complain.
	std::ifstream in(host_map_platform_path(kSmallBank), std::ios::binary);
	std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	const std::string text(bytes.begin(), bytes.end());
	const size_t bag = text.find("pbag", text.find("pdta"));
	ASSERT_NE(bag, std::string::npos);
	++bytes[bag + 4];
	const std::string bad = (std::filesystem::temp_directory_path() / ("tunewell-bad-bank-" + std::to_string(::getpid()) + ".sf2")).string();
	std::ofstream(bad, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));

	const std::string song = WriteSong("quiet", { Program(0, 0, 0), NoteOn(0, 0, 60), NoteOff(200, 0, 60) });
	const std::string written = CaptureStderr([&] {
		OfflineMixer offline(bad.c_str());
		ASSERT_EQ(offline.fOpenResult, kBAENoError);	// the outline passes; the contents do not
		RenderSong(offline.fMixer, song, 100);
		OfflineMixer good;
		ASSERT_EQ(good.fMixer.ChangeAudioFile(bad.c_str()), kBAENoError);
		RenderSong(good.fMixer, song, 100);
	});
	EXPECT_EQ(written, "");
}
