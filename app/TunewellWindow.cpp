#include "app/TunewellWindow.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstring>

#include <string>

#include "app/Tunewell.h"
#include "host/app/HostApplication.h"
#include "host/app/HostRoster.h"
#include "host/app/HostFolderService.h"
#include "host/interface/HostBox.h"
#include "host/interface/HostMenu.h"
#include "host/interface/HostMenuBar.h"
#include "host/interface/HostMenuField.h"
#include "host/interface/HostMenuItem.h"
#include "host/interface/HostPopUpMenu.h"
#include "host/storage/HostFilePanel.h"
#include "host/storage/HostEntry.h"
#include "host/storage/HostNode.h"
#include "host/interface/HostFont.h"
#include "host/interface/HostInterfaceDefs.h"
#include "host/interface/HostScreen.h"
#include "host/interface/HostScrollView.h"
#include "host/interface/HostView.h"
#include "lyrics/LyricView.h"
#include "sliders/TMultiThumbMediaSlider.h"
#include "sliders/TVolumeSlider.h"
#include "transport/PlayPauseButton.h"
#include "transport/TransportButton.h"
#include "transport/TransportButtonBitmaps.h"

namespace {

// The reverb menu's items: their index + 1 is the engine's reverb type.
constexpr const char* kReverbNames[] = { "None", "Igor's Closet", "Igor's Garage",
	"Igor's Acoustic Lab", "Igor's Cavern", "Igor's Dungeon", "Small reflections",
	"Early reflections", "Basement", "Banquet", "Catacombs" };

// The Bank menu's files in kBankFolder; the default is the last.
constexpr const char* kBankFiles[] = { "Patches.hsb", "Patches111.hsb", "Patches300.hsb" };
constexpr int32 kDefaultBankIndex = 2;

struct QualityChoice {
	const char* label;
	int32 quality;
};
constexpr QualityChoice kQualities[] = { { "22 KHz", kBAEQuality22k },
	{ "22 KHz to 44.1 KHz", kBAEQuality22kTo44k }, { "44.1 KHz", kBAEQuality44k } };
constexpr int32 kDefaultQualityIndex = 2;

// Button sizes of the transport row: those of their images.
constexpr float kSkipButtonWidth = kSkipButtonSize.x;
constexpr float kStopButtonWidth = kStopButtonSize.x;
constexpr float kPlayButtonWidth = kPlayButtonSize.x;
constexpr float kButtonHeight = kPlayButtonSize.y;

constexpr HostColor kNoLyricColor { 200, 200, 200, 0 };
constexpr const char* kNoLyricText = "\nNo Lyric";

// How long a callback waits for the window's lock before it looks again whether the window is
// busy replacing the song (microseconds).
constexpr bigtime_t kCallbackLockSlice = 2000;

HostMessage*
NewMessage(uint32 what)
{
	return new HostMessage(what);
}

HostMessage*
NewScrubMessage(int32 phase)
{
	auto* message = new HostMessage('srub');
	message->AddInt32("parameter", phase);
	return message;
}

}  // namespace

TunewellWindow::TunewellWindow()
	:
	HostWindow(HostRect(0, 0, kWindowWidth, kWindowHeight), "Tunewell", HOST_TITLED_WINDOW_LOOK,
		HOST_NORMAL_WINDOW_FEEL, HOST_ASYNCHRONOUS_CONTROLS, HOST_CURRENT_WORKSPACE)
{
	// The result of Open is not looked at: without the bank, songs fail to load or play
	// silently, as the engine decides.
	fMixer = std::make_unique<BAEOutputMixer>();
	fMixer->Open(kDefaultBankPath, kBAEQuality44k, kBAETerpCubic, kBAEReverbAcousticLab, 3, 56, 4,
		8, true);
	fMixer->SetCacheStatusForAudioFile(true);

	fSong = std::make_unique<BAEMidiSong>(fMixer.get(), nullptr, nullptr);
	fSong->Preroll(true, false);

	// The window can grow but never shrink below its first size.
	float minWidth;
	float maxWidth;
	float minHeight;
	float maxHeight;
	GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
	SetSizeLimits(Bounds().Width(), maxWidth, kWindowHeight, maxHeight);

	HostRect screen = HostScreen(HOST_MAIN_SCREEN_ID).Frame();
	HostRect frame = Frame();
	MoveTo((screen.Width() - frame.Width()) * 0.5f, (screen.Height() - frame.Height()) * 0.5f);

	_BuildViews();
	_SetTransportEnabled(false);

	// Command + A from anywhere in the window, also while no menu is open; the window passes
	// it on to the application.
	AddShortcut('A', 0, new HostMessage(HOST_ABOUT_REQUESTED));
	// No target: the chosen files go to the application, as every document does.
	fFilePanel = std::make_unique<HostFilePanel>(HOST_OPEN_PANEL, nullptr, nullptr, 0, true,
		nullptr, nullptr, false, true);
}

void
TunewellWindow::_BuildViews()
{
	// The bar takes the height of its font; the box fills the rest of the window, with only
	// its top edge in view (one pixel beyond the window on every other side).
	fMenuBar = new HostMenuBar(Bounds(), "menubar", HOST_FOLLOW_LEFT_RIGHT | HOST_FOLLOW_TOP,
		HOST_ITEMS_IN_ROW, true);
	AddChild(fMenuBar);
	const float menuBarHeight = fMenuBar->Frame().Height();
	HostRect boxFrame = Bounds();
	boxFrame.top = menuBarHeight + 1;
	boxFrame.InsetBy(-1, -1);
	fBox = new HostBox(boxFrame, nullptr, HOST_FOLLOW_ALL_SIDES, HOST_WILL_DRAW | HOST_FRAME_EVENTS,
		HOST_FANCY_BORDER);
	fBox->SetViewColor(host_panel_background_color());
	AddChild(fBox);
	_BuildFileMenu();

	HostRect panelFrame = fBox->Bounds();
	panelFrame.InsetBy(2, 2);
	fControls = new HostView(panelFrame, nullptr, HOST_FOLLOW_LEFT_RIGHT | HOST_FOLLOW_BOTTOM,
		HOST_WILL_DRAW | HOST_FRAME_EVENTS);
	fControls->SetViewColor(fBox->ViewColor());
	fBox->AddChild(fControls);

	HostRect sliderFrame = fControls->Bounds();
	sliderFrame.InsetBy(4, 10);
	fPositionSlider = new TMultiThumbMediaSlider(this, sliderFrame, "slider", "Position", 0, 1000,
		HOST_FOLLOW_LEFT_RIGHT | HOST_FOLLOW_TOP, HOST_WILL_DRAW | HOST_FRAME_EVENTS);
	fControls->AddChild(fPositionSlider);
	fPositionSlider->AddThumbs(0, 0, 1000,
		NewScrubMessage(0), NewScrubMessage(1), NewScrubMessage(2),
		nullptr, nullptr, NewMessage('ptin'),
		nullptr, nullptr, NewMessage('pout'));
	fPositionSlider->SetLabelPlacement(kLabelInside);
	fPositionSlider->SetThumbCollisionDetection(true);

	float y0 = fPositionSlider->Frame().bottom + 6;
	float x = 4;
	auto nextFrame = [&x, y0](float width) {
		HostRect frame(x, y0, x + width, y0 + kButtonHeight);
		x += width + 3;
		return frame;
	};
	fBackButton = new TransportButton(nextFrame(kSkipButtonWidth), "bt:backward",
		kSkipBackBitmapBits, kPressedSkippingSkipBackBitmapBits, kDisabledSkipBackBitmapBits,
		nullptr, nullptr, NewMessage('back'), nullptr, 100000, HOST_LEFT_ARROW, 0,
		HOST_FOLLOW_LEFT_TOP);
	fStopButton = new TransportButton(nextFrame(kStopButtonWidth), "bt:stop", kStopButtonBitmapBits,
		kPressedStopButtonBitmapBits, kDisabledStopButtonBitmapBits, NewMessage('stop'), nullptr,
		nullptr, nullptr, 0, '.', 0, HOST_FOLLOW_LEFT_TOP);
	fPlayButton = new PlayPauseButton(nextFrame(kPlayButtonWidth), "bt:play", kPlayButtonBitmapBits,
		kPressedPlayButtonBitmapBits, kDisabledPlayButtonBitmapBits, kPlayingPlayButtonBitmapBits,
		kPressedPlayingPlayButtonBitmapBits, kPausedPlayButtonBitmapBits,
		kPressedPausedPlayButtonBitmapBits, NewMessage('play'), HOST_SPACE, 0,
		HOST_FOLLOW_LEFT_TOP);
	fForwardButton = new TransportButton(nextFrame(kSkipButtonWidth), "bt:forward",
		kSkipForwardBitmapBits, kPressedSkippingSkipForwardBitmapBits,
		kDisabledSkipForwardBitmapBits, nullptr, nullptr, NewMessage('frwd'), nullptr, 100000,
		HOST_RIGHT_ARROW, 0, HOST_FOLLOW_LEFT_TOP);
	fControls->AddChild(fBackButton);
	fControls->AddChild(fStopButton);
	fControls->AddChild(fPlayButton);
	fControls->AddChild(fForwardButton);

	fVolumeSlider = new TVolumeSlider(HostRect(195, y0 + 4, 280, y0 + 19), NewMessage('vchg'), 0,
		kMaxSongVolume, TVolumeSlider::NewVolumeWidget(), HOST_FOLLOW_LEFT_RIGHT | HOST_FOLLOW_TOP,
		HOST_WILL_DRAW | HOST_FRAME_EVENTS);
	fVolumeSlider->SetModificationMessage(NewMessage('vchg'));
	fControls->AddChild(fVolumeSlider);
	fVolumeSlider->ResizeToPreferred();

	const HostRect qualityFrame = _BuildMenuFields(y0);

	// The panel sits 2 above the box's bottom edge, just tall enough for its controls.
	const float panelHeight = qualityFrame.bottom + 6 - fControls->Frame().top;
	fControls->ResizeTo(fControls->Bounds().Width(), panelHeight);
	fControls->MoveTo(fControls->Frame().left, fBox->Bounds().bottom - 2 - panelHeight);

	HostRect lyricFrame(8, 8, fBox->Bounds().right - 8 - HOST_V_SCROLL_BAR_WIDTH,
		fControls->Frame().top - 6);
	fLyricView = new LyricView(lyricFrame);
	fLyricScroller = new HostScrollView("sv:playlist", fLyricView, HOST_FOLLOW_ALL_SIDES,
		HOST_WILL_DRAW | HOST_FRAME_EVENTS, false, true, HOST_FANCY_BORDER);
	fBox->AddChild(fLyricScroller);
}

void
TunewellWindow::_BuildFileMenu()
{
	fFileMenu = new HostMenu("File", HOST_ITEMS_IN_COLUMN);
	fMenuBar->AddItem(fFileMenu);

	// Choosing "Open…" opens its submenu of recent documents; its shortcut opens the panel.
	fOpenMenu = new HostMenu("Open…", HOST_ITEMS_IN_COLUMN);
	auto* openItem = new HostMenuItem(fOpenMenu, new HostMessage('OPEN'));
	openItem->SetShortcut('O', 0);
	fFileMenu->AddItem(openItem);
	fPreviousItem = new HostMenuItem("Previous song", new HostMessage('PREV'), HOST_UP_ARROW);
	fFileMenu->AddItem(fPreviousItem);
	fNextItem = new HostMenuItem("Next song", new HostMessage('NEXT'), HOST_DOWN_ARROW);
	fFileMenu->AddItem(fNextItem);
	fFileMenu->AddSeparatorItem();
	auto* aboutItem = new HostMenuItem("About Tunewell…", new HostMessage(HOST_ABOUT_REQUESTED),
		'A');
	if (host_app != nullptr)
		aboutItem->SetTarget(host_app);
	fFileMenu->AddItem(aboutItem);
	fFileMenu->AddSeparatorItem();
	fFileMenu->AddItem(new HostMenuItem("Quit", new HostMessage(HOST_QUIT_REQUESTED), 'Q'));
}

// The Reverb, Bank and Quality fields, one below the other from y0 + 28; returns the quality
// field's frame as it was placed, before it took its preferred size.
HostRect
TunewellWindow::_BuildMenuFields(float y0)
{
	fReverbMenu = new HostPopUpMenu("m:reverb");
	for (int32 index = 0; index < static_cast<int32>(std::size(kReverbNames)); index++) {
		auto* message = new HostMessage('rvrb');
		message->AddInt32("parameter", index + 1);
		fReverbMenu->AddItem(new HostMenuItem(kReverbNames[index], message));
	}
	_MarkReverb(fMixer->GetReverbType() - 1);
	HostRect frame = fPositionSlider->Frame();
	frame.OffsetTo(frame.left, y0 + 28);
	HostMenuField* reverbField = _AddMenuField(frame, "mf:reverb", "Reverb", fReverbMenu);
	const float step = reverbField->Frame().Height() + 4;

	fBankMenu = new HostPopUpMenu("m:soundbank");
	for (const char* file : kBankFiles) {
		const std::string path = std::string(kBankFolder) + file;
		char name[256] = {};
		// A bank whose name cannot be read is shown by its file name.
		if (fMixer->GetNameFromAudioFile(path.c_str(), name, sizeof(name)) != kBAENoError
			|| name[0] == '\0') {
			std::snprintf(name, sizeof(name), "%s", file);
		}
		auto* message = new HostMessage('sbnk');
		message->AddString("parameter", file);
		fBankMenu->AddItem(new HostMenuItem(name, message));
	}
	fBankMenu->ItemAt(kDefaultBankIndex)->SetMarked(true);
	frame = reverbField->Frame();
	frame.OffsetBy(0, step);
	_AddMenuField(frame, "mf:soundbak", "Bank", fBankMenu);

	fQualityMenu = new HostPopUpMenu("m:quality");
	for (const QualityChoice& choice : kQualities) {
		auto* message = new HostMessage('qual');
		message->AddInt32("parameter", choice.quality);
		fQualityMenu->AddItem(new HostMenuItem(choice.label, message));
	}
	fQualityMenu->ItemAt(kDefaultQualityIndex)->SetMarked(true);
	frame.OffsetBy(0, step);
	_AddMenuField(frame, "mf:quality", "Quality", fQualityMenu);
	return frame;
}

HostMenuField*
TunewellWindow::_AddMenuField(HostRect frame, const char* name, const char* label, HostMenu* menu)
{
	auto* field = new HostMenuField(frame, name, label, menu, HOST_FOLLOW_LEFT_TOP,
		HOST_WILL_DRAW | HOST_NAVIGABLE);
	field->ResizeToPreferred();
	field->SetDivider(44);
	fControls->AddChild(field);
	return field;
}

// The engine objects go first, so that no callback runs once the views start to go; the open
// panel before them.
TunewellWindow::~TunewellWindow()
{
	fFilePanel.reset();
	fSongChanging.fetch_add(1);
	fSong->SetTimeCallback(nullptr, nullptr);
	fSong->SetDoneCallback(nullptr, nullptr);
	fSong->SetMetaEventCallback(nullptr, nullptr);
	fSong->Stop(false);
	fSong->Unload();
	fSong.reset();
	fMixer->Close();
	fMixer.reset();
}

void
TunewellWindow::_SetTransportEnabled(bool enabled)
{
	fBackButton->SetEnabled(enabled);
	fStopButton->SetEnabled(enabled);
	fPlayButton->SetEnabled(enabled);
	fForwardButton->SetEnabled(enabled);
	fPositionSlider->SetEnabled(enabled);
}

int32
TunewellWindow::_ValueFor(uint32 time) const
{
	uint32 length = fLength.load(std::memory_order_relaxed);
	if (length == 0)
		return 0;
	return static_cast<int32>(static_cast<double>(time) * 1000.0 / length);
}

void
TunewellWindow::_SetThumb(int32 index, uint32 time)
{
	fPositionSlider->SetValueFor(_ValueFor(time), index, true, true);
	fPositionSlider->UpdateTime(time, index);
}

void
TunewellWindow::_MarkReverb(int32 index)
{
	if (HostMenuItem* item = fReverbMenu->ItemAt(index))
		item->SetMarked(true);
}

status_t
TunewellWindow::Loadsong(const HostEntryRef& ref)
{
	HostEntry entry(&ref, false);
	status_t status = entry.InitCheck();
	if (status != HOST_OK)
		return status;
	HostPath path;
	status = entry.GetPath(&path);
	if (status != HOST_OK)
		return status;
	return Loadsong(path.Path());
}

status_t
TunewellWindow::Loadsong(const char* path)
{
	if (path == nullptr || !Lock())
		return -1;
	// Callbacks of the song being replaced give up rather than wait for this lock.
	fSongChanging.fetch_add(1);

	fSong->Stop(false);
	fSong->Unload();
	if (fSong->LoadSongPath(path, true) != kBAENoError) {
		_SetTransportEnabled(false);
		fSongChanging.fetch_sub(1);
		Unlock();
		return -1;
	}

	fSongPath.SetTo(path);
	SetTitle(fSongPath.Leaf() != nullptr ? fSongPath.Leaf() : path);
	_SetTransportEnabled(true);

	fLyricView->Reset();
	fLyricLine[0] = '\0';
	fLyricCollector.Clear();
	fCueCursor = 0;

	// Pre-scan: seeking the started, paused song to its end passes every meta-event to the
	// collector before the seek returns; with the time and done callbacks cleared none of it
	// moves the slider or the play button.
	fSong->SetTimeCallback(nullptr, nullptr);
	fSong->SetDoneCallback(nullptr, nullptr);
	fSong->SetMetaEventCallback(_MetaEventParseCbf, this);
	fSong->Start(true, 0);
	fSong->Pause();
	fSong->SetMicrosecondPosition(fSong->GetMicrosecondLength());
	fSong->Stop(false);
	// The lines, once the whole song is known: which track holds the words, whether lyric
	// events do better, the song's encoding.
	fLyricCollector.Build(fLyricView, fLyricLine);

	fSong->SetTimeCallback(_PlayingTimeCbf, this);
	fSong->SetDoneCallback(_PlayingFinishedCbf, this);
	fSong->SetMetaEventCallback(_MetaEventCbf, this);

	if (fLyricView->CountLines() <= 4) {
		// Too little text to be lyrics: show that, and hand the view no fragments.
		fSong->SetMetaEventCallback(nullptr, nullptr);
		fLyricView->Reset();
		fLyricView->SetFontAndColor(host_plain_font, 0, &kNoLyricColor);
		std::strcpy(fLyricLine, kNoLyricText);
	}
	// The last line collected, which no later "/" or "\" closed.
	fLyricView->Insert(fLyricLine);
	fLyricView->Invalidate();

	fInPoint = 0;
	fPosition.store(0);
	fOutPoint.store(fSong->GetMicrosecondLength());
	fLength.store(fSong->GetMicrosecondLength());

	fPositionSlider->SetValueFor(_ValueFor(fPosition.load()), 0, true, true);
	fPositionSlider->SetValueFor(_ValueFor(fInPoint), 1, true, true);
	fPositionSlider->SetValueFor(_ValueFor(fOutPoint.load()), 2, true, true);
	fPositionSlider->UpdateTime(fPosition.load(), 0);
	fPositionSlider->UpdateTime(fInPoint, 1);
	fPositionSlider->UpdateTime(fOutPoint.load(), 2);

	_MarkReverb(fMixer->GetReverbType() - 1);

	uint32 volume = static_cast<uint32>(fSong->SongVolume());
	fVolumeSlider->SetValue(static_cast<int32>(std::min(volume, kMaxSongVolume)));

	fSongChanging.fetch_sub(1);
	Unlock();
	return 0;
}

status_t
TunewellWindow::StartPlaying()
{
	if (!Lock())
		return -1;
	fLength.store(fSong->GetMicrosecondLength());
	// Read before the song starts: its first time callback reports where it stands until the
	// seek below, and records that as the position.
	const uint32 position = fPosition.load();
	if (fSong->Start(true, 0) == kBAENoError) {
		SetCurrentPosition(position);
		fPlayButton->SetPlaying();
		Unlock();
		return 0;
	}
	fPlayButton->SetStopped();
	fLength.store(0);
	Unlock();
	return -1;
}

status_t
TunewellWindow::SetCurrentPosition(uint32 microseconds)
{
	// The lyrics first: the events the seek passes over, which a paused song delivers before
	// the seek returns, then find their cues shown already.
	_ShowLyricsAt(microseconds);
	fSong->SetMicrosecondPosition(microseconds);
	fLyricView->Update();
	return 0;
}

void
TunewellWindow::_ShowLyricsAt(uint32 time)
{
	// The events up to the time are shown at once, as one change of the screen; the engine's
	// own delivery of those a forward seek passes over (and of one at the time itself) then
	// finds them shown.
	const int32 count = fLyricCollector.CuesThrough(time);
	fLyricView->ShowCue(count);
	fCueCursor = count;
}

bool
TunewellWindow::_LockForCallback()
{
	// A callback delivered on the lock holder's own thread (the done callback of a Stop made
	// under the lock) is served at once: the lock is recursive.
	if (IsLocked())
		return Lock();
	for (;;) {
		if (fSongChanging.load() > 0)
			return false;
		status_t status = LockWithTimeout(kCallbackLockSlice);
		if (status == HOST_OK && BAEMidiSong::IsCallbackCancelled()) {
			// The song was stopped or replaced while this callback waited: nothing to show.
			Unlock();
			return false;
		}
		if (status == HOST_OK)
			return true;
		if (status != HOST_TIMED_OUT)
			return false;
	}
}

void
TunewellWindow::PlayingTimeCbf(uint32 position, int32)
{
	fPosition.store(position);
	uint32 outPoint = fOutPoint.load();
	if (outPoint != fLength.load() && position >= outPoint) {
		// The done callback, which Stop runs before it returns, puts the position at the
		// in-point; showing this later time afterwards would undo that.
		fSong->Stop(false);
		return;
	}
	int32 value = _ValueFor(position);
	if (value == fShownValue.load())
		return;
	if (!_LockForCallback())
		return;
	// A tick from outside the loop (one reported before a start's seek took hold) must not push
	// the in-point or out-point thumb along: a pushed thumb reports its move, and the loop the
	// user set would follow it.
	value = std::clamp(value, _ValueFor(fInPoint), std::max(_ValueFor(fInPoint), _ValueFor(fOutPoint.load())));
	if (value != fShownValue.load()) {
		fPositionSlider->SetValueFor(value, 0, true, true);
		fPositionSlider->UpdateTime(position, 0);
		fShownValue.store(value);
	}
	Unlock();
}

void
TunewellWindow::PlayingFinishedCbf()
{
	if (!_LockForCallback())
		return;
	fPlayButton->SetStopped();
	fSong->Stop(false);
	fPosition.store(fInPoint);
	_SetThumb(0, fInPoint);
	Unlock();
}

void
TunewellWindow::MetaEventParseCbf(BAEMetaType type, const char* text, int32 length)
{
	if ((type != kBAEMetaText && type != kBAEMetaLyric) || text == nullptr)
		return;
	BAEMetaEventPlace place;
	if (!fSong->GetCurrentMetaEvent(&place))
		return;
	fLyricCollector.Add(static_cast<uint8>(type), text, length, place.number, place.microseconds, place.track);
}

void
TunewellWindow::MetaEventCbf(BAEMetaType type, const char* text, int32 length)
{
	if ((type != kBAEMetaText && type != kBAEMetaLyric) || text == nullptr)
		return;
	// A fragment of the song being replaced would be searched for in the next song's text: one
	// still waiting for the lock when the replacement begins gives up, as the other callbacks do.
	if (!_LockForCallback())
		return;
	BAEMetaEventPlace place;
	int32 cue = -1;
	if (fSong->GetCurrentMetaEvent(&place)) {
		// Events the view does not follow, events a seek passed over (their cues are shown
		// already) and events delivered before a backward seek (later than the song is now)
		// leave the mark alone.
		cue = fLyricCollector.CueFor(place.number);
		if (cue < fCueCursor || place.microseconds > fSong->GetMicrosecondPosition()) {
			Unlock();
			return;
		}
	} else if (type != kBAEMetaText) {
		Unlock();
		return;
	}
	if (cue < 0 || (cue == fCueCursor && !fLyricCollector.UsesLyricEvents())) {
		// Longer texts are cut at 255 bytes: no fragment of a line that long was collected.
		char fragment[256];
		size_t count = static_cast<size_t>(std::clamp<int32>(length, 0, 255));
		std::memcpy(fragment, text, count);
		fragment[count] = '\0';
		fLyricView->Karaoke(fragment);
	} else {
		fLyricView->ShowCue(cue + 1);
	}
	if (cue >= 0)
		fCueCursor = cue + 1;
	if (!fSong->IsPaused())
		fLyricView->Update();
	Unlock();
}

void
TunewellWindow::_PlayingTimeCbf(void* window, uint32_t position, int32_t unused)
{
	static_cast<TunewellWindow*>(window)->PlayingTimeCbf(position, unused);
}

void
TunewellWindow::_PlayingFinishedCbf(void* window)
{
	static_cast<TunewellWindow*>(window)->PlayingFinishedCbf();
}

void
TunewellWindow::_MetaEventParseCbf(void* window, BAEMetaType type, void* text, int32_t length)
{
	static_cast<TunewellWindow*>(window)->MetaEventParseCbf(type, static_cast<const char*>(text),
		length);
}

void
TunewellWindow::_MetaEventCbf(void* window, BAEMetaType type, void* text, int32_t length)
{
	static_cast<TunewellWindow*>(window)->MetaEventCbf(type, static_cast<const char*>(text), length);
}

// Commands. Every one runs on the window's thread with the window locked by its loop; the
// engine's callbacks run beside them and take the lock where they touch the controls.
//
//   'DATA'  files dropped on the window: passed to the application as '_RRC'
//   'PREV'  'NEXT'  the neighbouring song of the file manager's window
//   'OPEN'  the open-file panel          '_ABR'  passed to the application
//   'back'  'frwd'  one skip step, never past the in-point or the out-point
//   'play'  start, pause or resume       'stop'  stop; the done callback goes to the in-point
//   'srub'  the position thumb: pressed (0), released (1), dragged (2); when pushed, stopped or
//           paused, as released
//   'ptin'  'pout'  the in-point and out-point thumbs
//   'vchg'  song volume   'rvrb'  reverb type   'qual'  output quality   'sbnk'  sound bank
//   'knob'  nothing
void
TunewellWindow::MessageReceived(HostMessage* message)
{
	switch (message->what) {
		case HOST_SIMPLE_DATA:
			_Drop(message);
			break;
		case 'PREV':
		case 'NEXT':
			_Neighbour(message->what == 'NEXT');
			break;
		case 'OPEN':
			fFilePanel->Show();
			break;
		case HOST_ABOUT_REQUESTED:
			if (host_app != nullptr)
				host_app->PostMessage(message);
			break;
		case 'back':
			_SkipBack();
			break;
		case 'frwd':
			_SkipForward();
			break;
		case 'play':
			_PlayPause();
			break;
		case 'stop':
			fSong->Stop(false);
			break;
		case 'srub':
			_Scrub(message);
			break;
		case 'ptin':
			fInPoint = _TimeFor(message->GetInt32("host:value", 0));
			fPositionSlider->UpdateTime(fInPoint, 1);
			break;
		case 'pout':
			fOutPoint.store(_TimeFor(message->GetInt32("host:value", 0)));
			fPositionSlider->UpdateTime(fOutPoint.load(), 2);
			break;
		case 'vchg':
			fSong->SetSongVolume(message->GetInt32("host:value", 0));
			break;
		case 'rvrb':
			fMixer->SetReverbType(static_cast<BAEReverbType>(message->GetInt32("parameter", 0)));
			break;
		case 'qual':
			fMixer->ChangeAudioModes(static_cast<BAEQuality>(message->GetInt32("parameter", 0)),
				kBAETerpCubic, 3);
			break;
		case 'sbnk':
			_ChangeBank(message->GetString("parameter", ""));
			break;
		case 'knob':
			break;
		default:
			HostWindow::MessageReceived(message);
	}
}

bool
TunewellWindow::QuitRequested()
{
	if (host_app != nullptr)
		host_app->PostMessage(HOST_QUIT_REQUESTED);
	return true;
}

uint32
TunewellWindow::_TimeFor(int32 value) const
{
	// Values outside the slider's range (a damaged message) stay within the song.
	double fraction = std::clamp(value, 0, 1000) / 1000.0;
	return static_cast<uint32>(fraction * fLength.load(std::memory_order_relaxed));
}

void
TunewellWindow::_ShowPosition()
{
	_SetThumb(0, fPosition.load());
}

void
TunewellWindow::_Drop(HostMessage* message)
{
	// A text clipping or anything else without files is not ours to open.
	HostEntryRef ref;
	if (message->FindRef("refs", 0, &ref) != HOST_OK || host_app == nullptr)
		return;
	message->what = HOST_REFS_RECEIVED;
	host_app->PostMessage(message);
}

void
TunewellWindow::_Neighbour(bool next)
{
	HostEntryRef ref = fDocumentRef;
	if (!GetShelverWindowFile(&ref, next))
		return;
	if (host_app != nullptr) {
		HostMessage refs(HOST_REFS_RECEIVED);
		refs.AddRef("refs", &ref);
		host_app->PostMessage(&refs);
	}
	SetShelverSelection(&ref);
}

// Sums in 64 bits: a step never wraps around past the in-point or the out-point.
void
TunewellWindow::_SkipBack()
{
	const uint64 step = fSkipStep;
	const uint64 inPoint = fInPoint;
	if (fSong->IsPlaying()) {
		uint64 position = fSong->GetMicrosecondPosition();
		uint64 target = position > inPoint + step ? position - step : inPoint;
		SetCurrentPosition(static_cast<uint32>(target));
		fPosition.store(fSong->GetMicrosecondPosition());
	} else {
		uint64 position = fPosition.load();
		fPosition.store(static_cast<uint32>(position > inPoint + step ? position - step : inPoint));
	}
	_ShowPosition();
}

void
TunewellWindow::_SkipForward()
{
	const uint64 step = fSkipStep;
	const uint64 outPoint = fOutPoint.load();
	if (fSong->IsPlaying()) {
		uint64 position = fSong->GetMicrosecondPosition();
		uint64 target = position + step < outPoint ? position + step : outPoint;
		SetCurrentPosition(static_cast<uint32>(target));
		fPosition.store(fSong->GetMicrosecondPosition());
	} else {
		uint64 position = fPosition.load();
		fPosition.store(static_cast<uint32>(position + step < outPoint ? position + step : outPoint));
	}
	_ShowPosition();
}

// The play button has already changed what it shows.
void
TunewellWindow::_PlayPause()
{
	if (fSong->IsPaused())
		fSong->Resume();
	else if (fSong->IsPlaying())
		fSong->Pause();
	else
		StartPlaying();
}

// The read-out follows the thumb always; the song follows a drag while it plays, jumps on
// release while paused, and while stopped the released place is where the next start begins.
// A thumb pushed along by the in-point or the out-point ("pushed") is never let go by a
// release of its own: it counts as released where it went, so the song never starts or
// resumes outside the loop the thumbs show.
void
TunewellWindow::_Scrub(HostMessage* message)
{
	const int32 phase = message->GetInt32("parameter", 0);
	const bool pushed = message->GetBool("pushed", false);
	const uint32 time = _TimeFor(message->GetInt32("host:value", 0));
	fPositionSlider->UpdateTime(time, 0);
	if (fSong->IsPlaying() && !fSong->IsPaused() && phase == 2) {
		_Seek(time);
	} else if (phase == 1 || pushed) {
		if (fSong->IsPaused())
			_Seek(time);
		else
			fPosition.store(time);
	}
}

void
TunewellWindow::_Seek(uint32 time)
{
	SetCurrentPosition(time);
	fPosition.store(fSong->GetMicrosecondPosition());
	if (fPosition.load() != time)
		_ShowPosition();
}

// A new bank needs a new song object: the song is reloaded from its path and put back where it
// stood, playing, paused or stopped, at the same volume. The in-point and out-point start anew.
void
TunewellWindow::_ChangeBank(const char* fileName)
{
	std::string path = std::string(kBankFolder) + fileName;
	const bool playing = fSong->IsPlaying();
	const bool paused = fSong->IsPaused();
	const int32 volume = fSong->SongVolume();
	const uint32 position = fPosition.load();

	// The stop's done callback, on this thread, resets the display; callbacks of the old song
	// waiting for the lock on the engine's thread give up.
	fSongChanging.fetch_add(1);
	fSong->Stop(false);
	fSong->Unload();
	fSong.reset();
	if (fMixer->ChangeAudioFile(path.c_str()) == kBAENoError)
		fBankPath = path;
	fSong = std::make_unique<BAEMidiSong>(fMixer.get(), nullptr, nullptr);
	fSong->Preroll(true, false);
	fSongChanging.fetch_sub(1);

	// A song file gone meanwhile fails to load like any other: the controls stay disabled and
	// nothing claims to play or pause.
	// Loadsong sets fSongPath from its argument: it gets a copy, not the field's own text.
	if (fSongPath.Path() == nullptr)
		return;
	const std::string songPath = fSongPath.Path();
	if (Loadsong(songPath.c_str()) != 0)
		return;
	fPosition.store(position);
	_ShowPosition();
	fSong->SetSongVolume(volume);
	fVolumeSlider->SetValue(volume);
	if (playing)
		StartPlaying();
	if (paused) {
		fSong->Pause();
		fPlayButton->SetPaused();
	}
}

bool
TunewellWindow::GetShelverWindowFile(HostEntryRef* ref, bool next) const
{
	if (!fShelverMessenger.IsValid())
		return false;
	HostEntryRef current = *ref;
	HostMessage specifier(next ? 'snxt' : 'sprv');
	specifier.AddString("property", "Entry");
	specifier.AddRef("data", &current);
	HostMessage request(HOST_GET_PROPERTY);
	request.AddSpecifier(&specifier);

	const bigtime_t timeout = _ShelverTimeout();
	HostMessage reply;
	if (fShelverMessenger.SendMessage(&request, &reply, timeout, timeout) != HOST_OK)
		return false;
	HostEntryRef result;
	if (reply.FindRef("result", &result) != HOST_OK)
		return false;
	// The file may have gone since the file manager listed it.
	HostNode node(&result);
	if (node.InitCheck() != HOST_OK)
		return false;
	*ref = result;
	return true;
}

std::string
TunewellWindow::BankName() const
{
	char name[256] = {};
	if (fMixer->GetNameFromAudioFile(fBankPath.c_str(), name, sizeof(name)) != kBAENoError)
		return {};
	return name;
}

// The platform's folder service always answers, so it is given long enough for any folder; a
// file manager of another kind that hangs must not hang the window with it.
bigtime_t
TunewellWindow::_ShelverTimeout() const
{
	if (fShelverMessenger.LockTargetWithTimeout(kShelverTimeout) != HOST_OK)
		return kShelverTimeout;
	HostLooper* looper = nullptr;
	fShelverMessenger.Target(&looper);
	const bool folderService = dynamic_cast<HostFolderService*>(looper) != nullptr;
	if (looper != nullptr)
		looper->Unlock();
	return folderService ? kFolderServiceTimeout : kShelverTimeout;
}

void
TunewellWindow::SetShelverSelection(const HostEntryRef* ref)
{
	if (!fShelverMessenger.IsValid())
		return;
	HostMessage request(HOST_SET_PROPERTY);
	request.AddSpecifier("Selection");
	request.AddRef("data", ref);
	fShelverMessenger.SendMessage(&request, nullptr);
}

// Each time the menus open: "Open…" lists the recent documents anew (the roster lists only
// those that still exist), and the neighbour steps are there exactly when a file manager's
// window can be asked.
void
TunewellWindow::MenusBeginning()
{
	while (HostMenuItem* item = fOpenMenu->RemoveItem(static_cast<int32>(0)))
		delete item;

	HostMessage recent;
	host_roster->GetRecentDocuments(&recent, kRecentDocuments, nullptr, Tunewell::kSignature);
	type_code type = 0;
	int32 count = 0;
	if (recent.GetInfo("refs", &type, &count) == HOST_OK && type == HOST_REF_TYPE) {
		for (int32 index = 0; index < count; index++) {
			HostEntryRef ref;
			if (recent.FindRef("refs", index, &ref) != HOST_OK)
				continue;
			char name[HOST_FILE_NAME_LENGTH] = {};
			if (HostEntry(&ref, false).GetName(name) != HOST_OK)
				continue;
			auto* message = new HostMessage(HOST_REFS_RECEIVED);
			message->AddRef("refs", &ref);
			auto* item = new HostMenuItem(name, message);
			if (host_app != nullptr)
				item->SetTarget(host_app);
			fOpenMenu->AddItem(item);
		}
	}

	fPreviousItem->SetEnabled(fShelverMessenger.IsValid());
	fNextItem->SetEnabled(fShelverMessenger.IsValid());
	HostWindow::MenusBeginning();
}
