// A scroll bar: a value in a range that scrolls its target view, with arrows, a trough and a
// proportional thumb. Clicking an arrow steps by the small step, the trough by the big step;
// dragging the thumb follows the pointer; the wheel over the target steps three small steps.
#pragma once

#include "host/interface/HostView.h"

class HostScrollBar : public HostView {
public:
	HostScrollBar(HostRect frame, const char* name, HostView* target, float min, float max,
		host_orientation orientation);
	~HostScrollBar() override;

	// Clamped to the range; scrolls the target.
	void SetValue(float value);
	float Value() const { return fValue; }
	void SetRange(float min, float max);
	void GetRange(float* min, float* max) const;
	void SetSteps(float smallStep, float bigStep);
	void GetSteps(float* smallStep, float* bigStep) const;
	// The visible part of the whole, 0 ... 1: the thumb's share of the trough.
	void SetProportion(float proportion);
	float Proportion() const { return fProportion; }
	void SetTarget(HostView* target);
	HostView* Target() const { return fTarget; }
	host_orientation Orientation() const { return fOrientation; }

	// Called when the value changes; scrolls the target to it.
	virtual void ValueChanged(float newValue);

	void Draw(HostRect updateRect) override;
	void MouseDown(HostPoint where) override;
	void MouseMoved(HostPoint where, uint32 transit, const HostMessage* dragMessage) override;
	void MouseUp(HostPoint where) override;
	void DetachedFromWindow() override;

	// The thumb's rectangle, for tests and drawing.
	HostRect ThumbFrame() const;

private:
	friend class HostView;

	// The target scrolled itself: follow without scrolling it again.
	void _TargetScrolled(float position);
	void _Wheel(float lines);
	float _Length() const;
	float _Trough() const;

	HostView* fTarget { nullptr };
	host_orientation fOrientation;
	float fMin { 0 };
	float fMax { 0 };
	float fValue { 0 };
	float fSmallStep { 1 };
	float fBigStep { 10 };
	float fProportion { 0 };
	bool fDragging { false };
	float fDragOffset { 0 };
	bool fFollowing { false };
};
