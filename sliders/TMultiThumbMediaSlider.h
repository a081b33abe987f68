// The player window's song position slider: a TMultiThumbSlider with three time thumbs, 0 the
// playing position (a centre marker), 1 the in-point (a start tab), 2 the out-point (an end
// tab). Each thumb carries a time (microseconds) besides its value. The bar shows the in-to-out
// range in green with a groove of marks and the rest in grey, between two rounded ends; small
// read-out boxes show a time as hh:mm:ss:cc in a 5-pixel digit font, over the position and
// beside a dragged thumb. A disabled slider shows an invitation to drop songs instead of a bar,
// and no thumbs. With collision detection on, moving one thumb pushes the others so that
// in-point <= position <= out-point holds; a pushed thumb reports its new value with a copy of
// its modification message that carries the bool field "pushed" (true), so whoever listens
// always knows where every thumb stands and can tell a push from the user's own drag.
//
// Threads: the window's thread with the window locked; the engine's callbacks reach it only
// through the window after locking it. SetEnabledPortion locks the window itself.
#pragma once

#include <memory>

#include "host/interface/HostBitmap.h"
#include "sliders/TMultiThumbSlider.h"
#include "sliders/TimeThumb.h"

typedef int32 label_placement;

enum : label_placement {
	kLabelNone = 0,
	kLabelAbove = 1,
	kLabelInside = 2,
	kLabelInsideTrackingOnly = 3,
	kLabelBelow = 4,
};

class TMultiThumbMediaSlider : public TMultiThumbSlider {
public:
	// The owner (the window, or a view) is stored, not used.
	TMultiThumbMediaSlider(HostHandler* owner, HostRect frame, const char* name, const char* label,
		int32 minValue, int32 maxValue, uint32 resizingMode, uint32 flags);
	~TMultiThumbMediaSlider() override;

	// The three thumbs, with their values and nine messages (owned from now on, each may be
	// null): per thumb 0, 1, 2 its mouse-down message, message and modification message.
	void AddThumbs(int32 position, int32 inPoint, int32 outPoint,
		HostMessage* positionMouseDown, HostMessage* positionMessage, HostMessage* positionModification,
		HostMessage* inMouseDown, HostMessage* inMessage, HostMessage* inModification,
		HostMessage* outMouseDown, HostMessage* outMessage, HostMessage* outModification);

	// The time (microseconds) the thumb's read-out shows. Redraws nothing by itself: the
	// window sets the value alongside, which invalidates the read-out.
	void UpdateTime(int64 time, int32 index);
	// Thumb 0's time; its read-out is redrawn while the user drags it.
	void UpdateMainTime(int64 time);
	// The thumb to the position (0...1) unless the user is dragging it.
	void UpdatePosition(float position, int32 index);
	int64 TimeFor(int32 index) const;

	// The part of the bar, from its left end, that counts as available (0...1).
	void SetEnabledPortion(float portion);
	float EnabledPortion() const { return fEnabledPortion; }
	bool ThumbCollisionDetection() const { return fThumbCollisionDetection; }
	void SetThumbCollisionDetection(bool detection) { fThumbCollisionDetection = detection; }
	label_placement LabelPlacement() const { return fLabelPlacement; }
	// Resizes the slider to its preferred size when the placement changes.
	void SetLabelPlacement(label_placement placement);
	float LabelHeight() const;

	// Geometry: the in-to-out part of `r`, the parts left of the in-point and right of the
	// out-point, and the read-out box of a thumb at a location.
	HostRect FillRect(HostRect r) const;
	HostRect LeftUsedRect(HostRect r) const;
	HostRect RightUsedRect(HostRect r) const;
	HostRect TrackingLabelRect(int32 index, HostRect bar, HostPoint location) const;

	void DrawLabel(HostView* view, HostRect bar);
	void DrawLabelBox(HostView* view, HostRect box, HostColor fill, HostColor light, HostColor shadow);
	// `background` is not used: the digits are drawn over whatever the box holds.
	void DrawText(HostView* view, HostRect box, bool light, int64 time, HostColor background);
	// One glyph of the strip (0...9, anything else the separator) at `where`; its advance.
	float DrawDigit(HostView* view, const HostBitmap* strip, int32 digit, HostPoint where);

	void AttachedToWindow() override;
	void MouseUp(HostPoint where) override;
	void GetPreferredSize(float* width, float* height) override;
	void ResizeToPreferred() override;
	void SetValueFor(int32 value, int32 index, bool notify, bool onlyIfChanged) override;
	void DrawBar(HostView* view, HostRect bar) override;
	void DrawHashMarks(HostView* view, HostRect bar, HostRect update) override;
	void DrawThumb(HostView* view, HostRect bar, HostRect update) override;
	HostRect BarFrame() const override;

private:
	// Moves a thumb pushed by another and, when notifying, reports it.
	void _Push(int32 value, int32 index, bool notify);
	// x of the end of the available part of the bar.
	float _EnabledEnd(HostRect bar) const;
	void _InvalidateLabel(int32 index, HostPoint location, float extraBottom);

	HostHandler* fOwner;
	std::unique_ptr<HostBitmap> fDigitStrip;
	std::unique_ptr<HostBitmap> fLightDigitStrip;
	std::unique_ptr<HostBitmap> fLeftBarCap;
	std::unique_ptr<HostBitmap> fRightBarCap;
	std::unique_ptr<HostBitmap> fDropImage;
	label_placement fLabelPlacement { kLabelNone };
	bool fThumbCollisionDetection { true };
	float fEnabledPortion { 1.0f };
};
