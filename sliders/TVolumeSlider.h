// The player window's volume control: a horizontal slider 15 pixels high with a speaker icon at
// its left, the bar green up to the thumb and grey after it. It sends its message when the thumb
// is released and its modification message while it is dragged, each with the value as
// "host:value".
//
// The platform has no slider control of its own yet, so this class carries the little of one
// that it needs (range, modification message, dragging) on top of HostControl.
//
// Threads: the window's thread, with the window locked.
#pragma once

#include <memory>

#include "host/interface/HostBitmap.h"
#include "host/interface/HostControl.h"

class TVolumeSlider : public HostControl {
public:
	// The message and the icon (each may be null) are owned from here on.
	TVolumeSlider(HostRect frame, HostMessage* message, int32 minValue, int32 maxValue,
		HostBitmap* icon, uint32 resizingMode, uint32 flags);
	~TVolumeSlider() override;

	// A new speaker icon for the constructor.
	static HostBitmap* NewVolumeWidget();

	void SetModificationMessage(HostMessage* message);
	HostMessage* ModificationMessage() const { return fModificationMessage.get(); }
	int32 MinValue() const { return fMinValue; }
	int32 MaxValue() const { return fMaxValue; }

	void SetValue(int32 value) override;
	void GetPreferredSize(float* width, float* height) override;
	void ResizeToPreferred() override;
	void Draw(HostRect update) override;
	void MouseDown(HostPoint where) override;
	void MouseMoved(HostPoint where, uint32 transit, const HostMessage* dragMessage) override;
	void MouseUp(HostPoint where) override;

	// The bar, right of the icon, and the thumb's x for the current value.
	HostRect BarFrame() const;
	float ThumbX() const;

private:
	int32 _ValueForX(float x) const;

	int32 fMinValue;
	int32 fMaxValue;
	std::unique_ptr<HostMessage> fModificationMessage;
	std::unique_ptr<HostBitmap> fIconImage;
};
