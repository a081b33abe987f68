// The list of a folder's entries in the platform's own open panel: one row per entry, folders
// marked, the selected rows highlighted. Only the rows in view are drawn, so a folder of ten
// thousand files costs no more to show than a short one.
//
// Mouse: a click selects the row; with command it toggles the row, with shift it extends from
// the anchor (both only with multiple selection); a double click activates. Keys: up, down,
// home, end, page up and page down move the current row (shift extends the selection), space
// toggles it (command + A selects all), Enter activates, Backspace asks for the parent folder.
// Activation and the parent request reach the window as kActivate and kParent messages.
//
// Names are shown as UTF-8: bytes that are not valid UTF-8 show as U+FFFD (one for each
// longest start of a valid sequence), so a broken name is never shortened or dropped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/interface/HostView.h"

struct HostFileListEntry {
	std::string name;  // as on the disk
	std::string shown; // as drawn
	bool folder { false };
};

class HostFileListView : public HostView {
public:
	static constexpr uint32 kActivate = 'flac';
	static constexpr uint32 kParent = 'flup';

	HostFileListView(HostRect frame, const char* name);

	// Replaces the rows; nothing selected, the first row current, scrolled to the top.
	void SetEntries(std::vector<HostFileListEntry> entries);
	int32 CountEntries() const { return static_cast<int32>(fEntries.size()); }
	const HostFileListEntry* EntryAt(int32 index) const;
	void SetMultipleSelection(bool multiple) { fMultiple = multiple; }

	int32 CurrentIndex() const { return fCurrent; }
	bool IsSelected(int32 index) const;
	std::vector<int32> SelectedIndices() const;
	// Makes `index` current and the only selected row.
	void SelectOnly(int32 index);
	float RowHeight() const { return fRowHeight; }

	// `bytes` as valid UTF-8: each invalid sequence replaced by U+FFFD.
	static std::string DisplayName(std::string_view bytes);

	void Draw(HostRect update) override;
	void MouseDown(HostPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void FrameResized(float width, float height) override;
	void AttachedToWindow() override;

private:
	void MoveCurrent(int32 index, bool extend);
	void SelectRange(int32 from, int32 to);
	void ScrollToCurrent();
	void UpdateScrollBar();
	void InvalidateRow(int32 index);
	int32 RowsPerPage() const;
	void Notify(uint32 what);

	std::vector<HostFileListEntry> fEntries;
	std::vector<bool> fSelected;
	int32 fCurrent { -1 };
	int32 fAnchor { -1 };
	bool fMultiple { true };
	float fRowHeight { 16 };
	float fAscent { 12 };
};
