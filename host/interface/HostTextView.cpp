/*
 * Keeps the text as one byte string with a sorted list of style runs (each starting at a byte
 * offset and holding its font, colour and glyph table) and a sorted list of laid-out lines (each
 * with its starting offset, top, height, ascent and a width measured on demand). Every edit first
 * changes the bytes and the runs, then calls _Layout from the edited offset, then invalidates from
 * the first line that changed and updates the vertical scroll bar. Measuring, hit testing and
 * drawing all walk the runs together with the lines, and all of them use _Advance, so a position
 * found by one matches what the others draw. fInsertStyle is the style of inserted text and also
 * stands in for the runs while the text is empty.
 */
#include "host/interface/HostTextView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/interface/HostScrollBar.h"
#include "host/interface/HostTextEncoding.h"

namespace {

constexpr HostColor kBlack { 0, 0, 0, 255 };

} // namespace

// HOST_FRAME_EVENTS is added because HostView::ResizeTo calls FrameResized only with that flag,
// and FrameResized is what keeps the scroll bar in step with the frame.
HostTextView::HostTextView(HostRect frame, const char* name, HostRect textRect, uint32 resizingMode, uint32 flags)
	:
	HostView(frame, name, resizingMode, flags | HOST_FRAME_EVENTS)
{
	_Init(textRect, nullptr, nullptr);
}

HostTextView::HostTextView(HostRect frame, const char* name, HostRect textRect, const HostFont* font,
	const HostColor* color, uint32 resizingMode, uint32 flags)
	:
	HostView(frame, name, resizingMode, flags | HOST_FRAME_EVENTS)
{
	_Init(textRect, font, color);
}

HostTextView::~HostTextView() = default;

void HostTextView::_Init(HostRect textRect, const HostFont* font, const HostColor* color)
{
	// An invalid text rectangle becomes a zero rectangle, so layout and alignment never read
	// undefined geometry.
	fTextRect = textRect.IsValid() ? textRect : HostRect(0, 0, 0, 0);
	// The insert style falls back to the plain font and black. Its glyphs pointer is set on the
	// next line, after the copy, so that it points into fInsertStyle's own font.
	fInsertStyle = { 0, font != nullptr ? *font : *host_plain_font, color != nullptr ? *color : kBlack, nullptr };
	fInsertStyle.glyphs = &fInsertStyle.font.Glyphs();
	SetViewColor(255, 255, 255);
	// Lays out the empty text, which gives one empty line. This means fLines holds at least one
	// line from construction on, which PointAt and Draw rely on.
	_Layout(0);
}

char HostTextView::ByteAt(int32 offset) const
{
	// An offset outside the text reads as '\0', just as the byte past the end of a C string would.
	if (offset < 0 || offset >= TextLength())
		return '\0';
	return fText[offset];
}

void HostTextView::SetText(const char* text)
{
	SetText(text, text == nullptr ? 0 : static_cast<int32>(std::strlen(text)));
}

void HostTextView::SetText(const char* text, int32 length)
{
	fText.clear();
	fRuns.clear();
	fLines.clear();
	// The selection is reset before inserting so that it never points past the new, possibly
	// shorter, text while _InsertBytes runs.
	fSelStart = fSelEnd = 0;
	if (text != nullptr && length > 0) {
		// A NUL ends the text, as it would in a C string.
		length = static_cast<int32>(strnlen(text, length));
		// With no runs, _InsertBytes takes its styled path even when the view is not stylable, so
		// the first insertion creates the single run that all later text grows.
		_InsertBytes(0, text, length, fInsertStyle);
	}
	fSelStart = fSelEnd = TextLength();
	fLines.clear();
	_Layout(0);
	Invalidate();
	_UpdateScrollBar();
}

void HostTextView::Insert(const char* text)
{
	Insert(text, text == nullptr ? 0 : static_cast<int32>(std::strlen(text)));
}

void HostTextView::Insert(const char* text, int32 length)
{
	Insert(fSelStart, text, length);
}

void HostTextView::Insert(int32 offset, const char* text, int32 length)
{
	if (text == nullptr || length <= 0)
		return;
	// As in SetText, a NUL byte ends the inserted text. A text that starts with NUL inserts
	// nothing.
	length = static_cast<int32>(strnlen(text, length));
	if (length == 0)
		return;
	offset = std::clamp(offset, 0, TextLength());
	// The first line is taken before the insertion, because _Layout rewrites every line from this
	// one on.
	int32 firstLine = LineAt(offset);
	_InsertBytes(offset, text, length, fInsertStyle);
	fSelStart = fSelEnd = offset + length;
	_Layout(offset);
	_InvalidateFromLine(firstLine);
	_UpdateScrollBar();
}

void HostTextView::Delete(int32 start, int32 end)
{
	start = std::clamp(start, 0, TextLength());
	end = std::clamp(end, 0, TextLength());
	if (start >= end)
		return;
	int32 firstLine = LineAt(start);
	int32 removed = end - start;
	fText.erase(start, removed);
	// Runs at or after the end of the deleted range move back by its length, and runs that started
	// inside it collapse to `start`. For example, with runs at 0, 5 and 8, deleting [3, 9) leaves
	// runs at 0, 3 and 3.
	for (Run& run : fRuns) {
		if (run.offset >= end)
			run.offset -= removed;
		else if (run.offset > start)
			run.offset = start;
	}
	// Of runs that now start at the same place only the last one holds any text.
	std::vector<Run> kept;
	// Continuing the example above, the run that was at 8 is the last one at 3, and it is the one
	// that still owns bytes (those from 9 on). So only that run is kept. Runs that now start at or
	// past the end of the text own no bytes and are dropped as well.
	for (size_t i = 0; i < fRuns.size(); i++) {
		if (i + 1 < fRuns.size() && fRuns[i + 1].offset == fRuns[i].offset)
			continue;
		if (fRuns[i].offset >= TextLength())
			continue;
		kept.push_back(fRuns[i]);
	}
	fRuns.swap(kept);
	_MergeRuns();
	// The selection ends follow the same rule as the runs: past the cut they shift back, and
	// inside the cut they collapse to its start.
	auto adjust = [&](int32& value) {
		if (value >= end)
			value -= removed;
		else if (value > start)
			value = start;
	};
	adjust(fSelStart);
	adjust(fSelEnd);
	_Layout(start);
	_InvalidateFromLine(firstLine);
	_UpdateScrollBar();
}

int32 HostTextView::_RunAt(int32 offset) const
{
	if (fRuns.empty())
		return -1;
	// upper_bound finds the first run starting after `offset`, so the run just before it holds
	// that byte. An offset before the first run reads as run 0, and -1 means there are no runs at
	// all.
	auto it = std::upper_bound(fRuns.begin(), fRuns.end(), offset,
		[](int32 value, const Run& run) { return value < run.offset; });
	if (it == fRuns.begin())
		return 0;
	return static_cast<int32>(it - fRuns.begin()) - 1;
}

void HostTextView::_SplitRunAt(int32 offset)
{
	// There is nothing to split at the very start or at or past the end of the text, and a run
	// that already begins at `offset` is split already.
	if (offset <= 0 || offset >= TextLength())
		return;
	int32 index = _RunAt(offset);
	if (index < 0 || fRuns[index].offset == offset)
		return;
	// The new run starts at `offset` with the same style, so the text itself is unchanged and only
	// the run boundary is new.
	Run copy = fRuns[index];
	copy.offset = offset;
	fRuns.insert(fRuns.begin() + index + 1, copy);
}

void HostTextView::_MergeRuns()
{
	if (fRuns.size() < 2)
		return;
	std::vector<Run> merged;
	merged.reserve(fRuns.size());
	for (const Run& run : fRuns) {
		// A run with the same font and colour as the last one kept adds nothing and is dropped,
		// which widens the run before it.
		if (!merged.empty() && merged.back().font == run.font && merged.back().color == run.color)
			continue;
		merged.push_back(run);
	}
	fRuns.swap(merged);
}

void HostTextView::_InsertBytes(int32 offset, const char* text, int32 length, const Run& style)
{
	const int32 oldLength = TextLength();
	fText.insert(static_cast<size_t>(offset), text, static_cast<size_t>(length));
	// When the view is not stylable, the passed style is ignored once runs exist. Run 0 stays at
	// offset 0, and every later run at or after the insertion moves back by `length`.
	if (!fStylable && !fRuns.empty()) {
		// One style for all of the text: the existing runs simply grow.
		for (size_t i = 1; i < fRuns.size(); i++) {
			if (fRuns[i].offset >= offset)
				fRuns[i].offset += length;
		}
		return;
	}
	// The split makes a run boundary fall exactly at `offset`. When appending at the end no split
	// is needed.
	if (offset < oldLength)
		_SplitRunAt(offset);
	// Runs from the insertion on move back; they are a suffix of the sorted list.
	auto moved = std::lower_bound(fRuns.begin(), fRuns.end(), offset,
		[](const Run& run, int32 value) { return run.offset < value; });
	// After this shift no run starts at `offset`, so the upper_bound below places the new run
	// between the ones that end at `offset` and the ones that now start at `offset + length`.
	for (; moved != fRuns.end(); ++moved)
		moved->offset += length;
	Run inserted = style;
	inserted.offset = offset;
	// The glyph pointer must point into the new run's own font, not into the font of the style it
	// was copied from.
	inserted.glyphs = &inserted.font.Glyphs();
	auto at = std::upper_bound(fRuns.begin(), fRuns.end(), offset,
		[](int32 value, const Run& run) { return value < run.offset; });
	auto placed = fRuns.insert(at, inserted);
	size_t index = static_cast<size_t>(placed - fRuns.begin());
	// Only the new run's neighbours can share its style; appending stays constant-time.
	auto same = [](const Run& a, const Run& b) { return a.font == b.font && a.color == b.color; };
	// When appending in the same style, the new run is the last one and equals the one before it,
	// so erasing it touches only the tail of the vector.
	if (index + 1 < fRuns.size() && same(fRuns[index], fRuns[index + 1]))
		fRuns.erase(fRuns.begin() + index + 1);
	if (index > 0 && same(fRuns[index - 1], fRuns[index]))
		fRuns.erase(fRuns.begin() + index);
}

void HostTextView::SetFontAndColor(const HostFont* font, uint32 mask, const HostColor* color)
{
	if (fSelStart < fSelEnd) {
		SetFontAndColor(fSelStart, fSelEnd, font, mask, color);
		return;
	}
	if (font != nullptr)
		fInsertStyle.font.SetTo(*font, mask);
	if (color != nullptr)
		fInsertStyle.color = *color;
	fInsertStyle.glyphs = &fInsertStyle.font.Glyphs();
	// When not stylable, the new insert style is also applied to all of the existing text, so the
	// text always has one style.
	if (!fStylable && TextLength() > 0)
		SetFontAndColor(0, TextLength(), font, mask, color);
}

void HostTextView::SetFontAndColor(int32 start, int32 end, const HostFont* font, uint32 mask, const HostColor* color)
{
	if (!fStylable) {
		// Without styles every byte shares one style.
		start = 0;
		end = TextLength();
	}
	start = std::clamp(start, 0, TextLength());
	end = std::clamp(end, 0, TextLength());
	if (start >= end)
		return;
	// After splitting at both ends, exactly the runs that begin in [start, end) cover the range,
	// so changing those runs changes no byte outside it.
	_SplitRunAt(start);
	_SplitRunAt(end);
	for (Run& run : fRuns) {
		if (run.offset < start || run.offset >= end)
			continue;
		if (font != nullptr)
			run.font.SetTo(*font, mask);
		if (color != nullptr)
			run.color = *color;
		// Refreshes the glyph pointer after SetTo, since the font may now use another glyph table.
		run.glyphs = &run.font.Glyphs();
	}
	_MergeRuns();
	int32 firstLine = LineAt(start);
	_Layout(start);
	_InvalidateFromLine(firstLine);
	_UpdateScrollBar();
}

void HostTextView::GetFontAndColor(int32 offset, HostFont* font, HostColor* color) const
{
	// The offset is clamped to the last byte, so an offset at the end reports the style of the
	// last character. An empty text reports the insert style.
	int32 index = _RunAt(std::clamp(offset, 0, std::max(0, TextLength() - 1)));
	const Run& run = index >= 0 && TextLength() > 0 ? fRuns[index] : fInsertStyle;
	if (font != nullptr)
		*font = run.font;
	if (color != nullptr)
		*color = run.color;
}

void HostTextView::SetAlignment(host_alignment alignment)
{
	if (alignment == fAlignment)
		return;
	fAlignment = alignment;
	Invalidate();
}

void HostTextView::SetWordWrap(bool wrap)
{
	if (wrap == fWordWrap)
		return;
	fWordWrap = wrap;
	// Turning wrapping on or off changes every line break, so the whole text is laid out again.
	fLines.clear();
	_Layout(0);
	Invalidate();
	_UpdateScrollBar();
}

void HostTextView::Select(int32 start, int32 end)
{
	start = std::clamp(start, 0, TextLength());
	// `end` is clamped to at least `start`, so a reversed range becomes an empty selection at
	// `start`.
	end = std::clamp(end, start, TextLength());
	fSelStart = start;
	fSelEnd = end;
}

void HostTextView::GetSelection(int32* start, int32* end) const
{
	if (start != nullptr)
		*start = fSelStart;
	if (end != nullptr)
		*end = fSelEnd;
}

void HostTextView::SetTextRect(HostRect rect)
{
	if (!rect.IsValid())
		return;
	// Only a wrapped text depends on the rectangle's width. Without wrapping, a new rectangle only
	// moves the text.
	bool relayout = fWordWrap && rect.Width() != fTextRect.Width();
	fTextRect = rect;
	if (relayout) {
		fLines.clear();
		_Layout(0);
	}
	Invalidate();
	_UpdateScrollBar();
}

float HostTextView::_Advance(int32 start, int32 end) const
{
	if (start >= end)
		return 0;
	int32 index = _RunAt(start);
	int32 width = 0;
	int32 position = start;
	while (position < end) {
		// Moves to the run holding `position`. A segment ends where the next run begins or at
		// `end`, whichever comes first.
		while (index + 1 < static_cast<int32>(fRuns.size()) && fRuns[index + 1].offset <= position)
			index++;
		int32 segmentEnd = index >= 0 && index + 1 < static_cast<int32>(fRuns.size())
			? std::min(end, fRuns[index + 1].offset) : end;
		const Run& run = index >= 0 ? fRuns[index] : fInsertStyle;
		const char* bytes = fText.data() + position;
		const int32 count = segmentEnd - position;
		// Shaped text is measured piece by piece between line breaks through StringWidth.
		// Otherwise each byte adds its entry from the run's 256-glyph table. Either way '\n' adds
		// no width. The widths are summed as whole pixels in an int32.
		if (run.font.NeedsShaping(bytes, count)) {
			// Measured as it is drawn: shaped as one piece, line breaks left out.
			int32 from = 0;
			for (int32 i = 0; i <= count; i++) {
				if (i == count || bytes[i] == '\n') {
					width += static_cast<int32>(run.font.StringWidth(bytes + from, i - from));
					from = i + 1;
				}
			}
		} else {
			for (int32 i = 0; i < count; i++) {
				uint8 c = static_cast<uint8>(bytes[i]);
				if (c != '\n')
					width += run.glyphs->glyphs[c].advance;
			}
		}
		position = segmentEnd;
	}
	return static_cast<float>(width);
}

void HostTextView::_Layout(int32 offset)
{
	const int32 length = TextLength();
	// Lines before the edited one keep their offsets and tops. Layout starts again at the edited
	// line, and everything after it is rebuilt.
	int32 startLine = fLines.empty() ? 0 : LineAt(offset);
	// With word wrap an edit can pull words up onto the line before.
	if (fWordWrap && startLine > 0)
		startLine--;
	int32 position = startLine < CountLines() ? fLines[startLine].offset : 0;
	float top = startLine < CountLines() ? fLines[startLine].top : 0;
	fLines.resize(startLine);
	// Rectangle coordinates are inclusive, so a rectangle from 0 to 99 has a Width() of 99 but
	// holds 100 pixels.
	const float maxWidth = fTextRect.Width() + 1;

	auto measure = [&](int32 from, int32 to, Line& line) {
		float ascent = 0, below = 0;
		auto take = [&](const HostGlyphSet* glyphs) {
			ascent = std::max(ascent, glyphs->height.ascent);
			below = std::max(below, glyphs->height.descent + glyphs->height.leading);
		};
		// An empty line at the end of the text has no byte of its own, so it takes its height from
		// the last run, or from the insert style when the text is empty.
		if (fRuns.empty() || from >= length) {
			int32 last = _RunAt(length - 1);
			take(last >= 0 ? fRuns[last].glyphs : fInsertStyle.glyphs);
		} else {
			int32 index = _RunAt(from);
			take(fRuns[index].glyphs);
			// Every run that begins before `to` (or before `from + 1`, for an empty line) adds to
			// the line's height. The line is as tall as its tallest ascent plus its deepest
			// descent with leading, rounded up to a whole pixel.
			for (int32 i = index + 1; i < static_cast<int32>(fRuns.size()) && fRuns[i].offset < std::max(to, from + 1); i++)
				take(fRuns[i].glyphs);
		}
		line.ascent = ascent;
		line.height = std::ceil(ascent + below);
		line.width = kUnmeasured;
	};

	for (;;) {
		size_t newline = fText.find('\n', static_cast<size_t>(position));
		int32 end = newline == std::string::npos ? length : static_cast<int32>(newline) + 1;
		if (fWordWrap && position < end) {
			// Greedy: break after the last space that still fits, or inside a word that alone
			// is wider than the rectangle.
			// A character of several bytes is measured whole and never split.
			float width = 0;
			int32 lastSpace = -1;
			int32 index = _RunAt(position);
			for (int32 i = position; i < end;) {
				while (index + 1 < static_cast<int32>(fRuns.size()) && fRuns[index + 1].offset <= i)
					index++;
				uint8 c = static_cast<uint8>(fText[i]);
				if (c == '\n')
					break;
				const int32 bytes = _CharacterBytes(i, end);
				// ASCII bytes use the glyph table directly, and other characters are measured
				// whole through _Advance.
				width += bytes == 1 && c < 0x80
					? (index >= 0 ? fRuns[index].glyphs : fInsertStyle.glyphs)->glyphs[c].advance
					: _Advance(i, i + bytes);
				// The first character always stays on the line, so a line never comes out empty.
				// For example, with maxWidth 30 and 7-pixel glyphs, "ab cd" reaches 35 at "d", so
				// the line ends after the space (end 3) and "cd" starts the next line.
				if (width > maxWidth && i > position) {
					end = lastSpace >= 0 ? lastSpace + 1 : i;
					break;
				}
				if (c == ' ')
					lastSpace = i;
				i += bytes;
			}
		}
		Line line { position, top, 0, 0, 0 };
		// The trailing '\n' is left out when measuring the line's height, so a break at the start
		// of the next run does not pull that run's font into this line.
		int32 visibleEnd = end > position && fText[end - 1] == '\n' ? end - 1 : end;
		measure(position, visibleEnd, line);
		fLines.push_back(line);
		top += line.height;
		if (end >= length) {
			// Text that ends with a line break has an empty last line after it.
			if (end > position && fText[end - 1] == '\n' && end == length) {
				Line last { length, top, 0, 0, 0 };
				measure(length, length, last);
				fLines.push_back(last);
			}
			break;
		}
		position = end;
	}
}

int32 HostTextView::LineAt(int32 offset) const
{
	if (fLines.empty())
		return 0;
	// The line that holds `offset` is the last one starting at or before it. The text length falls
	// on the last line, including the empty line after a trailing '\n'.
	auto it = std::upper_bound(fLines.begin(), fLines.end(), offset,
		[](int32 value, const Line& line) { return value < line.offset; });
	if (it == fLines.begin())
		return 0;
	return static_cast<int32>(it - fLines.begin()) - 1;
}

int32 HostTextView::LineAt(HostPoint point) const
{
	float y = point.y - fTextRect.top;
	auto it = std::upper_bound(fLines.begin(), fLines.end(), y,
		[](float value, const Line& line) { return value < line.top; });
	if (it == fLines.begin())
		return 0;
	return static_cast<int32>(it - fLines.begin()) - 1;
}

int32 HostTextView::OffsetAt(int32 line) const
{
	if (line < 0)
		return 0;
	if (line >= CountLines())
		return TextLength();
	return fLines[line].offset;
}

int32 HostTextView::_LineEnd(int32 line) const
{
	int32 end = line + 1 < CountLines() ? fLines[line + 1].offset : TextLength();
	// The end of a line leaves out its '\n', so the break is neither measured, drawn, nor given an
	// offset by a click.
	if (end > fLines[line].offset && fText[end - 1] == '\n')
		end--;
	return end;
}

int32 HostTextView::OffsetAt(HostPoint point) const
{
	if (fLines.empty())
		return 0;
	int32 index = LineAt(point);
	float x = _LineLeft(index);
	int32 end = _LineEnd(index);
	const Line& line = fLines[index];
	for (int32 i = line.offset; i < end;) {
		const int32 bytes = _CharacterBytes(i, end);
		float w = _Advance(i, i + bytes);
		// A click left of a character's middle lands before it. For example, for an 8-pixel
		// character at x 10, a click at 13 gives its offset and a click at 14 gives the next one.
		if (point.x < x + w / 2)
			return i;
		x += w;
		i += bytes;
	}
	return end;
}

int32 HostTextView::_CharacterBytes(int32 offset, int32 end) const
{
	// A byte below 0x80 is taken as a one-byte character in every encoding. Other bytes are
	// measured by the run's encoding, and the result is kept within [1, end − offset].
	if (static_cast<uint8>(fText[offset]) < 0x80)
		return 1;
	const int32 run = _RunAt(offset);
	const uint8 encoding = (run >= 0 ? fRuns[run] : fInsertStyle).font.Encoding();
	return std::clamp(HostTextEncoding::CharacterLength(encoding, fText.data() + offset, end - offset), 1, end - offset);
}

float HostTextView::_LineWidth(int32 index) const
{
	const Line& line = fLines[index];
	// The width is measured once and cached in the mutable field. _Layout resets it to kUnmeasured
	// whenever it rebuilds the line.
	if (line.width == kUnmeasured)
		line.width = _Advance(line.offset, _LineEnd(index));
	return line.width;
}

float HostTextView::_LineLeft(int32 index) const
{
	if (fAlignment == HOST_ALIGN_LEFT)
		return fTextRect.left;
	// For example, in a rectangle from 0 to 99, a 40-pixel line has 60 pixels of room: centred it
	// starts at left + 30, right-aligned at left + 60.
	float room = fTextRect.Width() + 1 - _LineWidth(index);
	switch (fAlignment) {
		case HOST_ALIGN_CENTER: return fTextRect.left + std::floor(room / 2);
		case HOST_ALIGN_RIGHT: return fTextRect.left + room;
		default: return fTextRect.left;
	}
}

HostPoint HostTextView::PointAt(int32 offset, float* height) const
{
	offset = std::clamp(offset, 0, TextLength());
	int32 index = LineAt(offset);
	const Line& line = fLines[index];
	if (height != nullptr)
		*height = line.height;
	return HostPoint(_LineLeft(index) + _Advance(line.offset, offset), fTextRect.top + line.top);
}

float HostTextView::LineWidth(int32 line) const
{
	return line >= 0 && line < CountLines() ? _LineWidth(line) : 0;
}

float HostTextView::LineHeight(int32 line) const
{
	return line >= 0 && line < CountLines() ? fLines[line].height : 0;
}

float HostTextView::TextHeight(int32 startLine, int32 endLine) const
{
	// Both ends are clamped to real lines. The result runs from the top of the start line to the
	// bottom of the end line.
	startLine = std::clamp(startLine, 0, CountLines() - 1);
	endLine = std::clamp(endLine, 0, CountLines() - 1);
	if (endLine < startLine)
		return 0;
	return fLines[endLine].top + fLines[endLine].height - fLines[startLine].top;
}

void HostTextView::GetTextRegion(int32 start, int32 end, HostRegion* region) const
{
	if (region == nullptr)
		return;
	region->MakeEmpty();
	if (start < 0 || end <= start || start >= TextLength())
		return;
	end = std::min(end, TextLength());
	// The last line is found from the last byte, end − 1, so a range that ends right after a '\n'
	// does not reach the next line.
	int32 first = LineAt(start), last = LineAt(end - 1);
	for (int32 index = first; index <= last; index++) {
		const Line& line = fLines[index];
		int32 lineEnd = _LineEnd(index);
		int32 a = std::max(start, line.offset);
		int32 b = std::min(end, lineEnd);
		float left = _LineLeft(index);
		float x0 = left + _Advance(line.offset, a);
		// The region's rectangles are inclusive, hence the − 1. A piece with no width gives x1 <
		// x0 and is skipped, unless the range goes on past the line's break.
		float x1 = left + _Advance(line.offset, b) - 1;
		// A range that runs on past the line break covers the rest of the line.
		if (end > lineEnd && index < last)
			x1 = std::max(x1, fTextRect.right);
		if (x1 < x0)
			continue;
		float top = fTextRect.top + line.top;
		region->Include(HostRect(x0, top, x1, top + line.height - 1));
	}
}

void HostTextView::Highlight(int32 start, int32 end)
{
	HostRegion region;
	// Highlight draws directly and at once through InvertRect, outside of Draw, so inverting the
	// same range a second time restores it.
	GetTextRegion(start, end, &region);
	for (int32 i = 0; i < region.CountRects(); i++)
		InvertRect(region.RectAt(i));
}

void HostTextView::ScrollToOffset(int32 offset)
{
	if (fLines.empty())
		return;
	const Line& line = fLines[LineAt(std::clamp(offset, 0, TextLength()))];
	HostRect bounds = Bounds();
	float top = fTextRect.top + line.top;
	float bottom = top + line.height - 1;
	float y = bounds.top;
	// A line above the view scrolls to its top. A line below scrolls so its bottom is at the
	// view's bottom, but never past its top, so a line taller than the view still shows its top.
	// For example, with bounds 0..99 and a line from 150 to 169, the new top is min(150, 70) = 70.
	if (top < bounds.top)
		y = top;
	else if (bottom > bounds.bottom)
		y = std::min(top, bottom - bounds.Height());
	if (y != bounds.top)
		ScrollTo(HostPoint(bounds.left, y));
}

void HostTextView::Draw(HostRect updateRect)
{
	HostPainter& painter = Painter();
	painter.PushState();
	painter.SetDrawingMode(HOST_OP_COPY);
	painter.SetLowColor(ViewColor());
	float from = updateRect.top - fTextRect.top;
	// Starts at the last line whose top is at or above the top of the update area, which is the
	// first line that can reach into it.
	auto it = std::upper_bound(fLines.begin(), fLines.end(), from,
		[](float value, const Line& line) { return value < line.top; });
	if (it != fLines.begin())
		--it;
	for (; it != fLines.end(); ++it) {
		const Line& line = *it;
		float top = fTextRect.top + line.top;
		if (top > updateRect.bottom)
			break;
		if (top + line.height - 1 < updateRect.top)
			continue;
		int32 index = static_cast<int32>(it - fLines.begin());
		int32 end = _LineEnd(index);
		float x = _LineLeft(index);
		float baseline = top + line.ascent;
		int32 position = line.offset;
		while (position < end) {
			int32 run = _RunAt(position);
			int32 runEnd = run + 1 < static_cast<int32>(fRuns.size()) ? std::min(end, fRuns[run + 1].offset) : end;
			painter.SetFont(fRuns[run].font);
			painter.SetHighColor(fRuns[run].color);
			// Each run's piece is drawn at its baseline in its own font and colour. x then moves
			// by _Advance, the same measure that hit testing and regions use.
			painter.DrawString(fText.data() + position, runEnd - position, HostPoint(x, baseline));
			x += _Advance(position, runEnd);
			position = runEnd;
		}
	}
	painter.PopState();
}

void HostTextView::_InvalidateFromLine(int32 line)
{
	if (Window() == nullptr)
		return;
	HostRect bounds = Bounds();
	float top = line >= 0 && line < CountLines() ? fTextRect.top + fLines[line].top : bounds.top;
	// Every line from `line` down can have moved, so the view is invalidated from that line's top
	// to its bottom. Without a window, nothing is invalidated.
	Invalidate(HostRect(bounds.left, std::max(top, bounds.top), bounds.right, bounds.bottom));
}

void HostTextView::_UpdateScrollBar()
{
	HostScrollBar* bar = HostView::ScrollBar(HOST_VERTICAL);
	if (bar == nullptr)
		return;
	float total = fTextRect.top + (fLines.empty() ? 0 : fLines.back().top + fLines.back().height);
	float visible = Bounds().Height() + 1;
	// The range reaches the part of the text that does not fit in the view, and never less than
	// the current scroll position, so the position stays within the range. A text shorter than the
	// view gives a proportion of 1.
	bar->SetRange(0, std::max(0.0f, std::max(total - visible, Bounds().top)));
	bar->SetProportion(total > 0 ? std::min(1.0f, visible / total) : 1.0f);
	float step = fLines.empty() || fLines[0].height <= 0 ? 12 : fLines[0].height;
	// A small step is the first line's height (12 when there are no lines, or the line has no
	// height). A large step is a page less one line, and never less than one line.
	bar->SetSteps(step, std::max(step, visible - step));
}

void HostTextView::FrameResized(float, float)
{
	_UpdateScrollBar();
}

void HostTextView::AttachedToWindow()
{
	_UpdateScrollBar();
}

void HostTextView::TargetedByScrollView(HostView*)
{
	_UpdateScrollBar();
}

void HostTextView::MakeFocus(bool focus)
{
	HostView::MakeFocus(focus);
}

void HostTextView::MouseDown(HostPoint where)
{
	if (fEditable)
		MakeFocus(true);
	// A view that is not selectable still takes the focus when it is editable, but a click does
	// not move the selection.
	if (!fSelectable)
		return;
	int32 offset = OffsetAt(where);
	Select(offset, offset);
}

void HostTextView::KeyDown(const char* bytes, int32 numBytes)
{
	if (!fEditable || bytes == nullptr || numBytes <= 0) {
		HostView::KeyDown(bytes, numBytes);
		return;
	}
	uint8 c = static_cast<uint8>(bytes[0]);
	switch (c) {
		case HOST_BACKSPACE:
			// Backspace deletes the selection when there is one. Otherwise it deletes the single
			// byte before the insertion point.
			if (fSelStart < fSelEnd)
				Delete(fSelStart, fSelEnd);
			else if (fSelStart > 0)
				Delete(fSelStart - 1, fSelStart);
			break;
		case HOST_LEFT_ARROW:
			Select(fSelStart - 1, fSelStart - 1);
			break;
		case HOST_RIGHT_ARROW:
			Select(fSelEnd + 1, fSelEnd + 1);
			break;
		case HOST_UP_ARROW:
		case HOST_DOWN_ARROW:
		case HOST_ESCAPE:
		case HOST_TAB:
			// These keys go to HostView::KeyDown, which passes them on to the parent.
			HostView::KeyDown(bytes, numBytes);
			break;
		default:
			// Bytes from 0x20 up (including the bytes of multi-byte characters) and '\n' replace
			// the selection. After the Delete, fSelStart is where Insert puts the new bytes.
			if (c >= 0x20 || c == '\n') {
				if (fSelStart < fSelEnd)
					Delete(fSelStart, fSelEnd);
				Insert(bytes, numBytes);
			}
			break;
	}
}
