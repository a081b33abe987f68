/*
 * A layer over one MixerCore held by shared_ptr. Bank paths go through host_map_platform_path, and
 * then each call forwards to the core. Core hands the same core to the songs, which share its
 * synthesizer and output with the mixer. GetNameFromAudioFile is the only call that does not use
 * the core: it inspects the bank file directly through SoundFontFile.
 */
#include "engine/BAEOutputMixer.h"

#include "engine/MixerCore.h"
#include "engine/SoundFontFile.h"
#include "host/storage/HostSystemRoot.h"

#include <algorithm>
#include <cstring>

BAEOutputMixer::BAEOutputMixer()
	: fCore(std::make_shared<MixerCore>())
{
}

BAEOutputMixer::~BAEOutputMixer()
{
	// Songs keep the core alive through their own shared pointers, so it is closed explicitly here
	// and not left to its last owner.
	fCore->Close();
}

BAEResult BAEOutputMixer::Open(const char* bankPath, BAEQuality quality, BAETerpMode interpolation,
	BAEReverbType reverb, int32_t /*modifiers*/, int16_t maxVoices, int16_t /*mixLevel*/,
	int16_t /*maxEffectVoices*/, bool engageAudio)
{
	if (!bankPath)
		return kBAEBadParameter;
	return fCore->Open(host_map_platform_path(bankPath), quality, interpolation, reverb, maxVoices, engageAudio);
}

void BAEOutputMixer::Close() { fCore->Close(); }
bool BAEOutputMixer::IsOpen() const { return fCore->IsOpen(); }

BAEResult BAEOutputMixer::SetCacheStatusForAudioFile(bool /*cache*/) { return kBAENoError; }

BAEResult BAEOutputMixer::GetNameFromAudioFile(const char* bankPath, char* name, int32_t size)
{
	if (!bankPath || !name || size <= 0)
		return kBAEBadParameter;
	// The name is emptied first, so a failure after the argument checks leaves an empty string in
	// it.
	name[0] = '\0';
	const std::string path = host_map_platform_path(bankPath);
	std::string text;
	const BAEResult result = SoundFontFile::Inspect(path, text);
	if (result != kBAENoError)
		return result;
	if (text.empty()) {
		// No INAM: the file's own name is the best label there is.
		const size_t slash = path.find_last_of('/');
		// "/x/y/Bank.sf2" gives "Bank.sf2"; a path with no slash is used whole.
		text = slash == std::string::npos ? path : path.substr(slash + 1);
	}
	// One byte is kept for the terminator. A 20-byte name with size 8 copies 7 bytes; size 1 gives
	// an empty string.
	const size_t count = std::min(text.size(), static_cast<size_t>(size - 1));
	std::memcpy(name, text.data(), count);
	name[count] = '\0';
	return kBAENoError;
}

BAEReverbType BAEOutputMixer::GetReverbType() const { return fCore->ReverbType(); }
BAEResult BAEOutputMixer::SetReverbType(BAEReverbType type) { return fCore->SetReverbType(type); }

BAEResult BAEOutputMixer::ChangeAudioModes(BAEQuality quality, BAETerpMode interpolation, int32_t /*modifiers*/)
{
	return fCore->ChangeQuality(quality, interpolation);
}

BAEQuality BAEOutputMixer::Quality() const { return fCore->Quality(); }

BAEResult BAEOutputMixer::ChangeAudioFile(const char* bankPath)
{
	if (!bankPath)
		return kBAEBadParameter;
	return fCore->ChangeBank(host_map_platform_path(bankPath));
}

BAEResult BAEOutputMixer::SetOfflineMode(bool offline) { return fCore->SetOfflineMode(offline); }
bool BAEOutputMixer::IsOfflineMode() const { return fCore->IsOffline(); }

BAEResult BAEOutputMixer::RenderOffline(int16_t* interleaved, uint32_t frames)
{
	return fCore->RenderOffline(interleaved, frames);
}

BAEResult BAEOutputMixer::AdvanceOffline(uint32_t microseconds)
{
	// The product is computed in 64 bits because microseconds times the rate can exceed 32 bits.
	// Division truncates: 10000 µs at 44100 Hz gives 441 frames, and 22 µs gives 0.
	const uint64_t frames = static_cast<uint64_t>(microseconds) * fCore->OutputRate() / 1000000;
	return fCore->RenderOffline(nullptr, static_cast<uint32_t>(frames));
}

uint32_t BAEOutputMixer::OutputSampleRate() const { return fCore->OutputRate(); }
int32_t BAEOutputMixer::ActiveVoiceCount() const { return fCore->ActiveVoices(); }
