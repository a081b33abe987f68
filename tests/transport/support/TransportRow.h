// The player's transport row in a headless window of its own: the four buttons as the player
// window builds them (names, images, messages, keys, periods), on a panel of a known colour,
// sharing one fake clock. The window records every message it receives, with the clock's time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/interface/HostWindow.h"
#include "support/FakeTiming.h"
#include "transport/PlayPauseButton.h"
#include "transport/TransportButton.h"

struct ReceivedMessage {
	uint32 what;
	bigtime_t when;     // the fake clock's time when the window handled it
	uint32 playState;   // the play button's state then
};

class TransportRowWindow : public HostWindow {
public:
	TransportRowWindow(std::shared_ptr<FakeTiming> timing);
	void MessageReceived(HostMessage* message) override;

	// Copies under the window's lock.
	std::vector<ReceivedMessage> Received();
	std::vector<uint32> ReceivedCodes();
	void ClearReceived();

	static constexpr HostColor kPanelColor { 40, 120, 200, 255 };

	std::shared_ptr<FakeTiming> fTiming;
	HostView* fPanel { nullptr };
	TransportButton* fBack { nullptr };
	TransportButton* fStop { nullptr };
	PlayPauseButton* fPlay { nullptr };
	TransportButton* fForward { nullptr };

private:
	std::vector<ReceivedMessage> fReceived;
};

// Input as the back ends post it.
HostMessage MouseAt(uint32 what, HostPoint where, uint32 buttons);
HostMessage KeyOf(uint32 what, int32 rawChar, uint32 modifiers = 0, bool repeat = false);
// The centre of a button in window coordinates.
HostPoint CentreOf(HostView* view);
// "frwd" for 'frwd', for readable failures.
std::string Code(uint32 what);
