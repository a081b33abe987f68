// A horizontal slider control carrying several thumbs on one bar, each with its own integer
// value, its own x position and its own three messages (mouse-down, release, drag). It maps
// values to x positions and back, tracks the mouse on one thumb at a time, and draws bar, marks
// and thumbs into an offscreen bitmap that reaches the screen in one copy. The host control's
// own value always holds the value most recently set on any thumb.
//
// Threads: every operation runs on the window's thread with the window locked (host hooks and
// the window's own calls); the class has no lock of its own. The offscreen bitmap is locked
// around each repaint. A press on the bar blocks the window's thread for one snooze amount.
#pragma once

#include <memory>
#include <vector>

#include "host/interface/HostBitmap.h"
#include "host/interface/HostControl.h"
#include "sliders/TThumb.h"

class TMultiThumbSlider : public HostControl {
public:
	TMultiThumbSlider(HostRect frame, const char* name, const char* label, int32 minValue,
		int32 maxValue, uint32 resizingMode, uint32 flags);
	// A slider destroyed in the middle of a drag first sends the dragged thumb's message.
	~TMultiThumbSlider() override;

	// Takes the thumb (owned from now on) and places it with the value; −1 for a null thumb,
	// which the caller keeps.
	status_t AddThumb(TThumb* thumb, int32 value);
	// A plain thumb with the three messages (each owned from now on, each may be null).
	status_t AddThumb(int32 value, HostMessage* mouseDownMessage, HostMessage* message,
		HostMessage* modificationMessage);
	// Takes the thumb out of the list; the caller owns it. Null for an index out of range.
	TThumb* RemoveThumb(int32 index);
	TThumb* ThumbAt(int32 index) const;
	int32 ThumbCount() const { return static_cast<int32>(fThumbs.size()); }
	// The first thumb in list order that the point hits, or −1.
	int32 PointInThumb(HostPoint point) const;
	bool TrackingThumb(int32 index) const { return index == fTrackingThumb; }
	int32 TrackingThumbIndex() const { return fTrackingThumb; }

	// Per-thumb messages: a setter deletes the message held in that role unless it is the same
	// pointer; for an index out of range nothing happens and the caller keeps the message.
	void SetMouseDownMessageFor(HostMessage* message, int32 index);
	void SetMessageFor(HostMessage* message, int32 index);
	void SetModificationMessageFor(HostMessage* message, int32 index);
	HostMessage* MouseDownMessageFor(int32 index) const;
	HostMessage* MessageFor(int32 index) const;
	HostMessage* ModificationMessageFor(int32 index) const;

	// Moves thumb `index` to `value` (kept unclamped; only the location is clamped to the bar)
	// and invalidates where it was and where it is. `notify` is for subclasses that move other
	// thumbs along.
	virtual void SetValueFor(int32 value, int32 index, bool notify, bool onlyIfChanged);
	virtual int32 ValueFor(int32 index) const;
	// x of the bar to value and back: the minimum at bar.left + 1, the maximum at bar.right - 1;
	// positions round up, values to the nearest with halves up. A range or a bar with nothing
	// between its ends maps everything onto the minimum.
	virtual int32 ValueForPoint(HostPoint point) const;
	virtual int32 ValueForPoint(HostPoint point, int32 index) const;
	virtual HostPoint PointForValue(int32 value) const;
	// A fraction 0...1 times (maximum − minimum), truncated, to SetValue or to the thumb.
	virtual void SetPosition(float position);
	virtual void SetPosition(float position, int32 index);
	// The control's value, or the thumb's, divided by the maximum (0 for a maximum of 0).
	float Position() const;
	float Position(int32 index) const;

	// Paints the slider through the offscreen bitmap, within `update` (which also selects the
	// thumbs drawn), and copies it onto the screen in one go.
	virtual void DrawSlider(HostRect update);
	virtual void DrawBar(HostView* view, HostRect bar);
	virtual void DrawHashMarks(HostView* view, HostRect bar, HostRect update);
	virtual void DrawThumb(HostView* view, HostRect bar, HostRect update);
	virtual HostRect BarFrame() const;
	virtual HostRect ThumbFrame() const;

	// Pause after each jump step of a press on the bar; clamped to 5000...1000000 µs.
	virtual void SetSnoozeAmount(int32 microseconds);
	int32 SnoozeAmount() const { return fSnoozeAmount; }
	virtual void SetKeyIncrementValue(int32 increment);
	int32 KeyIncrementValue() const { return fKeyIncrement; }
	virtual void SetBarColor(HostColor color);
	HostColor BarColor() const { return fBarColor; }
	// With `use` and a colour, the colour is kept; without `use` the kept colour stays.
	virtual void UseFillColor(bool use, const HostColor* color = nullptr);
	bool FillColor(HostColor* color) const;

	int32 MinValue() const { return fMinValue; }
	int32 MaxValue() const { return fMaxValue; }
	HostBitmap* OffscreenBitmap() const { return fOffscreenBitmap.get(); }
	HostView* OffscreenView() const { return fOffscreenView; }

	void MessageReceived(HostMessage* message) override;
	void AttachedToWindow() override;
	void DetachedFromWindow() override;
	void Draw(HostRect update) override;
	void MouseDown(HostPoint where) override;
	void MouseUp(HostPoint where) override;
	void MouseMoved(HostPoint where, uint32 transit, const HostMessage* dragMessage) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void FrameMoved(HostPoint newPosition) override;
	void FrameResized(float width, float height) override;
	void GetPreferredSize(float* width, float* height) override;
	void ResizeToPreferred() override;
	// Clamps to the range; no thumb moves.
	void SetValue(int32 value) override;
	void SetEnabled(bool enabled) override;
	status_t Invoke(HostMessage* message = nullptr) override;

protected:
	float _MinPosition() const { return BarFrame().left + 1; }
	float _MaxPosition() const { return BarFrame().right - 1; }
	// A single location of the whole slider; this class has none.
	HostPoint _Location() const { return HostPoint(0, 0); }
	void _SetLocation(HostPoint) {}
	HostPoint _Location(int32 index) const;
	void _SetLocation(HostPoint point, int32 index);
	HostPoint _InitialLocation(int32 index) const;
	void _SetInitialLocation(HostPoint point, int32 index);
	int32 _Value(int32 index) const;
	void _SetValue(int32 value, int32 index);

	// Invokes the message when there is one.
	void _InvokeMessage(HostMessage* message);

private:
	void _MakeOffscreen();
	void _DropOffscreen();
	float _ClampToBar(float x) const;

	int32 fSnoozeAmount { 20000 };
	HostColor fBarColor { 153, 153, 153, 255 };
	HostColor fFillColor {};
	bool fUseFillColor { false };
	int32 fMinValue;
	int32 fMaxValue;
	int32 fKeyIncrement { 1 };
	std::unique_ptr<HostBitmap> fOffscreenBitmap;
	HostView* fOffscreenView { nullptr };  // a child of the bitmap, which owns it
	std::vector<std::unique_ptr<TThumb>> fThumbs;
	int32 fTrackingThumb { -1 };
	float fDragOffset { 0 };
};
