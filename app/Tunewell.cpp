#include "app/Tunewell.h"

#include <cstring>

#include "app/TunewellWindow.h"
#include "host/interface/HostAlert.h"
#include "host/interface/HostFont.h"
#include "host/interface/HostTextView.h"
#include "host/support/HostEntryRef.h"
#include "host/support/HostTypeCodes.h"

#ifndef TUNEWELL_VERSION
#define TUNEWELL_VERSION "0"
#endif

Tunewell::Tunewell()
	:
	HostApplication(kSignature)
{
}

Tunewell::~Tunewell() = default;

void
Tunewell::MessageReceived(HostMessage* message)
{
	HostApplication::MessageReceived(message);
}

bool
Tunewell::QuitRequested()
{
	return true;
}

void
Tunewell::ReadyToRun()
{
	// Documents that came before the loop was ready have made the window already.
	if (fWindow == nullptr)
		_MakeWindow();
}

void
Tunewell::_MakeWindow()
{
	fWindow = new TunewellWindow();
	fWindowMessenger = HostMessenger(fWindow);
	fWindow->Show();
}

void
Tunewell::RefsReceived(HostMessage* message)
{
	type_code type = 0;
	if (message->GetInfo("refs", &type) != HOST_OK || type != HOST_REF_TYPE)
		return;
	HostEntryRef ref;
	if (message->FindRef("refs", 0, &ref) != HOST_OK)
		return;
	if (fWindow == nullptr)
		_MakeWindow();

	// A window that has closed (the application is quitting behind it) is gone: its lock,
	// taken through the messenger, fails instead of reaching freed memory. Loadsong and
	// StartPlaying take the same lock again, which is recursive.
	if (!fWindowMessenger.LockTarget())
		return;
	if (fWindow->Loadsong(ref) != 0) {
		// The previous document and its file manager's window stay for stepping.
		fWindow->Unlock();
		return;
	}
	fWindow->SetDocumentRef(ref);
	HostMessenger shelver;
	if (message->FindMessenger("ShelverViewToken", &shelver) == HOST_OK)
		fWindow->SetShelverMessenger(shelver);
	fWindow->StartPlaying();
	fWindow->Unlock();

	HostApplication::RefsReceived(message);
}

// The alert runs here on the application's thread until "OK"; the window's loop goes on, and
// so does the song.
void
Tunewell::AboutRequested()
{
	std::string bank;
	if (fWindow != nullptr && fWindowMessenger.LockTarget()) {
		bank = fWindow->BankName();
		fWindow->Unlock();
	}
	const std::string text = AboutText(bank.c_str());
	auto* alert = new HostAlert("About Tunewell", text.c_str(), "OK");
	if (HostTextView* view = alert->TextView()) {
		view->SetStylable(true);
		view->Select(0, static_cast<int32>(std::strlen(kName)));
		view->SetFontAndColor(host_bold_font, HOST_FONT_ALL);
	}
	alert->Go();
}

std::string
Tunewell::AboutText(const char* bankName)
{
	std::string text = std::string(kName) + "\n";
	text += "A player for MIDI songs and karaoke files that shows their lyrics as they are "
		"sung.\n";
	text += "Version " TUNEWELL_VERSION "\n\n";
	text += "Sound bank: ";
	text += (bankName != nullptr && *bankName != '\0') ? bankName : "none";
	text += "\n\n";
	text += "It plays through these sound banks from Debian:\n"
		"TimGM6mb, © 2004 Tim Brechbill, GNU GPL version 2.\n"
		"FluidR3 Mono GM, © 2014-2017 Michael Cowgill, MIT licence.\n"
		"FluidR3 GM, © 2000-2002, 2008 Frank Wen, MIT licence.";
	return text;
}
