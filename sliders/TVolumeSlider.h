// The player window's volume control: a host slider 15 pixels high with a speaker icon at its
// left, a bar with rounded ends whose part left of the thumb is green and the rest grey, a row
// of ticks along the bar's middle and a round thumb. The host slider does the tracking, the
// keys, the value and the messages; this class gives the geometry and the look, drawn into the
// host slider's offscreen view.
//
// Threads: the window's thread, with the window locked.
#pragma once

#include <memory>

#include "host/interface/HostBitmap.h"
#include "host/interface/HostSlider.h"

class TVolumeSlider : public HostSlider {
public:
	// The message and the icon (each may be null) are owned from here on.
	TVolumeSlider(HostRect frame, HostMessage* message, int32 minValue, int32 maxValue,
		HostBitmap* icon, uint32 resizingMode, uint32 flags);
	~TVolumeSlider() override;

	// A new speaker icon for the constructor.
	static HostBitmap* NewVolumeWidget();

	// The thumb's x for the current value (y 0): bar.left + 1 for the minimum, bar.right - 1
	// for the maximum, rounded up in between.
	HostPoint ThumbPosition() const;
	// Moves the thumb to the position (0...1) unless the user is dragging it.
	void ValueUpdated(float position);

	void AttachedToWindow() override;
	void GetPreferredSize(float* width, float* height) override;
	void DrawBar() override;
	void DrawHashMarks() override;
	void DrawThumb() override;
	void DrawFocusMark() override;
	HostRect BarFrame() const override;
	HostRect ThumbFrame() const override;

private:
	int32 fMinValue;
	int32 fMaxValue;
	std::unique_ptr<HostBitmap> fThumbImage;
	std::unique_ptr<HostBitmap> fLeftCapImage;
	std::unique_ptr<HostBitmap> fRightCapImage;
	std::unique_ptr<HostBitmap> fIconImage;
};
