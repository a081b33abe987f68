// The player's one window: it owns the engine's mixer and song, loads songs into the song,
// collects their lyric lines into the lyric view before they play, plays them from the window's
// position and keeps the position slider, the play button and the volume slider in step.
//
// Threads and the lock:
// - The window's thread runs its hooks and commands; the application's thread calls Loadsong
//   and StartPlaying. Both take the window's lock, which is recursive.
// - The engine calls back on a thread of its own (in offline mode on the thread that drives the
//   engine): the time callback records the position and may stop the song at the out-point
//   without any lock, and takes the window's lock only to move the position thumb; the done
//   callback and the live meta-event callback do all their work under the window's lock.
// - The pre-scan collector runs inside Loadsong, on the thread that holds the lock, because the
//   engine delivers those events before its seek returns.
// - Fields the time callback reads without the lock (position, out-point, length, shown value)
//   are atomics, written by lock holders; everything else is guarded by the window's lock.
// - A callback waiting for the lock while the lock holder is stopping, unloading or replacing
//   the song gives up instead (fSongChanging), so neither side waits for the other.
#pragma once

#include <atomic>
#include <memory>

#include "engine/BAEMidiSong.h"
#include "engine/BAEOutputMixer.h"
#include "host/support/HostEntryRef.h"
#include "host/app/HostMessenger.h"
#include "host/storage/HostPath.h"
#include "host/interface/HostWindow.h"

class HostBox;
class HostScrollView;
class HostView;
class LyricView;
class PlayPauseButton;
class TMultiThumbMediaSlider;
class TransportButton;
class TVolumeSlider;

class TunewellWindow : public HostWindow {
public:
	TunewellWindow();
	~TunewellWindow() override;

	// Loads the song at the path: 0 when it loaded, −1 when it did not or the window could not
	// be locked.
	status_t Loadsong(const char* path);
	// The entry's status when the reference does not resolve, else Loadsong with its path.
	status_t Loadsong(const HostEntryRef& ref);
	// Starts the song at the window's position: 0 when it plays, −1 when it did not start.
	status_t StartPlaying();
	// Moves the song to `microseconds` and brings the lyric view up to date; always 0.
	status_t SetCurrentPosition(uint32 microseconds);

	// The sliders' commands ('srub', 'ptin', 'pout', 'vchg'); everything else goes to the host.
	void MessageReceived(HostMessage* message) override;

	// The engine's callbacks, and the plain functions the engine is given (the reference is
	// the window).
	void PlayingTimeCbf(uint32 position, int32 unused);
	void PlayingFinishedCbf();
	void MetaEventParseCbf(BAEMetaType type, const char* text, int32 length);
	void MetaEventCbf(BAEMetaType type, const char* text, int32 length);
	static void _PlayingTimeCbf(void* window, uint32_t position, int32_t unused);
	static void _PlayingFinishedCbf(void* window);
	static void _MetaEventParseCbf(void* window, BAEMetaType type, void* text, int32_t length);
	static void _MetaEventCbf(void* window, BAEMetaType type, void* text, int32_t length);

	// The engine objects and the views, for the application, the tools and the tests.
	BAEOutputMixer* Mixer() const { return fMixer.get(); }
	BAEMidiSong* Song() const { return fSong.get(); }
	LyricView* Lyrics() const { return fLyricView; }

	// Sound bank opened by the constructor, and the window's size.
	static constexpr const char* kDefaultBankPath = "/boot/tarn/etc/synth/Patches300.hsb";
	static constexpr float kWindowWidth = 284;
	static constexpr float kWindowHeight = 240;
	static constexpr uint32 kMaxSongVolume = 131072;

private:
	friend class TunewellWindowTestAccess;

	void _BuildViews();
	void _SetTransportEnabled(bool enabled);
	// Thumb `index` to the time: its value (thousandths of the length) and its read-out.
	void _SetThumb(int32 index, uint32 time);
	int32 _ValueFor(uint32 time) const;
	// The time (microseconds) of a slider value, thousandths of the song's length.
	uint32 _TimeOf(int32 value) const;
	bool _HandleSliderMessage(HostMessage* message);
	void _Scrub(int32 phase, uint32 time);
	// The lock for a callback: false when the window is going away or the song is being
	// stopped, unloaded or replaced by the thread that holds the lock.
	bool _LockForCallback();
	void _MarkReverb(int32 index);

	HostEntryRef fDocumentRef;
	HostMessenger fShelverMessenger;
	std::unique_ptr<BAEOutputMixer> fMixer;
	std::unique_ptr<BAEMidiSong> fSong;
	TVolumeSlider* fVolumeSlider { nullptr };
	TransportButton* fBackButton { nullptr };
	TransportButton* fStopButton { nullptr };
	PlayPauseButton* fPlayButton { nullptr };
	TransportButton* fForwardButton { nullptr };
	TMultiThumbMediaSlider* fPositionSlider { nullptr };
	// The reverb item marked (index into the reverb choices, type − 1); the reverb pop-up
	// menu shows it once the window's menus are built.
	int32 fReverbMark { -1 };
	HostPath fSongPath;
	std::atomic<uint32> fLength { 0 };
	std::atomic<int32> fShownValue { 0 };
	uint32 fInPoint { 0 };
	std::atomic<uint32> fOutPoint { 0 };
	uint32 fSkipStep { 500000 };
	std::atomic<uint32> fPosition { 0 };
	char fLyricLine[256] {};
	LyricView* fLyricView { nullptr };

	HostBox* fBox { nullptr };
	HostView* fControls { nullptr };
	HostScrollView* fLyricScroller { nullptr };
	std::atomic<int32> fSongChanging { 0 };
};
