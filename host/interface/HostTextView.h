// Styled 8-bit text laid out in lines inside a text rectangle: runs of their own font and
// colour, left, centred or right alignment, optional word wrap, optionally editable and
// selectable. Offsets are byte offsets. Each run's bytes read in its font's encoding: widths,
// drawing and text regions follow the font's shaping, so a byte range is measured as drawn;
// word wrap and hit testing by point step over whole characters of the run's encoding, so
// neither breaks a line nor places an offset inside a character of several bytes.
//
// Lines end after each '\n' (and, with word wrap, where the next word would not fit); the
// text "a\nb" has two lines, the empty text one. Appending re-lays out only the last line, so
// a long text built by many inserts costs time in proportion to its length.
#pragma once

#include <string>
#include <vector>

#include "host/interface/HostView.h"

class HostTextView : public HostView {
public:
	HostTextView(HostRect frame, const char* name, HostRect textRect, uint32 resizingMode, uint32 flags);
	HostTextView(HostRect frame, const char* name, HostRect textRect, const HostFont* font,
		const HostColor* color, uint32 resizingMode, uint32 flags);
	~HostTextView() override;

	// Text.
	// The whole text, NUL-terminated, valid until the next change.
	const char* Text() const { return fText.c_str(); }
	int32 TextLength() const { return static_cast<int32>(fText.size()); }
	// Replaces the text (in the style for inserted text); the insertion point goes to its end.
	void SetText(const char* text);
	void SetText(const char* text, int32 length);
	// Inserts at the insertion point, which then follows the inserted bytes, so consecutive
	// inserts append.
	void Insert(const char* text);
	void Insert(const char* text, int32 length);
	void Insert(int32 offset, const char* text, int32 length);
	void Delete(int32 start, int32 end);
	char ByteAt(int32 offset) const;

	// Style.
	// With a selection: the mask's font attributes and, if given, the colour for the selected
	// bytes. Without one: for text inserted next (and, when not stylable, for all of the text).
	void SetFontAndColor(const HostFont* font, uint32 mask = HOST_FONT_ALL, const HostColor* color = nullptr);
	void SetFontAndColor(int32 start, int32 end, const HostFont* font, uint32 mask = HOST_FONT_ALL,
		const HostColor* color = nullptr);
	void GetFontAndColor(int32 offset, HostFont* font, HostColor* color = nullptr) const;
	void SetAlignment(host_alignment alignment);
	host_alignment Alignment() const { return fAlignment; }
	void SetStylable(bool stylable) { fStylable = stylable; }
	bool IsStylable() const { return fStylable; }
	void SetWordWrap(bool wrap);
	bool DoesWordWrap() const { return fWordWrap; }
	void MakeEditable(bool editable = true) { fEditable = editable; }
	bool IsEditable() const { return fEditable; }
	void MakeSelectable(bool selectable = true) { fSelectable = selectable; }
	bool IsSelectable() const { return fSelectable; }

	// Selection (the insertion point is an empty selection).
	void Select(int32 start, int32 end);
	void GetSelection(int32* start, int32* end) const;

	// Geometry.
	HostRect TextRect() const { return fTextRect; }
	void SetTextRect(HostRect rect);
	int32 CountLines() const { return static_cast<int32>(fLines.size()); }
	int32 CurrentLine() const { return LineAt(fSelStart); }
	// The line holding the offset (clamped to the text).
	int32 LineAt(int32 offset) const;
	int32 LineAt(HostPoint point) const;
	// Where a line begins; for the line after the last, the text length; 0 for a negative line.
	int32 OffsetAt(int32 line) const;
	int32 OffsetAt(HostPoint point) const;
	// The left-top of the character at the offset, and its line's height.
	HostPoint PointAt(int32 offset, float* height = nullptr) const;
	float LineWidth(int32 line = 0) const;
	float LineHeight(int32 line = 0) const;
	float TextHeight(int32 startLine, int32 endLine) const;
	// The area of the bytes [start, end) as rectangles, one per line; empty for an empty or
	// negative range.
	void GetTextRegion(int32 start, int32 end, HostRegion* region) const;
	// Marks the range the way a selection is shown: inverts its area now.
	void Highlight(int32 start, int32 end);
	// Scrolls the least distance that brings the offset's line into view.
	void ScrollToOffset(int32 offset);
	void ScrollToSelection() { ScrollToOffset(fSelStart); }

	// Hooks.
	void Draw(HostRect updateRect) override;
	void FrameResized(float width, float height) override;
	void MouseDown(HostPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void AttachedToWindow() override;
	void TargetedByScrollView(HostView* scrollView) override;
	void MakeFocus(bool focus = true) override;

private:
	struct Run {
		int32 offset;
		HostFont font;
		HostColor color;
		const HostGlyphSet* glyphs;
	};
	struct Line {
		int32 offset;
		float top;    // from the text rectangle's top
		float height;
		float ascent;
		// Measured when first wanted (alignment, LineWidth): shaping every line of a long text
		// in a complex script at each layout would cost more than the whole rest of a load.
		mutable float width;
	};
	static constexpr float kUnmeasured { -1 };

	void _Init(HostRect textRect, const HostFont* font, const HostColor* color);
	int32 _RunAt(int32 offset) const;
	void _SplitRunAt(int32 offset);
	void _MergeRuns();
	void _InsertBytes(int32 offset, const char* text, int32 length, const Run& style);
	// Lays out again from the line that holds `offset` to the end.
	void _Layout(int32 offset);
	float _Advance(int32 start, int32 end) const;
	float _LineLeft(int32 index) const;
	float _LineWidth(int32 index) const;
	// The bytes of the character at `offset` in its run's encoding: at least 1, at most to `end`.
	int32 _CharacterBytes(int32 offset, int32 end) const;
	int32 _LineEnd(int32 line) const;
	void _UpdateScrollBar();
	void _InvalidateFromLine(int32 line);

	std::string fText;
	std::vector<Run> fRuns;
	Run fInsertStyle;
	std::vector<Line> fLines;
	HostRect fTextRect;
	host_alignment fAlignment { HOST_ALIGN_LEFT };
	bool fStylable { false };
	bool fWordWrap { true };
	bool fEditable { true };
	bool fSelectable { true };
	int32 fSelStart { 0 };
	int32 fSelEnd { 0 };
};
