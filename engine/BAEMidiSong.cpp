/*
 * A thin layer over a SongPlayer held by shared_ptr. The constructor builds the player on the
 * mixer's core, or on a new MixerCore of its own when the mixer is null. Most calls forward to the
 * player unchanged. LoadSongPath does the file checks itself and reads the file through
 * MidiFileReader. It then gives the player the parsed song as shared, immutable MidiSongData. The
 * destructor detaches the player.
 */
#include "engine/BAEMidiSong.h"

#include "engine/BAEOutputMixer.h"
#include "engine/MidiFileReader.h"
#include "engine/MixerCore.h"
#include "engine/SongPlayer.h"

#include <filesystem>

BAEMidiSong::BAEMidiSong(BAEOutputMixer* mixer, const char* /*name*/, void* /*reference*/)
	: fPlayer(std::make_shared<SongPlayer>(mixer ? mixer->Core() : std::make_shared<MixerCore>()))
{
}

BAEMidiSong::~BAEMidiSong()
{
	fPlayer->Detach();
}

BAEResult BAEMidiSong::Preroll(bool, bool) { return kBAENoError; }

BAEResult BAEMidiSong::LoadSongPath(const char* path, bool /*ignoreBadInstruments*/)
{
	// Unloading comes before every check, so a null path, a missing file or an unreadable file
	// still leaves the song empty.
	fPlayer->Unload();
	if (!path)
		return kBAEBadParameter;
	std::error_code error;
	// The error_code overload stops is_regular_file from throwing. A missing path, a directory or
	// a path that cannot be examined all return kBAEFileNotFound.
	if (!std::filesystem::is_regular_file(path, error))
		return kBAEFileNotFound;
	MidiReadResult result = MidiFileReader::ReadFile(path);
	// The size check comes before the playability check, so a refused file reports
	// kBAEFileTooLarge and not kBAEBadFile.
	if (result.fTooLarge)
		return kBAEFileTooLarge;
	if (!result.IsPlayable())
		return kBAEBadFile;
	// The parsed song is moved, not copied, into a const object shared with the player. The
	// player's Load result becomes this call's result.
	return fPlayer->Load(std::make_shared<const MidiSongData>(std::move(result.fSong)));
}

BAEResult BAEMidiSong::Unload() { return fPlayer->Unload(); }
BAEResult BAEMidiSong::Start(bool, int16_t) { return fPlayer->Start(); }
BAEResult BAEMidiSong::Stop(bool) { return fPlayer->Stop(); }
BAEResult BAEMidiSong::Pause() { return fPlayer->Pause(); }
BAEResult BAEMidiSong::Resume() { return fPlayer->Resume(); }
bool BAEMidiSong::IsPlaying() const { return fPlayer->IsPlaying(); }
bool BAEMidiSong::IsPaused() const { return fPlayer->IsPaused(); }
uint32_t BAEMidiSong::GetMicrosecondPosition() const { return fPlayer->Position(); }
uint32_t BAEMidiSong::GetMicrosecondLength() const { return fPlayer->Length(); }
BAEResult BAEMidiSong::SetMicrosecondPosition(uint32_t microseconds) { return fPlayer->Seek(microseconds); }
int32_t BAEMidiSong::SongVolume() const { return fPlayer->Volume(); }
BAEResult BAEMidiSong::SetSongVolume(int32_t volume) { return fPlayer->SetVolume(volume); }

bool BAEMidiSong::IsCallbackCancelled() { return SongPlayer::IsCallbackCancelled(); }

BAEResult BAEMidiSong::SetTimeCallback(BAETimeCallbackPtr callback, void* reference)
{
	fPlayer->SetTimeCallback(callback, reference);
	return kBAENoError;
}

BAEResult BAEMidiSong::SetDoneCallback(BAEDoneCallbackPtr callback, void* reference)
{
	fPlayer->SetDoneCallback(callback, reference);
	return kBAENoError;
}

BAEResult BAEMidiSong::SetMetaEventCallback(BAEMetaEventCallbackPtr callback, void* reference)
{
	fPlayer->SetMetaEventCallback(callback, reference);
	return kBAENoError;
}

bool BAEMidiSong::GetCurrentMetaEvent(BAEMetaEventPlace* place) const
{
	// A null place returns false without asking the player.
	return place != nullptr && fPlayer->CurrentMetaEvent(place);
}
