// One draggable marker of a TMultiThumbSlider: its value, its location on the bar (x of the
// value, y always 0), where the last mouse operation on it began, and its three messages, which
// it owns. The slider decides values and locations and sends the messages; the thumb knows its
// shape: the rectangle it covers, whether a point grabs it, and how it draws itself.
//
// Threads: the slider's window thread, with the window locked.
#pragma once

#include <memory>

#include "host/app/HostMessage.h"
#include "host/support/HostPoint.h"
#include "host/support/HostRect.h"

class HostView;
class TMultiThumbSlider;

class TThumb {
public:
	// The messages are owned from here on; each may be null.
	TThumb(TMultiThumbSlider* slider, HostMessage* mouseDownMessage, HostMessage* message,
		HostMessage* modificationMessage);
	virtual ~TThumb();

	TThumb(const TThumb&) = delete;
	TThumb& operator=(const TThumb&) = delete;

	// A small raised triangle centred on the location, straddling the bar's bottom edge.
	virtual void Draw(HostView* view, HostRect bar);
	virtual int32 Value() const { return fValue; }
	virtual void SetValue(int32 value) { fValue = value; }
	virtual HostPoint Location() const { return fLocation; }
	virtual HostRect Frame() const;
	virtual bool HitTest(HostPoint point) const;

	void SetLocation(HostPoint location);
	HostPoint InitialLocation() const { return fInitialLocation; }
	void SetInitialLocation(HostPoint location);

	// Each setter deletes the message held in that role unless it is the same pointer.
	void SetMouseDownMessage(HostMessage* message);
	void SetMessage(HostMessage* message);
	void SetModificationMessage(HostMessage* message);
	HostMessage* MouseDownMessage() const { return fMouseDownMessage.get(); }
	HostMessage* Message() const { return fMessage.get(); }
	HostMessage* ModificationMessage() const { return fModificationMessage.get(); }

	TMultiThumbSlider* Slider() const { return fSlider; }

private:
	TMultiThumbSlider* fSlider;
	int32 fValue { 0 };
	HostPoint fInitialLocation { 0, 0 };
	HostPoint fLocation { 0, 0 };
	std::unique_ptr<HostMessage> fMouseDownMessage;
	std::unique_ptr<HostMessage> fMessage;
	std::unique_ptr<HostMessage> fModificationMessage;
};
