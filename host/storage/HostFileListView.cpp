/*
 * A scrollable list of file entries with single or multiple selection. SetEntries replaces the
 * rows and resets the per-row selection flags, the current row and the anchor. The mouse and key
 * handlers move the current row through MoveCurrent and SelectOnly, which repaint only the rows
 * that change and keep the current row in view. Every row has the same height, taken from the
 * plain font, so a row index and a y coordinate convert by multiplying or dividing by fRowHeight.
 * Activation and going to the parent are reported by posting kActivate or kParent to the window.
 */
#include "host/storage/HostFileListView.h"

#include <algorithm>
#include <cmath>

#include "host/app/HostAppDefs.h"
#include "host/app/HostMessage.h"
#include "host/interface/HostScrollBar.h"
#include "host/interface/HostWindow.h"

namespace {

constexpr HostColor kSelectedColor { 160, 190, 230, 255 };
constexpr HostColor kCurrentColor { 60, 90, 160, 255 };
constexpr HostColor kFolderColor { 200, 160, 60, 255 };
constexpr HostColor kTextColor { 0, 0, 0, 255 };
constexpr float kTextInset = 22;

// Length of the valid UTF-8 sequence at `text`, or 0.
size_t ValidSequence(std::string_view text)
{
	// `text` must not be empty. Example: "\xC3\xA9" has lead 0xC3, inside C2..DF, so the length is
	// 2, and 0xA9 is a continuation byte, so the result is 2. Leads 80..C1 and F5..FF give length
	// 0.
	const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
	const unsigned char lead = byte(0);
	if (lead < 0x80)
		return 1;
	size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
		: lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
	if (length == 0 || text.size() < length)
		return 0;
	for (size_t i = 1; i < length; i++) {
		if ((byte(i) & 0xC0) != 0x80)
			return 0;
	}
	// No overlong forms, no surrogates, nothing past U+10FFFF.
	if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) > 0x9F)
		|| (lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) > 0x8F)) {
		return 0;
	}
	return length;
}

// How many bytes one U+FFFD stands for at an invalid sequence: the longest start of a valid
// sequence (the recommended "maximal subpart"), at least one byte.
size_t InvalidPrefix(std::string_view text)
{
	// Example: "\xE2\x82\x41" expects 3 bytes. 0x82 is in range, so taken becomes 2, and 0x41
	// stops the loop. One U+FFFD replaces two bytes, and the 'A' is then read on its own. A lone
	// 0x80 has length 0 and returns 1.
	const unsigned char lead = static_cast<unsigned char>(text[0]);
	size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
		: lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
	size_t taken = 1;
	while (taken < length && taken < text.size()) {
		const unsigned char next = static_cast<unsigned char>(text[taken]);
		unsigned char low = 0x80;
		unsigned char high = 0xBF;
		// The second byte gets the same narrowed ranges as in ValidSequence. So "\xE0\x80" returns
		// 1 here, and the 0x80 then earns a second replacement of its own.
		if (taken == 1) {
			if (lead == 0xE0)
				low = 0xA0;
			else if (lead == 0xED)
				high = 0x9F;
			else if (lead == 0xF0)
				low = 0x90;
			else if (lead == 0xF4)
				high = 0x8F;
		}
		if (next < low || next > high)
			break;
		taken++;
	}
	return taken;
}

} // namespace

HostFileListView::HostFileListView(HostRect frame, const char* name)
	:
	HostView(frame, name, HOST_FOLLOW_ALL, HOST_WILL_DRAW | HOST_NAVIGABLE | HOST_FRAME_EVENTS)
{
	host_font_height height;
	host_plain_font->GetHeight(&height);
	fAscent = std::ceil(height.ascent);
	// The text baseline uses the rounded-up ascent, and each row is the rounded-up font height
	// plus 2 pixels.
	fRowHeight = std::ceil(height.ascent + height.descent + height.leading) + 2;
}

std::string HostFileListView::DisplayName(std::string_view bytes)
{
	std::string shown;
	shown.reserve(bytes.size());
	size_t i = 0;
	while (i < bytes.size()) {
		size_t length = ValidSequence(bytes.substr(i));
		if (length > 0) {
			shown.append(bytes.substr(i, length));
			i += length;
			continue;
		}
		// This is U+FFFD in UTF-8. InvalidPrefix returns at least 1, so the loop always moves
		// forward.
		shown += "\xEF\xBF\xBD";
		i += InvalidPrefix(bytes.substr(i));
	}
	return shown;
}

void HostFileListView::SetEntries(std::vector<HostFileListEntry> entries)
{
	fEntries = std::move(entries);
	// fSelected is kept the same length as fEntries, and the indexing elsewhere relies on that.
	// The current row and the anchor go to the first row, or to -1 for an empty list.
	fSelected.assign(fEntries.size(), false);
	fCurrent = fEntries.empty() ? -1 : 0;
	fAnchor = fCurrent;
	ScrollTo(HostPoint(0, 0));
	UpdateScrollBar();
	Invalidate();
}

const HostFileListEntry* HostFileListView::EntryAt(int32 index) const
{
	if (index < 0 || index >= CountEntries())
		return nullptr;
	return &fEntries[index];
}

bool HostFileListView::IsSelected(int32 index) const
{
	return index >= 0 && index < CountEntries() && fSelected[index];
}

std::vector<int32> HostFileListView::SelectedIndices() const
{
	std::vector<int32> indices;
	for (int32 i = 0; i < CountEntries(); i++) {
		if (fSelected[i])
			indices.push_back(i);
	}
	return indices;
}

void HostFileListView::SelectOnly(int32 index)
{
	if (index < 0 || index >= CountEntries())
		return;
	for (int32 i = 0; i < CountEntries(); i++) {
		if (fSelected[i]) {
			fSelected[i] = false;
			InvalidateRow(i);
		}
	}
	// The old current row is repainted to drop its focus outline. The anchor moves as well, so a
	// later Shift extension starts from this row.
	InvalidateRow(fCurrent);
	fCurrent = index;
	fAnchor = index;
	fSelected[index] = true;
	InvalidateRow(index);
	ScrollToCurrent();
}

void HostFileListView::Draw(HostRect update)
{
	if (fEntries.empty())
		return;
	// Only the rows inside the update rect are drawn. With fRowHeight 16 and an update from 40 to
	// 70, that is rows 2 to 4, clamped to the list.
	const int32 first = std::max<int32>(0, static_cast<int32>(std::floor(update.top / fRowHeight)));
	const int32 last = std::min<int32>(CountEntries() - 1,
		static_cast<int32>(std::floor(update.bottom / fRowHeight)));
	const HostRect bounds = Bounds();
	for (int32 i = first; i <= last; i++) {
		const float top = i * fRowHeight;
		HostRect row(bounds.left, top, bounds.right, top + fRowHeight - 1);
		if (fSelected[i]) {
			SetHighColor(kSelectedColor);
			FillRect(row);
		}
		// The outline on the current row shows only while the view has focus.
		if (i == fCurrent && IsFocus()) {
			SetHighColor(kCurrentColor);
			StrokeRect(row);
		}
		if (fEntries[i].folder) {
			SetHighColor(kFolderColor);
			FillRect(HostRect(bounds.left + 5, top + 3, bounds.left + 16, top + fRowHeight - 4));
		}
		SetHighColor(kTextColor);
		DrawString(fEntries[i].shown.c_str(), HostPoint(bounds.left + kTextInset, top + 1 + fAscent));
	}
}

void HostFileListView::MouseDown(HostPoint where)
{
	MakeFocus(true);
	const HostMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
	const uint32 modifiers = message != nullptr ? uint32(message->GetInt32("modifiers", 0)) : 0;
	const int32 clicks = message != nullptr ? message->GetInt32("clicks", 1) : 1;
	// A click below the last row does nothing, not even clear the selection, although focus was
	// already taken.
	const int32 index = static_cast<int32>(std::floor(where.y / fRowHeight));
	if (index < 0 || index >= CountEntries())
		return;
	// The modifiers count only in multiple mode. Shift extends from the anchor, Command toggles
	// one row and moves the anchor to it, and a plain click selects just that row. Only the plain
	// click reports a double click as activation.
	if (fMultiple && (modifiers & HOST_SHIFT_KEY) != 0) {
		MoveCurrent(index, true);
	} else if (fMultiple && (modifiers & HOST_COMMAND_KEY) != 0) {
		fSelected[index] = !fSelected[index];
		InvalidateRow(fCurrent);
		fCurrent = index;
		fAnchor = index;
		InvalidateRow(index);
	} else {
		SelectOnly(index);
		if (clicks >= 2)
			Notify(kActivate);
	}
}

void HostFileListView::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes <= 0)
		return;
	const HostMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
	const uint32 modifiers = message != nullptr ? uint32(message->GetInt32("modifiers", 0)) : 0;
	const bool extend = fMultiple && (modifiers & HOST_SHIFT_KEY) != 0;
	switch (static_cast<uint8>(bytes[0])) {
		case HOST_UP_ARROW:
			// On an empty list these moves give 0 or -1, and MoveCurrent rejects both.
			MoveCurrent(std::max(0, fCurrent - 1), extend);
			break;
		case HOST_DOWN_ARROW:
			MoveCurrent(std::min(CountEntries() - 1, fCurrent + 1), extend);
			break;
		case HOST_HOME:
			MoveCurrent(0, extend);
			break;
		case HOST_END:
			MoveCurrent(CountEntries() - 1, extend);
			break;
		case HOST_PAGE_UP:
			MoveCurrent(std::max(0, fCurrent - RowsPerPage()), extend);
			break;
		case HOST_PAGE_DOWN:
			MoveCurrent(std::min(CountEntries() - 1, fCurrent + RowsPerPage()), extend);
			break;
		case HOST_SPACE:
			if (fCurrent >= 0 && fMultiple) {
				fSelected[fCurrent] = !fSelected[fCurrent];
				InvalidateRow(fCurrent);
			} else if (fCurrent >= 0) {
				SelectOnly(fCurrent);
			}
			break;
		case HOST_ENTER:
			// Enter with nothing selected selects the current row first, so the activation has a
			// selection unless the list is empty.
			if (fCurrent >= 0 && SelectedIndices().empty())
				SelectOnly(fCurrent);
			Notify(kActivate);
			break;
		case HOST_BACKSPACE:
			Notify(kParent);
			break;
		case 'a':
		case 'A':
			if ((modifiers & HOST_COMMAND_KEY) != 0 && fMultiple) {
				fSelected.assign(fEntries.size(), true);
				Invalidate();
				break;
			}
			// Without Command, or in single-selection mode, the letter goes to the base view like
			// any other key.
			[[fallthrough]];
		default:
			HostView::KeyDown(bytes, numBytes);
	}
}

void HostFileListView::MoveCurrent(int32 index, bool extend)
{
	if (index < 0 || index >= CountEntries())
		return;
	if (!extend) {
		SelectOnly(index);
		return;
	}
	// An extension with no anchor starts from the current row, or from the target when there is
	// none.
	if (fAnchor < 0)
		fAnchor = fCurrent >= 0 ? fCurrent : index;
	InvalidateRow(fCurrent);
	fCurrent = index;
	// The span from anchor to target replaces the whole selection, including rows toggled with
	// Command. Anchor 3 with two Shift-Down presses selects rows 3 to 5; a later extension to row
	// 2 leaves rows 2 and 3.
	SelectRange(fAnchor, index);
	ScrollToCurrent();
}

void HostFileListView::SelectRange(int32 from, int32 to)
{
	const int32 low = std::min(from, to);
	const int32 high = std::max(from, to);
	for (int32 i = 0; i < CountEntries(); i++) {
		const bool selected = i >= low && i <= high;
		if (fSelected[i] != selected) {
			fSelected[i] = selected;
			InvalidateRow(i);
		}
	}
}

void HostFileListView::ScrollToCurrent()
{
	if (fCurrent < 0)
		return;
	const HostRect bounds = Bounds();
	const float top = fCurrent * fRowHeight;
	const float bottom = top + fRowHeight - 1;
	// The view scrolls only as far as needed: a row above the view is brought to the top edge, one
	// below it to the bottom edge.
	if (top < bounds.top)
		ScrollTo(HostPoint(bounds.left, top));
	else if (bottom > bounds.bottom)
		ScrollTo(HostPoint(bounds.left, bottom - bounds.Height()));
	if (HostScrollBar* bar = ScrollBar(HOST_VERTICAL))
		bar->SetValue(Bounds().top);
}

void HostFileListView::UpdateScrollBar()
{
	HostScrollBar* bar = ScrollBar(HOST_VERTICAL);
	if (bar == nullptr)
		return;
	const float content = CountEntries() * fRowHeight;
	// Example: 50 rows of 16 pixels make 800, and a view whose Height is 199 shows 200. That gives
	// a range of 0 to 600, a thumb covering a quarter, and a page step of 184.
	const float visible = Bounds().Height() + 1;
	bar->SetRange(0, std::max(0.0f, content - visible));
	bar->SetProportion(content > 0 ? std::min(1.0f, visible / content) : 1.0f);
	bar->SetSteps(fRowHeight, std::max(fRowHeight, visible - fRowHeight));
}

void HostFileListView::InvalidateRow(int32 index)
{
	if (index < 0 || index >= CountEntries())
		return;
	const HostRect bounds = Bounds();
	Invalidate(HostRect(bounds.left, index * fRowHeight, bounds.right, (index + 1) * fRowHeight - 1));
}

int32 HostFileListView::RowsPerPage() const
{
	// This is the number of whole visible rows less one, so paging keeps one row of overlap, and
	// it is never below 1. A 200-pixel view with 16-pixel rows gives 12 - 1 = 11.
	return std::max(1, static_cast<int32>((Bounds().Height() + 1) / fRowHeight) - 1);
}

void HostFileListView::Notify(uint32 what)
{
	// Without a window, the notice is dropped.
	if (Window() != nullptr)
		Window()->PostMessage(what);
}

void HostFileListView::FrameResized(float width, float height)
{
	HostView::FrameResized(width, height);
	// The range and proportion depend on the view's height, so they are recomputed after every
	// resize.
	UpdateScrollBar();
}

void HostFileListView::AttachedToWindow()
{
	HostView::AttachedToWindow();
	// A scroll bar may only be reachable once the view is in a window, so the bar is set up again
	// here.
	UpdateScrollBar();
}
