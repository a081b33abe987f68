// A horizontal slider control carrying several thumbs on one bar, each with its own integer
// value, its own x position and its own three messages (mouse-down, release, drag). It maps
// values to x positions and back and tracks the mouse on one thumb at a time. The host control's
// own value always holds the value most recently set on any thumb.
//
// Threads: every operation runs on the window's thread with the window locked (host hooks and
// the window's own calls); the class has no lock of its own.
#pragma once

#include <memory>
#include <vector>

#include "host/interface/HostControl.h"
#include "sliders/TThumb.h"

class TMultiThumbSlider : public HostControl {
public:
	TMultiThumbSlider(HostRect frame, const char* name, const char* label, int32 minValue,
		int32 maxValue, uint32 resizingMode, uint32 flags);
	~TMultiThumbSlider() override;

	// Takes the thumb (owned from now on) and places it with the value; −1 for a null thumb.
	status_t AddThumb(TThumb* thumb, int32 value);
	// A plain thumb with the three messages (each owned from now on, each may be null).
	status_t AddThumb(int32 value, HostMessage* mouseDownMessage, HostMessage* message,
		HostMessage* modificationMessage);
	// Takes the thumb out of the list; the caller owns it. Null for an index out of range.
	TThumb* RemoveThumb(int32 index);
	TThumb* ThumbAt(int32 index) const;
	int32 ThumbCount() const { return static_cast<int32>(fThumbs.size()); }
	int32 PointInThumb(HostPoint point) const;
	bool TrackingThumb(int32 index) const { return index == fTrackingThumb; }
	int32 TrackingThumbIndex() const { return fTrackingThumb; }

	void SetMouseDownMessageFor(HostMessage* message, int32 index);
	void SetMessageFor(HostMessage* message, int32 index);
	void SetModificationMessageFor(HostMessage* message, int32 index);
	HostMessage* MouseDownMessageFor(int32 index) const;
	HostMessage* MessageFor(int32 index) const;
	HostMessage* ModificationMessageFor(int32 index) const;

	// Moves thumb `index` to `value` (kept unclamped; only the location is clamped to the bar)
	// and invalidates its old and new frames. `notify` is for subclasses that move other thumbs.
	virtual void SetValueFor(int32 value, int32 index, bool notify, bool onlyIfChanged);
	virtual int32 ValueFor(int32 index) const;
	virtual int32 ValueForPoint(HostPoint point) const;
	virtual HostPoint PointForValue(int32 value) const;
	virtual HostRect BarFrame() const;

	void SetValue(int32 value) override;
	int32 MinValue() const { return fMinValue; }
	int32 MaxValue() const { return fMaxValue; }

	void Draw(HostRect update) override;
	void MouseDown(HostPoint where) override;
	void MouseMoved(HostPoint where, uint32 transit, const HostMessage* dragMessage) override;
	void MouseUp(HostPoint where) override;
	void FrameResized(float width, float height) override;
	void GetPreferredSize(float* width, float* height) override;
	void ResizeToPreferred() override;

protected:
	float _MinPosition() const { return BarFrame().left + 1; }
	float _MaxPosition() const { return BarFrame().right - 1; }
	HostPoint _Location(int32 index) const;
	void _SetLocation(HostPoint point, int32 index);

	// The plain picture: the bar, then the thumbs in list order; a disabled slider dims the
	// bar and shows no thumbs.
	virtual void DrawBar(HostRect bar);
	virtual void DrawThumbs(HostRect bar, HostRect update);

	void _InvokeMessage(HostMessage* message);

private:
	int32 fMinValue;
	int32 fMaxValue;
	std::vector<std::unique_ptr<TThumb>> fThumbs;
	int32 fTrackingThumb { -1 };
	float fDragOffset { 0 };
};
