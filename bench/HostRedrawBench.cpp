// Redraw costs of a window of ordinary views the size of the player window (284 x 240):
// a full redraw against the cheapest possible one (filling the frame with one colour), a
// 10 x 10 invalidation against the full redraw (and how much reaches the display), and a
// drag's queue: how many moves and redraws a burst of pointer events leaves pending.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "host/interface/HostBitmap.h"
#include "host/interface/HostBox.h"
#include "host/kernel/HostKernel.h"
#include "host/interface/HostScreen.h"
#include "host/interface/HostScrollView.h"
#include "host/interface/HostTextView.h"
#include "host/interface/HostWindow.h"
#include "bench/BenchSupport.h"

namespace {

using Clock = std::chrono::steady_clock;
using bench::Seconds;

// A button-like view: one 8-bit image, drawn without erasing.
class ImageView : public HostView {
public:
	ImageView(HostRect frame) : HostView(frame, "image", HOST_FOLLOW_LEFT_TOP, HOST_WILL_DRAW)
	{
		fImage = std::make_unique<HostBitmap>(Bounds(), HOST_CMAP8);
		std::vector<uint8> bits(fImage->BitsLength());
		for (size_t i = 0; i < bits.size(); i++)
			bits[i] = i % 7 == 0 ? HOST_TRANSPARENT_8_BIT : static_cast<uint8>(i % 32);
		fImage->SetBits(bits.data(), int32(bits.size()), 0, HOST_CMAP8);
		SetViewColor(HOST_TRANSPARENT_COLOR);
	}
	void Draw(HostRect) override
	{
		SetDrawingMode(HOST_OP_OVER);
		DrawBitmap(fImage.get(), HostPoint(0, 0));
	}

private:
	std::unique_ptr<HostBitmap> fImage;
};

// A slider-like view: bar, line array and a thumb, composed offscreen and copied in one go.
class SliderView : public HostView {
public:
	SliderView(HostRect frame) : HostView(frame, "slider", HOST_FOLLOW_LEFT_RIGHT, HOST_WILL_DRAW)
	{
		SetViewColor(HOST_TRANSPARENT_COLOR);
		fOffscreen = std::make_unique<HostBitmap>(Bounds(), HostScreen().ColorSpace(), true);
		fView = new HostView(Bounds(), "offscreen", HOST_FOLLOW_ALL_SIDES, HOST_WILL_DRAW);
		fOffscreen->AddChild(fView);
	}
	void Draw(HostRect) override
	{
		fOffscreen->Lock();
		HostRect b = fView->Bounds();
		fView->SetHighColor(216, 216, 216);
		fView->FillRect(b);
		fView->SetHighColor(171, 221, 161);
		fView->FillRect(HostRect(7, 8, b.right - 7, 12));
		fView->BeginLineArray(6);
		for (int i = 0; i < 6; i++)
			fView->AddLine(HostPoint(7, 7 + i), HostPoint(b.right - 7, 7 + i), HostColor { uint8(100 + 20 * i), 100, 100, 255 });
		fView->EndLineArray();
		fView->SetHighColor(200, 40, 40);
		fView->FillTriangle(HostPoint(50, 4), HostPoint(56, 14), HostPoint(44, 14));
		fView->Sync();
		DrawBitmap(fOffscreen.get(), HostPoint(0, 0));
		fOffscreen->Unlock();
	}

private:
	std::unique_ptr<HostBitmap> fOffscreen;
	HostView* fView;
};

class LabelView : public HostView {
public:
	LabelView(HostRect frame, const char* text)
		:
		HostView(frame, "label", HOST_FOLLOW_LEFT_RIGHT, HOST_WILL_DRAW),
		fText(text)
	{
		SetViewColor(230, 230, 230);
	}
	void Draw(HostRect) override
	{
		SetHighColor(0, 0, 0);
		DrawString(fText.c_str(), HostPoint(4, 13));
	}

private:
	std::string fText;
};

// The player window's shape: a menu-bar-like strip, a box, a lyric text view in a scroll view,
// and a panel of image buttons, a slider and three labels.
struct PlayerLikeWindow {
	PlayerLikeWindow()
	{
		window = new HostWindow(HostRect(0, 0, 284, 240), "bench", HOST_TITLED_WINDOW_LOOK, HOST_NORMAL_WINDOW_FEEL, 0);
		window->Lock();
		menu = new LabelView(HostRect(0, 0, 284, 18), "File");
		window->AddChild(menu);
		box = new HostBox(HostRect(-1, 19, 285, 241), nullptr, HOST_FOLLOW_ALL_SIDES);
		window->AddChild(box);
		auto* panel = new HostView(HostRect(2, 110, 282, 218), "panel", HOST_FOLLOW_LEFT_RIGHT | HOST_FOLLOW_BOTTOM,
			HOST_WILL_DRAW);
		panel->SetViewColor(host_panel_background_color());
		box->AddChild(panel);
		panel->AddChild(new SliderView(HostRect(4, 10, 276, 26)));
		float x = 4;
		for (float width : { 39.f, 31.f, 47.f, 39.f }) {
			panel->AddChild(new ImageView(HostRect(x, 32, x + width, 53)));
			x += width + 3;
		}
		panel->AddChild(new SliderView(HostRect(195, 36, 280, 50)));
		for (int i = 0; i < 3; i++)
			panel->AddChild(new LabelView(HostRect(4, 60 + 16 * i, 180, 74 + 16 * i), "Reverb: Igor's Acoustic Lab"));
		text = new HostTextView(HostRect(8, 8, 262, 100), "lyrics", HostRect(0, 0, 254, 92), HOST_FOLLOW_ALL_SIDES,
			HOST_WILL_DRAW);
		text->SetStylable(true);
		text->SetWordWrap(false);
		text->SetAlignment(HOST_ALIGN_CENTER);
		HostFont font = *host_plain_font;
		font.SetSize(18);
		text->SetFontAndColor(&font, HOST_FONT_ALL);
		for (int i = 0; i < 30; i++)
			text->Insert(("Twinkle, twinkle, little star " + std::to_string(i) + "\n").c_str());
		box->AddChild(new HostScrollView("scroll", text, HOST_FOLLOW_ALL_SIDES, 0, false, true));
		window->UpdateIfNeeded();
		window->Unlock();
	}
	~PlayerLikeWindow() { window->Quit(); }

	HostWindow* window;
	HostView* menu;
	HostBox* box;
	HostTextView* text;
};

// The cheapest redraw there is: one colour over the whole frame.
double FillFrameSeconds()
{
	std::vector<uint32> frame(285 * 241);
	constexpr int kRounds = 2000;
	auto start = Clock::now();
	for (int i = 0; i < kRounds; i++) {
		std::fill(frame.begin(), frame.end(), 0xffd8d8d8u + uint32(i & 1));
		benchmark::DoNotOptimize(frame.data());
	}
	return Seconds(Clock::now() - start) / kRounds;
}

void BM_FullRedraw(benchmark::State& state)
{
	PlayerLikeWindow player;
	const double fill = FillFrameSeconds();
	Clock::duration spent {};
	int64 rounds = 0;
	player.window->Lock();
	for (auto _ : state) {
		auto start = Clock::now();
		player.menu->Invalidate();
		player.box->Invalidate();
		player.window->UpdateIfNeeded();
		spent += Clock::now() - start;
		rounds++;
	}
	HostRect presented = player.window->LastPresentedArea();
	player.window->Unlock();
	const double redraw = Seconds(spent) / double(rounds);
	state.counters["redraw_us"] = redraw * 1e6;
	state.counters["fill_frame_us"] = fill * 1e6;
	state.counters["ratio_to_fill"] = redraw / fill;
	state.counters["ratio_to_1ms"] = redraw / 1e-3;
	state.counters["presented_px"] = (presented.Width() + 1) * (presented.Height() + 1);
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMicrosecond);

void BM_SmallInvalidate(benchmark::State& state)
{
	PlayerLikeWindow player;
	Clock::duration full {}, small {};
	int64 rounds = 0;
	double presentedPixels = 0;
	player.window->Lock();
	for (auto _ : state) {
		auto start = Clock::now();
		player.menu->Invalidate();
		player.box->Invalidate();
		player.window->UpdateIfNeeded();
		auto middle = Clock::now();
		player.text->Invalidate(HostRect(40, 20, 49, 29));
		player.window->UpdateIfNeeded();
		small += Clock::now() - middle;
		full += middle - start;
		HostRect presented = player.window->LastPresentedArea();
		presentedPixels = (presented.Width() + 1) * (presented.Height() + 1);
		rounds++;
	}
	player.window->Unlock();
	state.counters["small_us"] = Seconds(small) / double(rounds) * 1e6;
	state.counters["ratio_small_to_full"] = Seconds(small) / Seconds(full);
	state.counters["presented_px"] = presentedPixels; // 100 when only the 10 x 10 area went out
}
BENCHMARK(BM_SmallInvalidate)->Unit(benchmark::kMicrosecond);

// The lyric view scrolling by one line, as it does when the sung line moves on: the drawn
// pixels move and only the new line is drawn, against redrawing the whole view.
void BM_ScrollOneLine(benchmark::State& state)
{
	PlayerLikeWindow player;
	Clock::duration scrolling {}, redrawing {};
	int64 rounds = 0;
	player.window->Lock();
	const float line = player.text->LineHeight(0);
	for (auto _ : state) {
		auto start = Clock::now();
		player.text->ScrollBy(0, rounds % 2 == 0 ? line : -line);
		player.window->UpdateIfNeeded();
		auto middle = Clock::now();
		player.text->Invalidate();
		player.window->UpdateIfNeeded();
		redrawing += Clock::now() - middle;
		scrolling += middle - start;
		rounds++;
	}
	player.window->Unlock();
	state.counters["scroll_us"] = Seconds(scrolling) / double(rounds) * 1e6;
	state.counters["view_redraw_us"] = Seconds(redrawing) / double(rounds) * 1e6;
	state.counters["ratio_scroll_to_redraw"] = Seconds(scrolling) / Seconds(redrawing);
}
BENCHMARK(BM_ScrollOneLine)->Unit(benchmark::kMicrosecond);

// A drag while the window's thread is busy: every move is posted, and the window ends up with
// at most one move and one redraw pending, whatever the burst.
void BM_DragWhileBusy(benchmark::State& state)
{
	PlayerLikeWindow player;
	player.window->Show();
	HostMessage down(HOST_MOUSE_DOWN);
	down.AddPoint("where", HostPoint(100, 60));
	down.AddInt32("buttons", 1);
	player.window->PostAndWait(down);
	int32 maxQueued = 0, maxRedraws = 0;
	int64 moves = 0;
	for (auto _ : state) {
		player.window->Lock();
		int32 before = player.window->CountQueuedMessages();
		for (int i = 0; i < 100; i++) {
			HostMessage move(HOST_MOUSE_MOVED);
			move.AddPoint("where", HostPoint(float(100 + i), 60));
			move.AddInt32("buttons", 1);
			player.window->PostInput(move);
			moves++;
		}
		maxQueued = std::max(maxQueued, player.window->CountQueuedMessages() - before);
		// Each move of a drag usually invalidates what it moved.
		for (int i = 0; i < 100; i++)
			player.text->Invalidate(HostRect(float(i), 0, float(i) + 9, 9));
		maxRedraws = std::max(maxRedraws, player.window->PendingRedraws());
		player.window->Unlock();
		HostMessage nothing('nop_');
		player.window->PostAndWait(nothing);
	}
	HostMessage up(HOST_MOUSE_UP);
	up.AddPoint("where", HostPoint(100, 60));
	player.window->PostAndWait(up);
	state.counters["max_pending_moves"] = maxQueued;
	state.counters["max_pending_redraws"] = maxRedraws;
	state.counters["moves"] = double(moves);
}
BENCHMARK(BM_DragWhileBusy)->Unit(benchmark::kMicrosecond);

} // namespace
