// A rectangle of a window (or of an offscreen bitmap) that draws itself and answers the mouse
// and the keyboard. Views form a tree; a view's frame is in its parent's coordinates, its
// bounds in its own (the left-top of the bounds is the scrolling offset).
//
// Threads: every operation runs on the thread of the window that holds the view, or on a
// thread that holds the window's lock (a view in an offscreen bitmap: with the bitmap locked,
// or before anyone else sees it). A view in no window may be built and arranged by any one
// thread. Drawing calls made outside Draw (between messages) draw at once into the window's
// frame buffer and reach the display when the window's thread next flushes.
#pragma once

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "host/support/HostColor.h"
#include "host/interface/HostFont.h"
#include "host/app/HostHandler.h"
#include "host/interface/HostInterfaceDefs.h"
#include "host/interface/HostPainter.h"
#include "host/support/HostRect.h"
#include "host/interface/HostRegion.h"

class HostBitmap;
class HostMessage;
class HostScrollBar;
class HostWindow;

class HostView : public HostHandler {
public:
	HostView(HostRect frame, const char* name, uint32 resizingMode, uint32 flags);
	// Deletes the children. A view still in a tree is taken out of it first.
	~HostView() override;
	// `delete` of a view still in a window (or bitmap) first detaches it with its hooks,
	// DetachedFromWindow and AllDetached, called while the whole object still lives.
	void operator delete(HostView* view, std::destroying_delete_t);
	// The plain pair, for a constructor that throws.
	static void* operator new(size_t size) { return ::operator new(size); }
	static void operator delete(void* storage) { ::operator delete(storage); }

	HostView(const HostView&) = delete;
	HostView& operator=(const HostView&) = delete;

	// The tree.
	virtual void AddChild(HostView* child, HostView* before = nullptr);
	virtual bool RemoveChild(HostView* child);
	bool RemoveSelf();
	int32 CountChildren() const { return static_cast<int32>(fChildren.size()); }
	HostView* ChildAt(int32 index) const;
	HostView* Parent() const;
	HostWindow* Window() const { return fWindow; }
	// The view with that name in this view's subtree (this view included), or null.
	HostView* FindView(const char* name) const;

	// Geometry.
	HostRect Frame() const { return fFrame; }
	HostRect Bounds() const;
	void MoveTo(HostPoint where);
	void MoveTo(float x, float y) { MoveTo(HostPoint(x, y)); }
	void MoveBy(float dx, float dy) { MoveTo(fFrame.left + dx, fFrame.top + dy); }
	void ResizeTo(float width, float height);
	void ResizeBy(float dw, float dh) { ResizeTo(fFrame.Width() + dw, fFrame.Height() + dh); }
	virtual void ScrollTo(HostPoint where);
	void ScrollBy(float dx, float dy) { ScrollTo(HostPoint(fScroll.x + dx, fScroll.y + dy)); }
	uint32 ResizingMode() const { return fResizingMode; }
	void SetResizingMode(uint32 mode) { fResizingMode = mode; }
	uint32 Flags() const { return fFlags; }
	void SetFlags(uint32 flags) { fFlags = flags; }
	virtual void Hide();
	virtual void Show();
	// Hidden by itself or by an ancestor.
	bool IsHidden() const;

	void ConvertToParent(HostPoint* point) const;
	void ConvertFromParent(HostPoint* point) const;
	HostPoint ConvertToWindow(HostPoint point) const;
	HostPoint ConvertFromWindow(HostPoint point) const;
	HostRect ConvertToWindow(HostRect rect) const;
	HostRect ConvertFromWindow(HostRect rect) const;
	HostPoint ConvertToScreen(HostPoint point) const;

	// Hooks.
	virtual void AttachedToWindow();
	virtual void AllAttached();
	virtual void DetachedFromWindow();
	virtual void AllDetached();
	virtual void Draw(HostRect updateRect);
	virtual void MouseDown(HostPoint where);
	virtual void MouseUp(HostPoint where);
	virtual void MouseMoved(HostPoint where, uint32 transit, const HostMessage* dragMessage);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void KeyUp(const char* bytes, int32 numBytes);
	virtual void FrameMoved(HostPoint newPosition);
	virtual void FrameResized(float newWidth, float newHeight);
	virtual void Pulse();
	virtual void WindowActivated(bool active);
	virtual void MakeFocus(bool focus = true);
	virtual void GetPreferredSize(float* width, float* height);
	virtual void ResizeToPreferred();
	virtual void TargetedByScrollView(HostView* scrollView);
	// Unhandled messages, and the wheel, go up the tree to the window.
	void MessageReceived(HostMessage* message) override;

	bool IsFocus() const;

	// Input.
	// The pointer in this view's coordinates and the buttons held. With checkQueue, the newest
	// state the window has been sent, including events still queued; without, the state of the
	// event being handled.
	void GetMouse(HostPoint* location, uint32* buttons, bool checkQueue = true);
	// Until the buttons are released, every pointer event (HOST_POINTER_EVENTS) goes to this view.
	status_t SetMouseEventMask(uint32 mask, uint32 options = 0);

	// Colours and state.
	void SetViewColor(HostColor color);
	void SetViewColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { SetViewColor(HostColor { r, g, b, a }); }
	HostColor ViewColor() const { return fViewColor; }
	void SetHighColor(HostColor color) { fPainter.SetHighColor(color); }
	void SetHighColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { SetHighColor(HostColor { r, g, b, a }); }
	HostColor HighColor() const { return fPainter.HighColor(); }
	void SetLowColor(HostColor color) { fPainter.SetLowColor(color); }
	void SetLowColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { SetLowColor(HostColor { r, g, b, a }); }
	HostColor LowColor() const { return fPainter.LowColor(); }
	void SetDrawingMode(host_drawing_mode mode) { fPainter.SetDrawingMode(mode); }
	host_drawing_mode DrawingMode() const { return fPainter.DrawingMode(); }
	void PushState() { fPainter.PushState(); }
	void PopState() { fPainter.PopState(); }
	void SetOrigin(HostPoint origin) { fPainter.SetOrigin(origin); }
	HostPoint Origin() const { return fPainter.Origin(); }
	void ConstrainClippingRegion(HostRegion* region) { fPainter.ConstrainClippingRegion(region); }
	void SetPenSize(float size) { fPainter.SetPenSize(size); }
	float PenSize() const { return fPainter.PenSize(); }
	void MovePenTo(HostPoint point) { fPainter.MovePenTo(point); }
	void MovePenTo(float x, float y) { fPainter.MovePenTo(HostPoint(x, y)); }
	HostPoint PenLocation() const { return fPainter.PenLocation(); }

	// Fonts.
	virtual void SetFont(const HostFont* font, uint32 mask = HOST_FONT_ALL);
	void GetFont(HostFont* font) const;
	void SetFontSize(float size);
	void GetFontHeight(host_font_height* height) const;
	float StringWidth(const char* text) const;
	float StringWidth(const char* text, int32 length) const;

	// Drawing, in this view's coordinates.
	void FillRect(HostRect rect, const host_pattern& pattern = HOST_SOLID_HIGH);
	void StrokeRect(HostRect rect, const host_pattern& pattern = HOST_SOLID_HIGH);
	void InvertRect(HostRect rect);
	void StrokeLine(HostPoint to, const host_pattern& pattern = HOST_SOLID_HIGH);
	void StrokeLine(HostPoint from, HostPoint to, const host_pattern& pattern = HOST_SOLID_HIGH);
	void FillTriangle(HostPoint a, HostPoint b, HostPoint c, const host_pattern& pattern = HOST_SOLID_HIGH);
	void StrokeTriangle(HostPoint a, HostPoint b, HostPoint c, const host_pattern& pattern = HOST_SOLID_HIGH);
	void FillEllipse(HostRect rect, const host_pattern& pattern = HOST_SOLID_HIGH);
	void BeginLineArray(int32 count);
	void AddLine(HostPoint from, HostPoint to, HostColor color);
	void EndLineArray();
	// At the pen location (the origin unless moved), at a point, or from a source rectangle of
	// the bitmap into a destination rectangle (scaled when the sizes differ). The asynchronous
	// forms are the same here: drawing is always finished when the call returns.
	void DrawBitmap(const HostBitmap* bitmap);
	void DrawBitmap(const HostBitmap* bitmap, HostPoint where);
	void DrawBitmap(const HostBitmap* bitmap, HostRect source, HostRect destination);
	void DrawBitmapAsync(const HostBitmap* bitmap) { DrawBitmap(bitmap); }
	void DrawBitmapAsync(const HostBitmap* bitmap, HostPoint where) { DrawBitmap(bitmap, where); }
	void DrawBitmapAsync(const HostBitmap* bitmap, HostRect source, HostRect destination)
	{
		DrawBitmap(bitmap, source, destination);
	}
	void DrawString(const char* text);
	void DrawString(const char* text, HostPoint where);
	void DrawString(const char* text, int32 length, HostPoint where);

	// Schedules a redraw of the rectangle (all of the bounds without one) on the window's
	// thread; requests coalesce until the window next redraws.
	void Invalidate();
	void Invalidate(HostRect rect);
	// Drawing is synchronous here, so these only mark what was drawn for the display.
	void Sync();
	void Flush();

	// The scroll bar a scroll view gave this view (wheel events go to it), or null.
	HostScrollBar* ScrollBar(host_orientation orientation) const;

protected:
	// The drawing state, for subclasses that draw with it directly.
	HostPainter& Painter() { return fPainter; }

private:
	friend class HostWindow;
	friend class HostBitmap;
	friend class HostScrollBar;

	// Attaching: `window` for a window's tree, `bitmap` for an offscreen one.
	void _Attach(HostWindow* window, HostBitmap* bitmap);
	void _Detach();
	void _CallAllAttached();
	void _CallAllDetached();
	// Paints this view and its children into the target, limited to `area` (target coordinates).
	void _Paint(const HostPixelTarget& target, const host_clipping_rect& area);
	// The view's bounds in the coordinates of its window or bitmap, clipped by its ancestors.
	host_clipping_rect _VisibleArea() const;
	HostPoint _TargetOffset() const;
	// Makes drawing calls outside Draw go straight to the window's buffer or the bitmap.
	bool _PrepareDirectDrawing();
	void _FinishDirectDrawing();
	void _InvalidateBindings();
	// Moves the drawn pixels for a scroll; false when the view must be redrawn instead.
	bool _ScrollPixels(HostPoint delta);
	void _ParentResized(float dw, float dh);
	HostView* _ViewAt(HostPoint windowPoint);
	void _SetWindowOfTree(HostWindow* window, HostBitmap* bitmap);

	HostRect fFrame;
	HostPoint fScroll;
	uint32 fResizingMode { HOST_FOLLOW_LEFT_TOP };
	uint32 fFlags { 0 };
	HostView* fParent { nullptr };
	std::vector<HostView*> fChildren;
	HostWindow* fWindow { nullptr };
	HostBitmap* fBitmap { nullptr };
	bool fHidden { false };
	HostColor fViewColor { 255, 255, 255, 255 };
	HostPainter fPainter;
	bool fDrawing { false };     // inside Draw of the window's paint pass
	bool fDirectBound { false }; // bound for drawing calls outside Draw
	HostScrollBar* fVerticalBar { nullptr };
	HostScrollBar* fHorizontalBar { nullptr };
};
