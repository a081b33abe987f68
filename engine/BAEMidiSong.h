// A MIDI song played by a BAEOutputMixer: loading, transport, position, volume and the three
// callbacks (time, done, meta-event).
//
// Threads and callbacks:
// - Any thread may call the song; calls are serialised by the song's API lock, which is never
//   held while a callback runs.
// - The time and meta-event callbacks run on the mixer's notifier thread (in offline mode, on
//   the thread inside BAEOutputMixer::RenderOffline). The time callback comes every 10 ms
//   while the song plays and reports the position the listener hears now (the sequencer's
//   position less the output's latency, moved on in real time between audio blocks).
//   Meta-events are delivered when they are heard (the notifier sleeps until the next one is
//   due; offline, each at its exact time), once each, in song order. While a meta-event
//   callback runs, GetMicrosecondPosition on its thread reports the event's time, until a seek
//   moves the song (a callback that waited for a lock can tell that the song went back past
//   it); other threads see the song's position. A forward seek of a started song delivers the events passed over, in
//   order: for a paused song on the caller's thread before SetMicrosecondPosition returns, for
//   a playing one on the notifier thread before any later event.
// - The done callback comes once after every stop of a started song: for Stop on the caller's
//   thread before Stop returns, for the song's end on the notifier thread.
// - Once Stop, Unload, clearing a callback or destroying the song has returned, the callbacks
//   concerned will not start again, and one that was running has returned — unless the caller
//   is that callback's own thread (a callback may stop its song), or the running callback is
//   itself waiting for something the caller holds: the wait for it is bounded (see
//   kCallbackDrainTimeout in SongPlayer.h), since waiting longer would deadlock, and made once:
//   no later call waits for the same callback again, and no call waits holding the song's
//   lock. Such a callback is cancelled: once it has what it waited for, IsCallbackCancelled
//   tells it to return without doing its work. Stop cancels the time and meta-event callbacks
//   (a done callback in progress reports an earlier stop and goes on); Unload and destroying
//   the song cancel all three; clearing a callback cancels that one.
// - Start arms the song and the start is committed (it sounds, its callbacks begin) once the
//   starting thread has moved on: a Pause before that makes it a paused start at which nothing
//   sounded and no callback ran (a seek then delivers the meta-events it passes on the caller's
//   thread, as for any paused song), and a seek moves where it will start. So "Start, Pause,
//   seek to the end" collects every meta-event on the caller's thread in silence, and "Start,
//   seek" first sounds at the seek's target, whatever the threads' scheduling.
#pragma once

#include "engine/BAETypes.h"

#include <cstdint>
#include <memory>

class BAEOutputMixer;
class SongPlayer;

// Where a meta-event stands in its song: its number in song order among all the song's
// meta-events (0 for the first), its time in microseconds and its track (0 for the first).
struct BAEMetaEventPlace {
	int32_t number { -1 };
	uint32_t microseconds { 0 };
	int32_t track { -1 };
};

class BAEMidiSong {
public:
	// `name` and `reference` are optional and only kept.
	explicit BAEMidiSong(BAEOutputMixer* mixer, const char* name = nullptr, void* reference = nullptr);
	virtual ~BAEMidiSong();
	BAEMidiSong(const BAEMidiSong&) = delete;
	BAEMidiSong& operator=(const BAEMidiSong&) = delete;

	// Accepted; instruments are made ready by LoadSongPath.
	BAEResult Preroll(bool loadInstruments = true, bool reserved = false);

	// Reads a MIDI file (.mid, .midi, .kar, RIFF RMID) and makes it the song, stopped at 0.
	// Any song held before is stopped and unloaded first. Fails with kBAEFileNotFound or
	// kBAEBadFile; the song is then empty. A damaged file keeps what could be read of it.
	virtual BAEResult LoadSongPath(const char* path, bool ignoreBadInstruments = true);
	// Stops and forgets the song. The position and length become 0.
	BAEResult Unload();

	// Starts playing from the current position (0 after a load). Returns at once: while the
	// mixer's bank is still loading, the song's clock waits for it (silently, at its position),
	// so the first note is never lost. The start is armed, then committed (see above). Fails with kBAENotReady when no song is loaded or the
	// mixer is not open.
	virtual BAEResult Start(bool useSongSettings = true, int16_t priority = 0);
	// Stops; sounding notes, those held by a sustain or sostenuto pedal too, go into their
	// release and fade out within 30 ms. Calls the done callback if the song was started. At
	// the song's own end the last notes' releases ring out as the instruments have them.
	BAEResult Stop(bool fadeOut = false);
	// Pause keeps the position and ends sounding notes as Stop does (lifting the sustain and
	// sostenuto pedals); Resume puts the pedals the song holds down again. IsPlaying stays true
	// while paused.
	BAEResult Pause();
	BAEResult Resume();
	bool IsPlaying() const;
	bool IsPaused() const;

	// Microseconds. The position is the one heard now; the length is the time of the song's last
	// event (a song longer than about 71 minutes reports 0xFFFFFFFF).
	uint32_t GetMicrosecondPosition() const;
	uint32_t GetMicrosecondLength() const;
	// Moves the song to `microseconds` (clamped to the length). Takes effect at the next audio
	// block: sounding notes fade out within a few milliseconds and every channel's program, bank, controllers and pitch
	// bend are set to what they are at the target; notes starting exactly there are played.
	BAEResult SetMicrosecondPosition(uint32_t microseconds);

	// 0..131072 (and beyond); 65536 is unity gain. Takes effect at once.
	virtual int32_t SongVolume() const;
	virtual BAEResult SetSongVolume(int32_t volume);

	// A null function clears the callback. See the threading notes above.
	BAEResult SetTimeCallback(BAETimeCallbackPtr callback, void* reference);
	BAEResult SetDoneCallback(BAEDoneCallbackPtr callback, void* reference);
	BAEResult SetMetaEventCallback(BAEMetaEventCallbackPtr callback, void* reference);
	// Called from inside a callback (of any song): true when a Stop, Unload, clearing or
	// destruction has cancelled the callback since it began; it should then return at once. A
	// callback that waits for a lock its song's caller may hold asks after taking the lock.
	// False outside callbacks.
	static bool IsCallbackCancelled();

	// Called inside the meta-event callback, on its thread: the place of the event being
	// delivered. False, and `place` untouched, on any other thread or outside the callback. The
	// numbers match those of a pre-scan from 0, so a listener can tell the events a forward seek
	// passes over from the ones still to come, and place each event in the song's time.
	bool GetCurrentMetaEvent(BAEMetaEventPlace* place) const;

private:
	std::shared_ptr<SongPlayer> fPlayer;
};
