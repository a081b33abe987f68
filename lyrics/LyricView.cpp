/*
 * Holds the song's lyric text and marks the fragment being sung. Karaoke searches each fragment
 * with _Find, starting from the end of the previous match, and stores the result in the three mark
 * offsets. Update then repaints the area of the range last shown, marks the new range and records
 * it as shown. Draw lays the mark again after every redraw. Cues replay the same search ahead of
 * time, so ShowCue can jump straight to the state after any number of fragments. Every drawn range
 * is first widened to whole characters of the song's encoding.
 */
#include "lyrics/LyricView.h"

#include <algorithm>
#include <cstring>

#include "host/interface/HostFont.h"
#include "host/interface/HostInterfaceDefs.h"
#include "host/interface/HostRegion.h"
#include "host/interface/HostTextEncoding.h"

namespace {

// Colour that Reset gives to text inserted after it.
constexpr HostColor kInsertedTextColor { 0, 0, 0, 0 };

// The text rectangle sits at the view's own origin, with the frame's size.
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
	// Starts in ISO 8859-1 to match fEncoding's default, so SetEncoding is needed only for other
	// encodings.
	HostFont font(*host_plain_font);
	font.SetSize(kFontSize);
	font.SetEncoding(HOST_ISO_8859_1);
	SetFontAndColor(&font, HOST_FONT_ALL, nullptr);
	SetAlignment(HOST_ALIGN_CENTER);
	SetStylable(true);
	// Word wrap is off, so each line the collector inserts stays one line on screen.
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
	// Shown is set to −1 while highlight is 0, so the next Update always gets past its early
	// return and scrolls to the top.
	fShownStart.store(-1, std::memory_order_relaxed);
	fShownEnd.store(-1, std::memory_order_relaxed);
	fHighlightStart.store(0, std::memory_order_relaxed);
	fHighlightEnd.store(0, std::memory_order_relaxed);
	fSearchOffset.store(0, std::memory_order_relaxed);
	// The cue marks go as well, so a stale replay never outlives the text it was computed on.
	fCues.clear();
	fCueMarks.clear();
}

void
LyricView::Karaoke(const char* fragment)
{
	// With no window to lock, the fragment is dropped and the mark stays where it was.
	if (fragment == nullptr || !_LockWindow())
		return;

	if (fragment[0] == '@') {
		fSearchOffset.store(0, std::memory_order_relaxed);
		_UnlockWindow();
		return;
	}
	// _Find leaves the mark untouched when it finds nothing, so a fragment that is not in the text
	// keeps the current highlight and search position.
	Mark mark { fSearchOffset.load(std::memory_order_relaxed), fHighlightStart.load(std::memory_order_relaxed),
		fHighlightEnd.load(std::memory_order_relaxed) };
	_Find(fragment, std::strlen(fragment), &mark);
	fHighlightStart.store(mark.start, std::memory_order_relaxed);
	fHighlightEnd.store(mark.end, std::memory_order_relaxed);
	fSearchOffset.store(mark.searchOffset, std::memory_order_relaxed);
	_UnlockWindow();
}

void
LyricView::_Find(const char* fragment, size_t fragmentLength, Mark* mark) const
{
	// The line or paragraph marker is not part of the text, so only what follows it is searched.
	if (fragmentLength > 0 && (fragment[0] == '/' || fragment[0] == '\\')) {
		fragment++;
		fragmentLength--;
	}
	const char* text = Text();
	int32 length = TextLength();
	int32 from = mark->searchOffset;
	if (text == nullptr || from < 0 || from > length)
		return;
	// An empty fragment (just "/") marks an empty range at the search offset: with offset 12 the
	// mark becomes {12, 12, 12}.
	const void* found = fragmentLength == 0
		? text + from
		: memmem(text + from, static_cast<size_t>(length - from), fragment, fragmentLength);
	if (found == nullptr)
		return;
	int32 start = static_cast<int32>(static_cast<const char*>(found) - text);
	// Example: in the text "la la", starting from offset 0, "la" gives {2, 0, 2}. A second "la" is
	// then searched from 2 and gives {5, 3, 5}.
	int32 end = start + static_cast<int32>(fragmentLength);
	*mark = { end, start, end };
}

void
LyricView::Update()
{
	// Both ends count: the first fragment often starts where the empty mark of the song's start
	// stood (offset 0), and only its end tells them apart.
	if (fHighlightStart.load(std::memory_order_relaxed) == fShownStart.load(std::memory_order_relaxed)
		&& fHighlightEnd.load(std::memory_order_relaxed) == fShownEnd.load(std::memory_order_relaxed))
		return;
	// When the lock fails, the shown range is left unchanged, so the next call tries again.
	if (!_LockWindow())
		return;

	// The old mark's area is repainted without it. A sung fragment holds no line break, so its
	// first rectangle is all of it; a placed one may run over lines.
	int32 shownStart = fShownStart.load(std::memory_order_relaxed);
	int32 shownEnd = fShownEnd.load(std::memory_order_relaxed);
	// The old range is widened exactly as it was when drawn, so its whole area is repainted.
	_WholeCharacters(&shownStart, &shownEnd);
	HostRegion oldArea;
	GetTextRegion(shownStart, shownEnd, &oldArea);
	for (int32 i = 0; i < oldArea.CountRects(); i++)
		Invalidate(oldArea.RectAt(i));

	int32 start = fHighlightStart.load(std::memory_order_relaxed);
	int32 end = fHighlightEnd.load(std::memory_order_relaxed);
	_Highlight(start, end);

	// Keep the line after the one being sung in view.
	ScrollToOffset(OffsetAt(LineAt(start) + 1));

	// Recorded only after drawing, so the check at the top of Update stops repeating the work
	// until the mark moves again.
	fShownStart.store(start, std::memory_order_relaxed);
	fShownEnd.store(end, std::memory_order_relaxed);
	// The listener runs with the window still locked.
	if (fUpdateListener)
		fUpdateListener(start, end);
	_UnlockWindow();
}

void
LyricView::SetUpdateListener(UpdateListener listener)
{
	// When the view has no window to lock, the listener is set directly.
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
	_Highlight(fHighlightStart.load(std::memory_order_relaxed),
		fHighlightEnd.load(std::memory_order_relaxed));
}

void
LyricView::_Highlight(int32 start, int32 end)
{
	_WholeCharacters(&start, &end);
	Highlight(start, end);
}

void
LyricView::_WholeCharacters(int32* start, int32* end) const
{
	// Nothing is widened for single-byte ISO 8859-1, for an empty or negative range, or for a
	// start past the text.
	if (*start < 0 || *end <= *start || fEncoding == HOST_ISO_8859_1)
		return;
	const char* text = Text();
	const int32 length = TextLength();
	if (*start >= length)
		return;
	*end = std::min(*end, length);
	// Line breaks begin characters in every encoding the view draws, so lines are places to
	// start counting from.
	*start = HostTextEncoding::CharacterStart(fEncoding, text, OffsetAt(LineAt(*start)), *start);
	// The end is moved to the end of the character that holds byte end − 1. For example, a range
	// that stops inside a two-byte character gains one byte.
	const int32 last = HostTextEncoding::CharacterStart(fEncoding, text, OffsetAt(LineAt(*end - 1)), *end - 1);
	*end = last + HostTextEncoding::CharacterLength(fEncoding, text + last, length - last);
}

void
LyricView::SetEncoding(uint8 encoding)
{
	// An unknown encoding falls back to ISO 8859-1.
	if (!HostTextEncoding::IsKnown(encoding))
		encoding = HOST_ISO_8859_1;
	fEncoding = encoding;
	HostFont font;
	font.SetEncoding(encoding);
	// The first call re-encodes the text already in the view. The second sets the encoding for
	// text inserted later. The mask changes only the encoding and keeps size and colour.
	SetFontAndColor(0, TextLength(), &font, HOST_FONT_ENCODING);
	SetFontAndColor(&font, HOST_FONT_ENCODING, nullptr);
}

void
LyricView::AddCue(const char* fragment, int32 length)
{
	// As the window hands it to Karaoke: at most 255 bytes, up to a NUL.
	size_t count = fragment == nullptr ? 0 : strnlen(fragment, static_cast<size_t>(std::clamp<int32>(length, 0, 255)));
	fCues.push_back({ std::string(fragment == nullptr ? "" : fragment, count), -1, -1 });
	// Any change to the cues drops the computed marks; ShowCue recomputes them on its next call.
	fCueMarks.clear();
}

void
LyricView::AddPlacedCue(int32 start, int32 end)
{
	// A placed range never starts below 0 or ends before its start: (7, 2) becomes (7, 7).
	fCues.push_back({ std::string(), std::max(0, start), std::max(start, end) });
	fCueMarks.clear();
}

void
LyricView::_ComputeCueMarks()
{
	fCueMarks.clear();
	fCueMarks.reserve(fCues.size());
	Mark mark;
	// The running mark carries from cue to cue, starting from the Reset state {0, 0, 0}. A placed
	// cue sets it outright, "@" resets only the search offset, and any other cue runs _Find as
	// Karaoke would.
	for (const Cue& cue : fCues) {
		if (cue.start >= 0) {
			mark = { cue.end, cue.start, cue.end };
		} else if (!cue.fragment.empty() && cue.fragment[0] == '@') {
			mark.searchOffset = 0;
		} else {
			_Find(cue.fragment.data(), cue.fragment.size(), &mark);
		}
		fCueMarks.push_back(mark);
	}
}

void
LyricView::ShowCue(int32 count)
{
	if (!_LockWindow())
		return;
	if (fCueMarks.size() != fCues.size())
		_ComputeCueMarks();
	Mark mark;
	// With a count of 0, or no cues, the default Mark is kept, which is Reset's state. A count
	// past the end takes the last cue: 5 with 3 cues reads index 2.
	if (count > 0 && !fCueMarks.empty())
		mark = fCueMarks[static_cast<size_t>(std::min<int32>(count, CountCues()) - 1)];
	const int32 length = TextLength();
	// The offsets are kept within the current text length.
	fHighlightStart.store(std::min(mark.start, length), std::memory_order_relaxed);
	fHighlightEnd.store(std::min(mark.end, length), std::memory_order_relaxed);
	fSearchOffset.store(std::min(mark.searchOffset, length), std::memory_order_relaxed);
	_UnlockWindow();
}

void
LyricView::FrameResized(float width, float height)
{
	// The text rectangle keeps its origin and takes the new bounds' size, so centred lines follow
	// the width.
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
