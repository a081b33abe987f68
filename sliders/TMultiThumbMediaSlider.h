// The player window's song position slider: a TMultiThumbSlider with three time thumbs, 0 the
// playing position, 1 the in-point, 2 the out-point. Each thumb carries a time (microseconds)
// besides its value. With collision detection on, moving one thumb pushes the others so that
// in-point <= position <= out-point holds. A disabled slider shows no thumbs and ignores presses.
//
// Threads: the window's thread with the window locked; the engine's callbacks reach it only
// through the window after locking it.
#pragma once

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
	int64 TimeFor(int32 index) const;

	label_placement LabelPlacement() const { return fLabelPlacement; }
	void SetLabelPlacement(label_placement placement);
	bool ThumbCollisionDetection() const { return fThumbCollisionDetection; }
	void SetThumbCollisionDetection(bool detection) { fThumbCollisionDetection = detection; }

	void SetValueFor(int32 value, int32 index, bool notify, bool onlyIfChanged) override;
	HostRect BarFrame() const override;
	void AttachedToWindow() override;
	void MouseUp(HostPoint where) override;
	void GetPreferredSize(float* width, float* height) override;

	float LabelHeight() const;

protected:
	void DrawBar(HostRect bar) override;
	void DrawThumbs(HostRect bar, HostRect update) override;

private:
	void _Push(int32 value, int32 index, bool notify, HostMessage* message);

	HostHandler* fOwner;
	label_placement fLabelPlacement { kLabelNone };
	bool fThumbCollisionDetection { true };
};
