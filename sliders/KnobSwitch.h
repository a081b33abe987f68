// A two-position switch drawn as a small knob: value 0 shows it up, any other value down, and a
// half-way picture shows while the user presses or drags it. A click toggles it; a vertical drag
// toggles it unless it ends in the third of the control that matches the knob's position at the
// press (the top third for up, the bottom third for down). It sends its message, if it has one,
// with the new value as "host:value".
//
// Threads: the window's thread, with the window locked.
#pragma once

#include <memory>

#include "host/interface/HostBitmap.h"
#include "host/interface/HostControl.h"

class KnobSwitch : public HostControl {
public:
	enum State {
		kUp = 0,
		kMiddle = 1,
		kDown = 2,
	};

	KnobSwitch(HostRect frame, const char* name, uint32 resizingMode, uint32 flags);
	~KnobSwitch() override;

	// Shows the knob down for any value but 0.
	void SetValue(int32 value) override;
	State ShownState() const { return fShownState; }

	virtual void DrawInState(State state);
	// Which third of the control the point's y lies in; a point above or below it counts as
	// the top or the bottom third.
	virtual State StateForPosition(HostPoint point);

	void AttachedToWindow() override;
	void Draw(HostRect update) override;
	void MouseDown(HostPoint where) override;
	void MouseUp(HostPoint where) override;
	void MouseMoved(HostPoint where, uint32 transit, const HostMessage* dragMessage) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	// The up picture's size: 15 by 20.
	void GetPreferredSize(float* width, float* height) override;

private:
	void _Show(State state);

	bool fTracking { false };
	bool fDragged { false };
	State fStateAtMouseDown { kUp };
	State fShownState { kUp };
	HostPoint fMouseDownPoint;
	std::unique_ptr<HostBitmap> fUpImage;
	std::unique_ptr<HostBitmap> fMiddleImage;
	std::unique_ptr<HostBitmap> fDownImage;
};
