#include "lyrics/LyricView.h"

#include <cstring>

#include "host/interface/HostFont.h"
#include "host/interface/HostInterfaceDefs.h"
#include "host/interface/HostRegion.h"

namespace {

constexpr HostColor kInsertedTextColor { 0, 0, 0, 0 };

HostRect TextRectFor(HostRect frame)
{
	return HostRect(0, 0, frame.Width(), frame.Height());
}

}  // namespace

LyricView::LyricView(HostRect frame)
	:
	HostTextView(frame, "lv:playlist", TextRectFor(frame), HOST_FOLLOW_ALL_SIDES,
		HOST_WILL_DRAW | HOST_PULSE_NEEDED)
{
	HostFont font(*host_plain_font);
	font.SetSize(kFontSize);
	font.SetEncoding(HOST_ISO_8859_1);
	SetFontAndColor(&font, HOST_FONT_ALL, nullptr);
	SetAlignment(HOST_ALIGN_CENTER);
	SetStylable(true);
	SetWordWrap(false);
	MakeEditable(false);
	MakeSelectable(false);
	Reset();
}

LyricView::~LyricView() = default;

void
LyricView::Reset()
{
	SetText("");
	SetFontAndColor(nullptr, 0, &kInsertedTextColor);
	fShownStart.store(-1, std::memory_order_relaxed);
	fShownEnd.store(-1, std::memory_order_relaxed);
	fHighlightStart.store(0, std::memory_order_relaxed);
	fHighlightEnd.store(0, std::memory_order_relaxed);
	fSearchOffset.store(0, std::memory_order_relaxed);
}

void
LyricView::Karaoke(const char* fragment)
{
	if (fragment == nullptr || !_LockWindow())
		return;

	if (fragment[0] == '@') {
		fSearchOffset.store(0, std::memory_order_relaxed);
		_UnlockWindow();
		return;
	}
	if (fragment[0] == '/' || fragment[0] == '\\')
		fragment++;

	const char* text = Text();
	int32 length = TextLength();
	int32 from = fSearchOffset.load(std::memory_order_relaxed);
	size_t fragmentLength = std::strlen(fragment);
	if (text != nullptr && from >= 0 && from <= length) {
		const void* found = fragmentLength == 0
			? text + from
			: memmem(text + from, static_cast<size_t>(length - from), fragment, fragmentLength);
		if (found != nullptr) {
			int32 start = static_cast<int32>(static_cast<const char*>(found) - text);
			int32 end = start + static_cast<int32>(fragmentLength);
			fHighlightStart.store(start, std::memory_order_relaxed);
			fHighlightEnd.store(end, std::memory_order_relaxed);
			fSearchOffset.store(end, std::memory_order_relaxed);
		}
	}
	_UnlockWindow();
}

void
LyricView::Update()
{
	// Both ends count: the first fragment often starts where the empty mark of the song's start
	// stood (offset 0), and only its end tells them apart.
	if (fHighlightStart.load(std::memory_order_relaxed) == fShownStart.load(std::memory_order_relaxed)
		&& fHighlightEnd.load(std::memory_order_relaxed) == fShownEnd.load(std::memory_order_relaxed))
		return;
	if (!_LockWindow())
		return;

	// The old mark's area is repainted without it; a fragment never spans two lines, so its
	// first rectangle is all of it.
	HostRegion oldArea;
	GetTextRegion(fShownStart.load(std::memory_order_relaxed),
		fShownEnd.load(std::memory_order_relaxed), &oldArea);
	if (oldArea.CountRects() > 0)
		Invalidate(oldArea.RectAt(0));

	int32 start = fHighlightStart.load(std::memory_order_relaxed);
	int32 end = fHighlightEnd.load(std::memory_order_relaxed);
	Highlight(start, end);

	// Keep the line after the one being sung in view.
	ScrollToOffset(OffsetAt(LineAt(start) + 1));

	fShownStart.store(start, std::memory_order_relaxed);
	fShownEnd.store(end, std::memory_order_relaxed);
	if (fUpdateListener)
		fUpdateListener(start, end);
	_UnlockWindow();
}

void
LyricView::SetUpdateListener(UpdateListener listener)
{
	if (!_LockWindow()) {
		fUpdateListener = std::move(listener);
		return;
	}
	fUpdateListener = std::move(listener);
	_UnlockWindow();
}

void
LyricView::Draw(HostRect update)
{
	HostTextView::Draw(update);
	// A redraw never loses the mark: it is laid again over the freshly drawn text.
	Highlight(fHighlightStart.load(std::memory_order_relaxed),
		fHighlightEnd.load(std::memory_order_relaxed));
}

void
LyricView::FrameResized(float width, float height)
{
	HostRect textRect = TextRect();
	HostRect bounds = Bounds();
	bounds.OffsetTo(textRect.LeftTop());
	SetTextRect(bounds);
	HostTextView::FrameResized(width, height);
}

bool
LyricView::_LockWindow()
{
	return LockLooper();
}

void
LyricView::_UnlockWindow()
{
	UnlockLooper();
}
