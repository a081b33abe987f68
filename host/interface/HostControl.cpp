/*
 * Holds a control's value, enabled state and label, and sends its message. Each setter redraws
 * only when the value changes. Invoke stamps a copy of the message, and Messenger chooses where it
 * goes: the explicit target, or else the window.
 */
#include "host/interface/HostControl.h"

#include "host/kernel/HostKernel.h"
#include "host/interface/HostWindow.h"

HostControl::HostControl(HostRect frame, const char* name, const char* label, HostMessage* message,
	uint32 resizingMode, uint32 flags)
	:
	HostView(frame, name, resizingMode, flags),
	HostInvoker(message, nullptr),
	fLabel(label != nullptr ? label : "")
{
}

HostControl::~HostControl() = default;

void HostControl::SetValue(int32 value)
{
	if (value == fValue)
		return;
	fValue = value;
	Invalidate();
}

void HostControl::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	Invalidate();
}

void HostControl::SetLabel(const char* label)
{
	std::string next = label != nullptr ? label : "";
	if (next == fLabel)
		return;
	fLabel = next;
	Invalidate();
}

HostMessenger HostControl::Messenger() const
{
	// An explicit target wins; a control without a window falls back to the invoker's messenger.
	if (HasTarget() || Window() == nullptr)
		return HostInvoker::Messenger();
	return HostMessenger(Window());
}

status_t HostControl::Invoke(HostMessage* message)
{
	HostMessage* source = message != nullptr ? message : Message();
	if (source == nullptr)
		return HOST_BAD_VALUE;
	HostMessage copy(*source);
	// The old value is removed first so that the copy carries exactly one "host:value", replacing
	// any in the message.
	copy.RemoveName("host:value");
	copy.AddInt32("host:value", fValue);
	// "when" and "source" already in the message are kept as they are.
	if (!copy.HasField("when"))
		copy.AddInt64("when", system_time());
	if (!copy.HasField("source"))
		copy.AddPointer("source", static_cast<HostView*>(this));
	return Messenger().SendMessage(&copy, nullptr, 0);
}

void HostControl::AttachedToWindow()
{
	// Controls take their parent's colour, so they sit on it without a frame of their own.
	if (Parent() != nullptr) {
		SetViewColor(Parent()->ViewColor());
		SetLowColor(Parent()->ViewColor());
	}
}

void HostControl::WindowActivated(bool)
{
	// Only the focused control redraws when its window's activation changes.
	if (IsFocus())
		Invalidate();
}

void HostControl::MakeFocus(bool focus)
{
	if (focus == IsFocus())
		return;
	HostView::MakeFocus(focus);
	Invalidate();
}
