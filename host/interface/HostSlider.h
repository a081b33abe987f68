// The platform's horizontal slider: a control with a value between two limits, a bar, a thumb
// the mouse drags and the arrow keys step, and optional hash marks. It sends its modification
// message each time a drag moves the value and its own message when the drag ends (and when a
// key steps it).
//
// Drawing goes through an offscreen view the slider owns while it is in a window: DrawSlider
// calls DrawBar, DrawHashMarks, DrawThumb and DrawFocusMark, in that order, into OffscreenView(),
// and then copies the finished picture onto the screen in one bitmap copy, so nothing flickers
// while the thumb moves. A subclass changes the look by overriding those hooks and the geometry
// (BarFrame, ThumbFrame, GetPreferredSize); the value mapping follows BarFrame: bar.left + 1 is
// the minimum and bar.right - 1 the maximum.
//
// Threads: the window's thread, with the window locked; no lock of its own besides the
// offscreen bitmap's, held while a picture is drawn.
#pragma once

#include <memory>

#include "host/interface/HostBitmap.h"
#include "host/interface/HostControl.h"

enum host_thumb_style {
	HOST_BLOCK_THUMB = 0,
	HOST_TRIANGLE_THUMB = 1,
};

enum host_hash_mark_location {
	HOST_HASH_MARKS_NONE = 0,
	HOST_HASH_MARKS_TOP = 1,
	HOST_HASH_MARKS_BOTTOM = 2,
	HOST_HASH_MARKS_BOTH = 3,
};

class HostSlider : public HostControl {
public:
	// Takes ownership of the message. A maximum below the minimum is raised to it.
	HostSlider(HostRect frame, const char* name, const char* label, HostMessage* message,
		int32 minValue, int32 maxValue, host_thumb_style thumbStyle = HOST_BLOCK_THUMB,
		uint32 resizingMode = HOST_FOLLOW_LEFT_TOP,
		uint32 flags = HOST_NAVIGABLE | HOST_WILL_DRAW | HOST_FRAME_EVENTS);
	~HostSlider() override;

	// Sent (a copy, with "host:value") each time a drag changes the value; owned from now on.
	void SetModificationMessage(HostMessage* message);
	HostMessage* ModificationMessage() const { return fModificationMessage.get(); }

	// Clamps to the limits; redraws when the value changes.
	void SetValue(int32 value) override;
	// The value as a fraction 0...1 of the limits, and back (clamped).
	float Position() const;
	void SetPosition(float position);
	// The value is clamped into new limits.
	void SetLimits(int32 minValue, int32 maxValue);
	void GetLimits(int32* minValue, int32* maxValue) const;
	int32 MinValue() const { return fMinValue; }
	int32 MaxValue() const { return fMaxValue; }
	void SetKeyIncrementValue(int32 increment);
	int32 KeyIncrementValue() const { return fKeyIncrement; }

	void SetHashMarks(host_hash_mark_location where);
	host_hash_mark_location HashMarks() const { return fHashMarks; }
	void SetHashMarkCount(int32 count);
	int32 HashMarkCount() const { return fHashMarkCount; }
	void SetStyle(host_thumb_style style);
	host_thumb_style Style() const { return fStyle; }
	void SetBarColor(HostColor color);
	HostColor BarColor() const { return fBarColor; }
	// With `use`, the bar left of the thumb takes the fill colour (the one given, else the one
	// kept from before).
	void UseFillColor(bool use, const HostColor* color = nullptr);
	bool FillColor(HostColor* color) const;
	void SetBarThickness(float thickness);
	float BarThickness() const { return fBarThickness; }

	// The x of the thumb for the current value (y 0): bar.left + 1 for the minimum, bar.right - 1
	// for the maximum, any value above the minimum rounded up to the next whole pixel.
	HostPoint ThumbPosition() const;
	// The value whose thumb lies at the point's x (clamped to the bar); the y is not used.
	virtual int32 ValueForPoint(HostPoint point) const;

	// The view drawn into while the slider draws, and its bitmap; null outside a window.
	HostView* OffscreenView() const { return fOffscreenView; }
	HostBitmap* OffscreenBitmap() const { return fOffscreenBitmap.get(); }

	// Paints the whole slider through the offscreen view and copies it onto the screen.
	virtual void DrawSlider();
	// The drawing hooks, called in this order into OffscreenView().
	virtual void DrawBar();
	virtual void DrawHashMarks();
	virtual void DrawThumb();
	virtual void DrawFocusMark();
	virtual HostRect BarFrame() const;
	virtual HostRect ThumbFrame() const;

	void AttachedToWindow() override;
	void DetachedFromWindow() override;
	void Draw(HostRect update) override;
	void MouseDown(HostPoint where) override;
	void MouseMoved(HostPoint where, uint32 transit, const HostMessage* dragMessage) override;
	void MouseUp(HostPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void FrameResized(float width, float height) override;
	void GetPreferredSize(float* width, float* height) override;

private:
	void _MakeOffscreen();
	void _DropOffscreen();
	// The value under the pointer during a drag, with the offset of the press kept.
	void _TrackTo(HostPoint where);
	HostColor _Look(HostColor color) const;

	std::unique_ptr<HostMessage> fModificationMessage;
	int32 fMinValue;
	int32 fMaxValue;
	int32 fKeyIncrement { 1 };
	host_thumb_style fStyle;
	host_hash_mark_location fHashMarks { HOST_HASH_MARKS_NONE };
	int32 fHashMarkCount { 0 };
	HostColor fBarColor { 153, 153, 153, 255 };
	HostColor fFillColor { 102, 152, 203, 255 };
	bool fUseFillColor { false };
	float fBarThickness { 6 };
	float fDragOffset { 0 };

	std::unique_ptr<HostBitmap> fOffscreenBitmap;
	HostView* fOffscreenView { nullptr };  // a child of the bitmap, which owns it
};
