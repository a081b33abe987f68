#include "app/TunewellWindow.h"

#include <algorithm>
#include <cstring>

#include "host/interface/HostBox.h"
#include "host/storage/HostEntry.h"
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

namespace {

// Button sizes of the transport row.
constexpr float kSkipButtonWidth = 39;
constexpr float kStopButtonWidth = 31;
constexpr float kPlayButtonWidth = 47;
constexpr float kButtonHeight = 21;

constexpr HostColor kNoLyricColor { 200, 200, 200, 0 };
constexpr const char* kNoLyricText = "\nNo Lyric";

// Longest lyric line collected, in bytes; the buffer holds it and its terminator.
constexpr size_t kMaxLyricLine = 254;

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
}

void
TunewellWindow::_BuildViews()
{
	// No menu bar yet: the box starts at the window's top.
	const float menuBarHeight = 0;
	HostRect bounds = Bounds();
	HostRect boxFrame = bounds;
	boxFrame.top = menuBarHeight + 1;
	boxFrame.InsetBy(-1, -1);
	fBox = new HostBox(boxFrame, nullptr, HOST_FOLLOW_ALL_SIDES, HOST_WILL_DRAW | HOST_FRAME_EVENTS,
		HOST_FANCY_BORDER);
	fBox->SetViewColor(host_panel_background_color());
	AddChild(fBox);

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
	fBackButton = new TransportButton(nextFrame(kSkipButtonWidth), "bt:backward", nullptr, nullptr,
		nullptr, nullptr, nullptr, NewMessage('back'), nullptr, 100000, HOST_LEFT_ARROW, 0,
		HOST_FOLLOW_LEFT_TOP);
	fStopButton = new TransportButton(nextFrame(kStopButtonWidth), "bt:stop", nullptr, nullptr,
		nullptr, NewMessage('stop'), nullptr, nullptr, nullptr, 0, '.', 0, HOST_FOLLOW_LEFT_TOP);
	fPlayButton = new PlayPauseButton(nextFrame(kPlayButtonWidth), "bt:play", nullptr, nullptr,
		nullptr, nullptr, nullptr, nullptr, nullptr, NewMessage('play'), HOST_SPACE, 0,
		HOST_FOLLOW_LEFT_TOP);
	fForwardButton = new TransportButton(nextFrame(kSkipButtonWidth), "bt:forward", nullptr,
		nullptr, nullptr, nullptr, nullptr, NewMessage('frwd'), nullptr, 100000, HOST_RIGHT_ARROW,
		0, HOST_FOLLOW_LEFT_TOP);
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

	// The panel sits 2 above the box's bottom edge, just tall enough for its controls.
	float panelHeight = y0 + kButtonHeight + 6;
	fControls->ResizeTo(fControls->Bounds().Width(), panelHeight);
	fControls->MoveTo(fControls->Frame().left, fBox->Bounds().bottom - 2 - panelHeight);

	HostRect lyricFrame(8, 8, fBox->Bounds().right - 8 - HOST_V_SCROLL_BAR_WIDTH,
		fControls->Frame().top - 6);
	fLyricView = new LyricView(lyricFrame);
	fLyricScroller = new HostScrollView("sv:playlist", fLyricView, HOST_FOLLOW_ALL_SIDES,
		HOST_WILL_DRAW | HOST_FRAME_EVENTS, false, true, HOST_FANCY_BORDER);
	fBox->AddChild(fLyricScroller);
}

// The engine objects go first, so that no callback runs once the views start to go.
TunewellWindow::~TunewellWindow()
{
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
	fReverbMark = index;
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
	fSong->SetMicrosecondPosition(microseconds);
	fLyricView->Update();
	return 0;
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
	fPositionSlider->SetValueFor(value, 0, true, true);
	fPositionSlider->UpdateTime(position, 0);
	fShownValue.store(value);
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
	if (type != kBAEMetaText || text == nullptr || length <= 0)
		return;
	if (text[0] == '\\' || text[0] == '/') {
		// Header lines (those holding "@") never reach the view.
		if (std::strchr(fLyricLine, '@') == nullptr) {
			fLyricView->Insert(fLyricLine);
			fLyricView->Insert("\n");
			if (text[0] == '\\')
				fLyricView->Insert("\n");
		}
		fLyricLine[0] = '\0';
		text++;
		length--;
	}
	size_t held = std::strlen(fLyricLine);
	if (held + static_cast<size_t>(length) > kMaxLyricLine)
		return;
	std::memcpy(fLyricLine + held, text, static_cast<size_t>(length));
	fLyricLine[held + static_cast<size_t>(length)] = '\0';
}

void
TunewellWindow::MetaEventCbf(BAEMetaType type, const char* text, int32 length)
{
	if (type != kBAEMetaText || text == nullptr)
		return;
	// A fragment of the song being replaced would be searched for in the next song's text: one
	// still waiting for the lock when the replacement begins gives up, as the other callbacks do.
	if (!_LockForCallback())
		return;
	// Longer texts are cut at 255 bytes: no fragment of a line that long was collected anyway.
	char fragment[256];
	size_t count = static_cast<size_t>(std::clamp<int32>(length, 0, 255));
	std::memcpy(fragment, text, count);
	fragment[count] = '\0';
	fLyricView->Karaoke(fragment);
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
