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
#include <string>

#include "engine/BAEMidiSong.h"
#include "engine/BAEOutputMixer.h"
#include "host/support/HostEntryRef.h"
#include "host/app/HostMessenger.h"
#include "host/storage/HostPath.h"
#include "host/interface/HostWindow.h"
#include "lyrics/LyricCollector.h"

class HostBox;
class HostFilePanel;
class HostMenu;
class HostMenuBar;
class HostMenuField;
class HostMenuItem;
class HostPopUpMenu;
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

	// The window's commands (controls, menus, drops, shortcuts); see the table in the source.
	void MessageReceived(HostMessage* message) override;
	// Asks the application to quit too, and agrees: the player has one window.
	bool QuitRequested() override;
	// Fills "Open…" with the recent documents and enables the neighbour steps when there is a
	// file manager's window to ask.
	void MenusBeginning() override;

	// The neighbour of `ref` in the file manager's window that opened the document (the next
	// one when `next`, else the previous one): true with `ref` overwritten, false with it
	// untouched when there is no messenger, no answer, no neighbour or the neighbour is gone.
	bool GetShelverWindowFile(HostEntryRef* ref, bool next) const;
	// Moves that window's selection to `ref`; no answer is awaited.
	void SetShelverSelection(const HostEntryRef* ref);

	// The document playing and the file manager's window it came from, which the application
	// records under the window's lock once a document has loaded.
	const HostEntryRef& DocumentRef() const { return fDocumentRef; }
	void SetDocumentRef(const HostEntryRef& ref) { fDocumentRef = ref; }
	const HostMessenger& ShelverMessenger() const { return fShelverMessenger; }
	void SetShelverMessenger(const HostMessenger& messenger) { fShelverMessenger = messenger; }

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

	// The display name of the sound bank in use (window locked).
	std::string BankName() const;

	// The engine objects and the views, for the application, the tools and the tests.
	BAEOutputMixer* Mixer() const { return fMixer.get(); }
	BAEMidiSong* Song() const { return fSong.get(); }
	LyricView* Lyrics() const { return fLyricView; }

	// Sound bank opened by the constructor, and the window's size.
	static constexpr const char* kDefaultBankPath = "/boot/tarn/etc/synth/Patches300.hsb";
	static constexpr float kWindowWidth = 284;
	static constexpr float kWindowHeight = 240;
	static constexpr uint32 kMaxSongVolume = 131072;
	// Where the sound banks of the Bank menu live; its items name the file.
	static constexpr const char* kBankFolder = "/boot/tarn/etc/synth/";
	// How long a step to a neighbouring song waits for a file manager other than the
	// platform's own folder service (microseconds).
	static constexpr bigtime_t kShelverTimeout = 3000000;
	// The folder service always answers, after reading the song's folder: it gets as long as a
	// very large or slow folder takes, but not for ever, since the window's lock is held meanwhile.
	static constexpr bigtime_t kFolderServiceTimeout = 60000000;
	// The most recent documents "Open…" lists.
	static constexpr int32 kRecentDocuments = 20;

private:
	friend class TunewellWindowTestAccess;

	void _BuildViews();
	void _BuildFileMenu();
	HostRect _BuildMenuFields(float y0);
	HostMenuField* _AddMenuField(HostRect frame, const char* name, const char* label,
		HostMenu* menu);
	void _SetTransportEnabled(bool enabled);
	// Thumb `index` to the time: its value (thousandths of the length) and its read-out.
	void _SetThumb(int32 index, uint32 time);
	int32 _ValueFor(uint32 time) const;
	// The lock for a callback: false when the window is going away or the song is being
	// stopped, unloaded or replaced by the thread that holds the lock.
	bool _LockForCallback();
	void _MarkReverb(int32 index);
	// The lyric view's mark where a straight play from the top has it at `time`.
	void _ShowLyricsAt(uint32 time);
	// Time of a slider value (thousandths of the song length), the inverse of _ValueFor.
	uint32 _TimeFor(int32 value) const;
	// Thumb 0 to fPosition.
	void _ShowPosition();

	// How long a step to a neighbour waits for the file manager's window to take the request
	// and to answer it.
	bigtime_t _ShelverTimeout() const;

	// Commands.
	void _Drop(HostMessage* message);
	void _Neighbour(bool next);
	void _SkipBack();
	void _SkipForward();
	void _PlayPause();
	void _Scrub(HostMessage* message);
	void _Seek(uint32 time);
	void _ChangeBank(const char* fileName);

	HostEntryRef fDocumentRef;
	HostMessenger fShelverMessenger;
	std::unique_ptr<BAEOutputMixer> fMixer;
	std::unique_ptr<BAEMidiSong> fSong;
	HostMenuBar* fMenuBar { nullptr };
	HostMenu* fOpenMenu { nullptr };
	HostMenu* fFileMenu { nullptr };
	HostMenuItem* fPreviousItem { nullptr };
	HostMenuItem* fNextItem { nullptr };
	TVolumeSlider* fVolumeSlider { nullptr };
	TransportButton* fBackButton { nullptr };
	TransportButton* fStopButton { nullptr };
	PlayPauseButton* fPlayButton { nullptr };
	TransportButton* fForwardButton { nullptr };
	TMultiThumbMediaSlider* fPositionSlider { nullptr };
	HostPopUpMenu* fReverbMenu { nullptr };
	HostPopUpMenu* fQualityMenu { nullptr };
	HostPopUpMenu* fBankMenu { nullptr };
	std::unique_ptr<HostFilePanel> fFilePanel;
	HostPath fSongPath;
	// The bank last opened or changed to successfully.
	std::string fBankPath { kDefaultBankPath };
	std::atomic<uint32> fLength { 0 };
	std::atomic<int32> fShownValue { 0 };
	uint32 fInPoint { 0 };
	std::atomic<uint32> fOutPoint { 0 };
	uint32 fSkipStep { 500000 };
	std::atomic<uint32> fPosition { 0 };
	char fLyricLine[256] {};
	LyricView* fLyricView { nullptr };
	// The pre-scan's text and lyric events, and which of the view's cues the live callback
	// has shown: the next one due is fCueCursor (window's lock).
	LyricCollector fLyricCollector;
	int32 fCueCursor { 0 };

	HostBox* fBox { nullptr };
	HostView* fControls { nullptr };
	HostScrollView* fLyricScroller { nullptr };
	std::atomic<int32> fSongChanging { 0 };
};
