// What the window tests look at and set beyond the window's public operations: its playback
// fields and controls, as the window's commands will read and write them.
#pragma once

#include <memory>
#include <string>

#include "app/TunewellWindow.h"
#include "host/interface/HostPopUpMenu.h"
#include "sliders/TMultiThumbMediaSlider.h"
#include "sliders/TVolumeSlider.h"
#include "transport/PlayPauseButton.h"
#include "transport/TransportButton.h"

class TunewellWindowTestAccess {
public:
	explicit TunewellWindowTestAccess(TunewellWindow* window) : fWindow(window) {}

	uint32 Position() const { return fWindow->fPosition.load(); }
	uint32 InPoint() const { return fWindow->fInPoint; }
	uint32 OutPoint() const { return fWindow->fOutPoint.load(); }
	uint32 Length() const { return fWindow->fLength.load(); }
	int32 ShownValue() const { return fWindow->fShownValue.load(); }
	std::string LyricLine() const { return fWindow->fLyricLine; }
	int32 ReverbMark() const { return fWindow->fReverbMenu->FindMarkedIndex(); }
	const char* SongPath() const { return fWindow->fSongPath.Path(); }
	HostMenu* RecentDocumentsMenu() const { return fWindow->fOpenMenu; }

	TMultiThumbMediaSlider* PositionSlider() const { return fWindow->fPositionSlider; }
	PlayPauseButton* PlayButton() const { return fWindow->fPlayButton; }
	TransportButton* BackButton() const { return fWindow->fBackButton; }
	TransportButton* StopButton() const { return fWindow->fStopButton; }
	TransportButton* ForwardButton() const { return fWindow->fForwardButton; }
	TVolumeSlider* VolumeSlider() const { return fWindow->fVolumeSlider; }

	// As the in- and out-point commands do: the field and the thumb's time. Window locked.
	void SetInPoint(uint32 time)
	{
		fWindow->fInPoint = time;
		fWindow->_SetThumb(1, time);
	}
	void SetOutPoint(uint32 time)
	{
		fWindow->fOutPoint.store(time);
		fWindow->_SetThumb(2, time);
	}

	// As the song's replacement does around its work, with the window locked.
	void BeginSongChange() { fWindow->fSongChanging.fetch_add(1); }
	void EndSongChange() { fWindow->fSongChanging.fetch_sub(1); }

	// Puts another song object (a subclass) in place of the window's; window locked.
	void ReplaceSong(std::unique_ptr<BAEMidiSong> song) { fWindow->fSong = std::move(song); }

private:
	TunewellWindow* fWindow;
};
