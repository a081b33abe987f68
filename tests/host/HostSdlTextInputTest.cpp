// Keys typed on the desktop carry the text the user's keyboard layout gives, through SDL's
// text input. Skipped when there is no display to open (the suite runs it under Xvfb).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "host/app/HostMessageFilter.h"
#include "host/display/HostSdlDisplay.h"
#include "support/UiTestSupport.h"

namespace {

// Keeps a copy of every key message the window gets.
class KeyRecorder : public HostMessageFilter {
public:
	KeyRecorder() : HostMessageFilter(HOST_ANY_DELIVERY, HOST_ANY_SOURCE) {}
	filter_result Filter(HostMessage* message, HostHandler**) override
	{
		if (message->what == HOST_KEY_DOWN || message->what == HOST_KEY_UP)
			keys.push_back(*message);
		return HOST_DISPATCH_MESSAGE;
	}
	std::vector<HostMessage> keys;
};

void PushKey(uint32 type, Uint32 window, SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod)
{
	SDL_Event event {};
	event.type = type;
	event.key.windowID = window;
	event.key.keysym.sym = sym;
	event.key.keysym.scancode = scancode;
	event.key.keysym.mod = mod;
	SDL_PushEvent(&event);
}

void PushText(Uint32 window, const char* text)
{
	SDL_Event event {};
	event.type = SDL_TEXTINPUT;
	event.text.windowID = window;
	std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
	SDL_PushEvent(&event);
}

std::string Describe(const HostMessage& key)
{
	const char* bytes = "";
	key.FindString("bytes", &bytes);
	return std::string(key.what == HOST_KEY_DOWN ? "down " : "up ")
		+ std::to_string(key.GetInt32("raw_char", -1)) + " " + bytes;
}

} // namespace

TEST(HostSdlTextInput, TypedKeysCarryTheLayoutsTextAndControlKeysStayKeys)
{
	if (getenv("DISPLAY") == nullptr)
		GTEST_SKIP() << "no X display";
	HostSdlDisplay* display = HostSdlDisplay::InstallIfAvailable();
	if (display == nullptr)
		GTEST_SKIP() << "SDL cannot open the display";
	auto* window = new HostWindow(HostRect(10, 10, 109, 109), "keys", HOST_TITLED_WINDOW_LOOK,
		HOST_NORMAL_WINDOW_FEEL, 0);
	auto* recorder = new KeyRecorder;
	window->AddCommonFilter(recorder);
	window->Show();
	SDL_Window* native = nullptr;
	for (int i = 0; i < 100 && native == nullptr; i++) {
		display->Pump(20);
		native = display->NativeWindow(window);
	}
	ASSERT_NE(native, nullptr);
	const Uint32 id = SDL_GetWindowID(native);
	SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);

	// A French é key, a German AltGr+Q (@) pressed and released, Ctrl+O, an arrow, an input
	// method's text on its own, and a typing key whose text never comes.
	PushKey(SDL_KEYDOWN, id, 0xE9, SDL_SCANCODE_2, KMOD_NONE);
	PushText(id, "\xC3\xA9");
	PushKey(SDL_KEYDOWN, id, SDLK_q, SDL_SCANCODE_Q, KMOD_RALT);
	PushText(id, "@");
	PushKey(SDL_KEYUP, id, SDLK_q, SDL_SCANCODE_Q, KMOD_RALT);
	PushKey(SDL_KEYDOWN, id, SDLK_o, SDL_SCANCODE_O, KMOD_LCTRL);
	PushKey(SDL_KEYDOWN, id, SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE);
	PushText(id, "\xE6\x97\xA5");
	PushKey(SDL_KEYDOWN, id, SDLK_z, SDL_SCANCODE_Z, KMOD_LSHIFT);
	for (int i = 0; i < 5; i++)
		display->Pump(10);
	ui_test::Settle(window);

	ASSERT_TRUE(window->Lock());
	std::vector<std::string> got;
	for (const HostMessage& key : recorder->keys)
		got.push_back(Describe(key));
	window->Unlock();
	const std::vector<std::string> expected = {
		"down 233 \xC3\xA9",
		"down 113 @",
		"up 113 @",
		"down 111 o",
		"down 28 \x1C",
		"down 230 \xE6\x97\xA5",
		"down 122 Z",
	};
	EXPECT_EQ(got, expected);
	window->Quit();
	for (int i = 0; i < 3; i++)
		display->Pump(10);
}
