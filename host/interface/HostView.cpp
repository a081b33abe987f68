/*
 * Each view is a node in a tree of views that is attached to a window or a bitmap. A view holds
 * its frame in its parent's coordinates and a scroll offset, and it converts coordinates by
 * walking up its parents to window coordinates. Attaching and detaching set the window and bitmap
 * for the whole subtree and run the attach and detach hooks in a fixed order. Geometry changes
 * invalidate areas of the window, always clipped to the visible area that all ancestors allow.
 * Drawing takes one of two paths: during a paint pass, _Paint binds the painter to a clip, erases,
 * calls Draw and then paints the children. Outside a paint pass, each drawing call binds the
 * painter on demand, and _FinishDirectDrawing later adds the touched area to the window's changed
 * region.
 */
#include "host/interface/HostView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/interface/HostBitmap.h"
#include "host/app/HostMessage.h"
#include "host/interface/HostScrollBar.h"
#include "host/interface/HostWindow.h"

HostView::HostView(HostRect frame, const char* name, uint32 resizingMode, uint32 flags)
	:
	HostHandler(name),
	fFrame(frame.IsValid() ? frame : HostRect(frame.left, frame.top, frame.left, frame.top)),
	fResizingMode(resizingMode),
	fFlags(flags)
{
	// An invalid frame becomes a one-pixel view at its left-top rather than undefined geometry.
	if (!std::isfinite(fFrame.left) || !std::isfinite(fFrame.top))
		fFrame = HostRect(0, 0, 0, 0);
	// The size is capped at 32767 pixels, the same cap that ResizeTo uses.
	fFrame.right = std::min(fFrame.right, fFrame.left + 32767);
	fFrame.bottom = std::min(fFrame.bottom, fFrame.top + 32767);
}

void HostView::operator delete(HostView* view, std::destroying_delete_t)
{
	// Runs before any destructor, while the view is still whole: a view deleted in its tree
	// hears DetachedFromWindow through its own overrides (a destructor could only reach
	// HostView's), so what it installed in the window goes with it.
	void* storage = dynamic_cast<void*>(view);
	if (view->fParent != nullptr)
		view->fParent->RemoveChild(view);
	else if (view->fWindow != nullptr || view->fBitmap != nullptr) {
		view->_CallAllDetached();
		view->_Detach();
	}
	// The destructor is virtual, so this runs the derived destructors too. Detaching already
	// happened above, so the destructor sees a view with no parent and no window.
	view->~HostView();
	::operator delete(storage);
}

HostView::~HostView()
{
	// Scroll bars that outlive their target stop pointing at it.
	if (fVerticalBar != nullptr && fVerticalBar->fTarget == this)
		fVerticalBar->fTarget = nullptr;
	if (fHorizontalBar != nullptr && fHorizontalBar->fTarget == this)
		fHorizontalBar->fTarget = nullptr;
	if (fParent != nullptr)
		fParent->RemoveChild(this);
	else if (fWindow != nullptr || fBitmap != nullptr)
		_Detach();
	// The list is moved out first, and each child's parent is cleared, so a child being deleted
	// never calls RemoveChild on this view while the loop walks its children.
	std::vector<HostView*> children;
	children.swap(fChildren);
	for (HostView* child : children) {
		child->fParent = nullptr;
		delete child;
	}
}

void HostView::AddChild(HostView* child, HostView* before)
{
	if (child == nullptr || child == this || child->fParent != nullptr)
		return;
	// A view cannot hold one of its own ancestors.
	for (HostView* up = this; up != nullptr; up = up->fParent) {
		if (up == child)
			return;
	}
	// A `before` that is not a child (including null) appends the child at the end.
	auto at = std::find(fChildren.begin(), fChildren.end(), before);
	fChildren.insert(at, child);
	child->fParent = this;
	// The parent becomes the child's next handler, so messages the child does not handle go up the
	// tree.
	child->SetNextHandler(this);
	if (fWindow != nullptr || fBitmap != nullptr) {
		child->_Attach(fWindow, fBitmap);
		child->_CallAllAttached();
		child->Invalidate();
	}
}

bool HostView::RemoveChild(HostView* child)
{
	auto at = std::find(fChildren.begin(), fChildren.end(), child);
	if (child == nullptr || at == fChildren.end())
		return false;
	if (child->fWindow != nullptr || child->fBitmap != nullptr) {
		// The area the child covered is invalidated while it is still attached, because
		// _VisibleArea needs the window and the parent chain.
		if (child->fWindow != nullptr && !child->IsHidden()) {
			host_clipping_rect area = child->_VisibleArea();
			child->fWindow->_Invalidate(area);
		}
		child->_CallAllDetached();
		child->_Detach();
	}
	// The child is looked up again because the detach hooks may have changed the list, and `at`
	// may no longer be valid.
	fChildren.erase(std::find(fChildren.begin(), fChildren.end(), child));
	child->fParent = nullptr;
	child->SetNextHandler(nullptr);
	return true;
}

bool HostView::RemoveSelf()
{
	return fParent != nullptr && fParent->RemoveChild(this);
}

HostView* HostView::ChildAt(int32 index) const
{
	if (index < 0 || index >= CountChildren())
		return nullptr;
	return fChildren[index];
}

HostView* HostView::Parent() const
{
	// The window's own top view is not a parent the program sees.
	if (fParent != nullptr && fParent->fParent == nullptr && fWindow != nullptr
		&& fWindow->fTopView.get() == fParent)
		return nullptr;
	if (fParent != nullptr && fParent->fParent == nullptr && fBitmap != nullptr)
		return nullptr;
	return fParent;
}

HostView* HostView::FindView(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	// The search is depth first, checking this view before its children and earlier children
	// before later ones.
	if (std::strcmp(Name(), name) == 0)
		return const_cast<HostView*>(this);
	for (HostView* child : fChildren) {
		if (HostView* found = child->FindView(name))
			return found;
	}
	return nullptr;
}

HostRect HostView::Bounds() const
{
	// Bounds keep the frame's size and place its left-top at the scroll offset, so scrolling
	// changes which local coordinates are visible.
	return HostRect(fScroll.x, fScroll.y, fScroll.x + fFrame.Width(), fScroll.y + fFrame.Height());
}

void HostView::_Attach(HostWindow* window, HostBitmap* bitmap)
{
	_SetWindowOfTree(window, bitmap);
}

void HostView::_SetWindowOfTree(HostWindow* window, HostBitmap* bitmap)
{
	fWindow = window;
	fBitmap = bitmap;
	// The painter was bound for the old target and offset, so it is unbound, to be bound again
	// when next drawn.
	fPainter.Unbind();
	fDirectBound = false;
	if (window != nullptr)
		window->AddHandler(this);
	for (HostView* child : fChildren)
		child->_SetWindowOfTree(window, bitmap);
}

void HostView::_CallAllAttached()
{
	// Each view hears AttachedToWindow before its children, AllAttached after them.
	AttachedToWindow();
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->_CallAllAttached();
	AllAttached();
}

void HostView::_CallAllDetached()
{
	DetachedFromWindow();
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->_CallAllDetached();
	AllDetached();
}

void HostView::_Detach()
{
	// Children are detached first, so each one leaves the window before its parent does.
	for (HostView* child : fChildren)
		child->_Detach();
	if (fWindow != nullptr) {
		fWindow->_ForgetView(this);
		fWindow->RemoveHandler(this);
	}
	fPainter.Unbind();
	fDirectBound = false;
	fWindow = nullptr;
	fBitmap = nullptr;
}

bool HostView::IsHidden() const
{
	for (const HostView* view = this; view != nullptr; view = view->fParent) {
		if (view->fHidden)
			return true;
	}
	return false;
}

void HostView::Hide()
{
	if (fHidden)
		return;
	// The area is invalidated before fHidden is set, since a hidden view's _VisibleArea is empty.
	if (fWindow != nullptr)
		fWindow->_Invalidate(_VisibleArea());
	fHidden = true;
	_InvalidateBindings();
}

void HostView::Show()
{
	if (!fHidden)
		return;
	fHidden = false;
	_InvalidateBindings();
	Invalidate();
}

void HostView::ConvertToParent(HostPoint* point) const
{
	// For example, a view at (10, 20) scrolled to (0, 5) maps its point (0, 0) to (10, 15) in its
	// parent. If the parent sits at (100, 0) with no scroll, the same point is (110, 15) one level
	// up.
	point->x += fFrame.left - fScroll.x;
	point->y += fFrame.top - fScroll.y;
}

void HostView::ConvertFromParent(HostPoint* point) const
{
	point->x -= fFrame.left - fScroll.x;
	point->y -= fFrame.top - fScroll.y;
}

HostPoint HostView::_TargetOffset() const
{
	HostPoint offset;
	// Adds each ancestor's frame offset less its scroll, from this view up to the root, which
	// gives window coordinates.
	for (const HostView* view = this; view != nullptr; view = view->fParent)
		view->ConvertToParent(&offset);
	return offset;
}

HostPoint HostView::ConvertToWindow(HostPoint point) const
{
	return point + _TargetOffset();
}

HostPoint HostView::ConvertFromWindow(HostPoint point) const
{
	return point - _TargetOffset();
}

HostRect HostView::ConvertToWindow(HostRect rect) const
{
	return rect.OffsetByCopy(_TargetOffset());
}

HostRect HostView::ConvertFromWindow(HostRect rect) const
{
	HostPoint offset = _TargetOffset();
	return rect.OffsetByCopy(-offset.x, -offset.y);
}

HostPoint HostView::ConvertToScreen(HostPoint point) const
{
	HostPoint where = ConvertToWindow(point);
	if (fWindow != nullptr)
		where += fWindow->Frame().LeftTop();
	return where;
}

host_clipping_rect HostView::_VisibleArea() const
{
	// A hidden view has no area, returned as an empty rectangle from 0 to −1.
	if (IsHidden())
		return { 0, 0, -1, -1 };
	host_clipping_rect area = host_pixel_rect(ConvertToWindow(Bounds()));
	for (const HostView* up = fParent; up != nullptr; up = up->fParent)
		area = host_intersect(area, host_pixel_rect(up->ConvertToWindow(up->Bounds())));
	return area;
}

void HostView::MoveTo(HostPoint where)
{
	if (where == fFrame.LeftTop() || !std::isfinite(where.x) || !std::isfinite(where.y))
		return;
	// The old place is invalidated before the move and the new place after it, so both get
	// redrawn.
	if (fWindow != nullptr)
		fWindow->_Invalidate(_VisibleArea());
	fFrame.OffsetTo(where);
	_InvalidateBindings();
	if (fWindow != nullptr) {
		Invalidate();
		if (fFlags & HOST_FRAME_EVENTS)
			FrameMoved(where);
	}
}

void HostView::ResizeTo(float width, float height)
{
	// `width == width` is false only for NaN, so NaN sizes are ignored.
	if (!(width == width) || !(height == height))
		return;
	// Wider than any surface is as wide as the widest one.
	width = std::clamp(width, 0.0f, 32767.0f);
	height = std::clamp(height, 0.0f, 32767.0f);
	float dw = width - fFrame.Width();
	float dh = height - fFrame.Height();
	if (dw == 0 && dh == 0)
		return;
	if (fWindow != nullptr)
		fWindow->_Invalidate(_VisibleArea());
	fFrame.right = fFrame.left + width;
	fFrame.bottom = fFrame.top + height;
	// Children adjust to the change in size before the bindings and invalidation, so the redraw
	// sees their new frames.
	for (HostView* child : fChildren)
		child->_ParentResized(dw, dh);
	_InvalidateBindings();
	if (fWindow != nullptr) {
		Invalidate();
		if (fFlags & HOST_FRAME_EVENTS)
			FrameResized(width, height);
	}
}

void HostView::_ParentResized(float dw, float dh)
{
	// Each side follows the parent side its rule names; centred sides move by half.
	auto follow = [](uint32 rule, float delta) -> float {
		switch (rule) {
			case 2: return delta;
			case 3: return delta / 2;
			default: return 0;
		}
	};
	uint32 mode = fResizingMode;
	// The resizing mode holds four 4-bit rules: left, top, right and bottom, from the high nibble
	// to the low one. Rule 2 follows the full change and rule 3 half of it, and any other rule
	// keeps that side in place. For example, with rule 3 on both left and right and the parent 20
	// pixels wider, both sides move by 10, so the view stays centred.
	float left = follow((mode >> 12) & 0xf, dw);
	float top = follow((mode >> 8) & 0xf, dh);
	float right = follow((mode >> 4) & 0xf, dw);
	float bottom = follow(mode & 0xf, dh);
	if (left == 0 && top == 0 && right == 0 && bottom == 0)
		return;
	HostRect frame(fFrame.left + left, fFrame.top + top, fFrame.right + right, fFrame.bottom + bottom);
	// A shrinking parent can push a side past the opposite one. The frame is then kept at zero
	// size rather than becoming inverted.
	if (frame.right < frame.left)
		frame.right = frame.left;
	if (frame.bottom < frame.top)
		frame.bottom = frame.top;
	if (frame.LeftTop() != fFrame.LeftTop())
		MoveTo(frame.LeftTop());
	if (frame.Width() != fFrame.Width() || frame.Height() != fFrame.Height())
		ResizeTo(frame.Width(), frame.Height());
}

void HostView::ScrollTo(HostPoint where)
{
	if (where == fScroll || !std::isfinite(where.x) || !std::isfinite(where.y))
		return;
	HostPoint delta = where - fScroll;
	fScroll = where;
	_InvalidateBindings();
	// Whole-pixel scrolls move the pixels already drawn and redraw only what comes into view.
	if (!_ScrollPixels(delta))
		Invalidate();
	if (fVerticalBar != nullptr)
		fVerticalBar->_TargetScrolled(where.y);
	if (fHorizontalBar != nullptr)
		fHorizontalBar->_TargetScrolled(where.x);
}

bool HostView::_ScrollPixels(HostPoint delta)
{
	// Pixels can be moved only in an attached, visible view that is not in the middle of Draw, and
	// only by whole pixels. A scroll larger than the visible area moves nothing into view, so it
	// is simply redrawn.
	if (fWindow == nullptr || fDrawing || IsHidden() || delta.x != std::floor(delta.x)
		|| delta.y != std::floor(delta.y))
		return false;
	host_clipping_rect area = _VisibleArea();
	if (!area.IsValid() || std::fabs(delta.x) > area.right - area.left
		|| std::fabs(delta.y) > area.bottom - area.top)
		return false;
	// Views drawn over this one (later siblings of it or of an ancestor) would move with it.
	for (const HostView* view = this; view->fParent != nullptr; view = view->fParent) {
		const auto& siblings = view->fParent->fChildren;
		auto after = std::find(siblings.begin(), siblings.end(), view);
		for (++after; after != siblings.end(); ++after) {
			if (!(*after)->fHidden && host_intersect((*after)->_VisibleArea(), area).IsValid())
				return false;
		}
	}
	// The content moves opposite to the scroll: scrolling down by 10 moves the drawn pixels up by
	// 10.
	fWindow->_ScrollArea(area, -static_cast<int32>(delta.x), -static_cast<int32>(delta.y));
	return true;
}

void HostView::_InvalidateBindings()
{
	// Any direct drawing is finished first so that its touched area reaches the window before the
	// binding goes. While Draw runs, the painter stays bound.
	if (fDirectBound)
		_FinishDirectDrawing();
	if (!fDrawing)
		fPainter.Unbind();
	// The children's window offsets and clips depend on this view's geometry, so their bindings go
	// as well.
	for (HostView* child : fChildren)
		child->_InvalidateBindings();
}

HostView* HostView::_ViewAt(HostPoint windowPoint)
{
	// A hidden view hides its whole subtree from hit testing.
	if (fHidden)
		return nullptr;
	HostPoint local = ConvertFromWindow(windowPoint);
	if (!Bounds().Contains(local))
		return nullptr;
	// Later children lie on top.
	for (auto it = fChildren.rbegin(); it != fChildren.rend(); ++it) {
		if (HostView* hit = (*it)->_ViewAt(windowPoint))
			return hit;
	}
	return this;
}

// Hooks: the defaults do nothing.
void HostView::AttachedToWindow() {}
void HostView::AllAttached() {}
void HostView::DetachedFromWindow() {}
void HostView::AllDetached() {}
void HostView::Draw(HostRect) {}
void HostView::MouseDown(HostPoint) {}
void HostView::MouseUp(HostPoint) {}
void HostView::MouseMoved(HostPoint, uint32, const HostMessage*) {}
void HostView::KeyUp(const char*, int32) {}
void HostView::FrameMoved(HostPoint) {}
void HostView::FrameResized(float, float) {}
void HostView::Pulse() {}
void HostView::WindowActivated(bool) {}
void HostView::TargetedByScrollView(HostView*) {}

void HostView::KeyDown(const char* bytes, int32 numBytes)
{
	// Unused keys go on to the parent, as the platform's views do.
	if (fParent != nullptr && Parent() != nullptr)
		fParent->KeyDown(bytes, numBytes);
}

void HostView::MakeFocus(bool focus)
{
	if (fWindow == nullptr)
		return;
	if (focus)
		fWindow->_SetFocus(this);
	else if (fWindow->fFocus == this)
		fWindow->_SetFocus(nullptr);
}

bool HostView::IsFocus() const
{
	return fWindow != nullptr && fWindow->fFocus == this;
}

void HostView::GetPreferredSize(float* width, float* height)
{
	if (width != nullptr)
		*width = fFrame.Width();
	if (height != nullptr)
		*height = fFrame.Height();
}

void HostView::ResizeToPreferred()
{
	float width = fFrame.Width(), height = fFrame.Height();
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
}

void HostView::MessageReceived(HostMessage* message)
{
	if (message->what == HOST_MOUSE_WHEEL_CHANGED) {
		float delta = 0;
		// A wheel event goes to the vertical scroll bar only when the view has one and the message
		// carries a vertical delta. Everything else goes to HostHandler.
		if (fVerticalBar != nullptr && message->FindFloat("wheel_delta_y", &delta) == HOST_OK) {
			fVerticalBar->_Wheel(delta);
			return;
		}
	}
	HostHandler::MessageReceived(message);
}

HostScrollBar* HostView::ScrollBar(host_orientation orientation) const
{
	return orientation == HOST_VERTICAL ? fVerticalBar : fHorizontalBar;
}

void HostView::GetMouse(HostPoint* location, uint32* buttons, bool checkQueue)
{
	HostPoint where;
	uint32 held = 0;
	if (fWindow != nullptr) {
		if (checkQueue) {
			// With checkQueue, the most recently posted mouse state is read under the input lock.
			// Otherwise the state of the event being handled is read. Either way the location
			// comes back in view coordinates, and without a window it is the window origin
			// converted.
			std::lock_guard lock(fWindow->fInputLock);
			where = fWindow->fPostedWhere;
			held = fWindow->fPostedButtons;
		} else {
			where = fWindow->fHandledWhere;
			held = fWindow->fHandledButtons;
		}
	}
	if (location != nullptr)
		*location = ConvertFromWindow(where);
	if (buttons != nullptr)
		*buttons = held;
}

status_t HostView::SetMouseEventMask(uint32 mask, uint32 options)
{
	if (fWindow == nullptr)
		return HOST_ERROR;
	return fWindow->_SetMouseEventMask(this, mask, options);
}

void HostView::SetViewColor(HostColor color)
{
	if (color == fViewColor)
		return;
	fViewColor = color;
	Invalidate();
}

void HostView::SetFont(const HostFont* font, uint32 mask)
{
	if (font != nullptr)
		fPainter.SetFont(*font, mask);
}

void HostView::GetFont(HostFont* font) const
{
	// Font and pen state live in the painter, so they survive unbinding and rebinding.
	if (font != nullptr)
		*font = fPainter.Font();
}

void HostView::SetFontSize(float size)
{
	HostFont font = fPainter.Font();
	font.SetSize(size);
	fPainter.SetFont(font, HOST_FONT_SIZE);
}

void HostView::GetFontHeight(host_font_height* height) const
{
	fPainter.Font().GetHeight(height);
}

float HostView::StringWidth(const char* text) const
{
	return fPainter.Font().StringWidth(text);
}

float HostView::StringWidth(const char* text, int32 length) const
{
	return fPainter.Font().StringWidth(text, length);
}

bool HostView::_PrepareDirectDrawing()
{
	// An existing binding is reused, whether it came from an earlier direct call or from a paint
	// pass in progress.
	if (fPainter.IsBound())
		return true;
	if (fWindow == nullptr && fBitmap == nullptr)
		return false;
	HostPixelTarget target = fWindow != nullptr
		? HostPixelTarget::ForBitmap(fWindow->fFrameBuffer.get())
		: HostPixelTarget::ForBitmap(fBitmap);
	if (!target.IsValid())
		return false;
	// The clip is the visible area, so direct drawing never reaches outside this view or its
	// ancestors.
	fPainter.Bind(target, _TargetOffset(), HostRegion(HostRect(_VisibleArea().left, _VisibleArea().top,
		_VisibleArea().right, _VisibleArea().bottom)));
	fDirectBound = true;
	// The window is told of the direct binding; _FinishDirectDrawing is what later records the
	// touched pixels.
	if (fWindow != nullptr)
		fWindow->_NoteDirectDrawing(this);
	return true;
}

void HostView::_FinishDirectDrawing()
{
	if (!fDirectBound)
		return;
	// Only the pixels actually touched are added to the window's changed region.
	if (fWindow != nullptr && fPainter.Touched().IsValid())
		fWindow->fChanged.Include(fPainter.Touched());
	fPainter.ResetTouched();
	fPainter.Unbind();
	fDirectBound = false;
}

void HostView::_Paint(const HostPixelTarget& target, const host_clipping_rect& area)
{
	if (fHidden)
		return;
	host_clipping_rect visible = host_intersect(_VisibleArea(), area);
	if (!visible.IsValid())
		return;
	// A direct binding is closed first so that its touched area is recorded before the painter is
	// bound for painting.
	if (fDirectBound)
		_FinishDirectDrawing();
	HostRegion clip;
	clip.Include(visible);
	HostPoint offset = _TargetOffset();
	fPainter.Bind(target, offset, clip);
	// The view colour fills the clip before Draw, unless it is transparent, in which case whatever
	// lies below shows through.
	if (!host_is_transparent(fViewColor))
		fPainter.Erase(fViewColor);
	if (fFlags & HOST_WILL_DRAW) {
		// fDrawing tells _ScrollPixels and _InvalidateBindings that a Draw is running. Draw gets
		// the area to redraw in view coordinates.
		fDrawing = true;
		Draw(ConvertFromWindow(HostRect(visible.left, visible.top, visible.right, visible.bottom)));
		fDrawing = false;
	}
	fPainter.Unbind();
	// Children get `visible` as their area, so none of them paints outside this view's visible
	// part.
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->_Paint(target, visible);
}

// Each drawing call binds the painter first, and is skipped when there is no target to draw into.
#define HOST_DRAW(call) \
	do { \
		if (_PrepareDirectDrawing()) \
			fPainter.call; \
	} while (false)

void HostView::FillRect(HostRect rect, const host_pattern& pattern) { HOST_DRAW(FillRect(rect, pattern)); }
void HostView::StrokeRect(HostRect rect, const host_pattern& pattern) { HOST_DRAW(StrokeRect(rect, pattern)); }
void HostView::InvertRect(HostRect rect) { HOST_DRAW(InvertRect(rect)); }

void HostView::StrokeLine(HostPoint to, const host_pattern& pattern)
{
	StrokeLine(PenLocation(), to, pattern);
}

void HostView::StrokeLine(HostPoint from, HostPoint to, const host_pattern& pattern)
{
	// Without a target nothing is drawn, but the pen still moves to `to`, so later relative calls
	// start from the right place.
	if (_PrepareDirectDrawing())
		fPainter.StrokeLine(from, to, pattern);
	else
		fPainter.MovePenTo(to);
}

void HostView::FillTriangle(HostPoint a, HostPoint b, HostPoint c, const host_pattern& pattern)
{
	HOST_DRAW(FillTriangle(a, b, c, pattern));
}

void HostView::StrokeTriangle(HostPoint a, HostPoint b, HostPoint c, const host_pattern& pattern)
{
	HOST_DRAW(StrokeTriangle(a, b, c, pattern));
}

void HostView::FillEllipse(HostRect rect, const host_pattern& pattern) { HOST_DRAW(FillEllipse(rect, pattern)); }

void HostView::BeginLineArray(int32 count)
{
	fPainter.BeginLineArray(count);
}

void HostView::AddLine(HostPoint from, HostPoint to, HostColor color)
{
	// The line is added to the painter even when no target is bound.
	_PrepareDirectDrawing();
	fPainter.AddLine(from, to, color);
}

void HostView::EndLineArray()
{
	_PrepareDirectDrawing();
	fPainter.EndLineArray();
}

void HostView::DrawBitmap(const HostBitmap* bitmap)
{
	DrawBitmap(bitmap, PenLocation());
}

void HostView::DrawBitmap(const HostBitmap* bitmap, HostPoint where) { HOST_DRAW(DrawBitmap(bitmap, where)); }

void HostView::DrawBitmap(const HostBitmap* bitmap, HostRect source, HostRect destination)
{
	HOST_DRAW(DrawBitmap(bitmap, source, destination));
}

void HostView::DrawString(const char* text)
{
	DrawString(text, PenLocation());
}

void HostView::DrawString(const char* text, HostPoint where)
{
	DrawString(text, text == nullptr ? 0 : static_cast<int32>(std::strlen(text)), where);
}

void HostView::DrawString(const char* text, int32 length, HostPoint where)
{
	_PrepareDirectDrawing();
	fPainter.DrawString(text, length, where);
}

#undef HOST_DRAW

void HostView::Invalidate()
{
	Invalidate(Bounds());
}

void HostView::Invalidate(HostRect rect)
{
	// The rectangle is in view coordinates. It is converted to window pixels and clipped to the
	// visible area, and nothing is invalidated without a window or for an invalid rectangle.
	if (fWindow == nullptr || !rect.IsValid())
		return;
	host_clipping_rect area = host_intersect(host_pixel_rect(ConvertToWindow(rect)), _VisibleArea());
	if (area.IsValid())
		fWindow->_Invalidate(area);
}

void HostView::Sync()
{
	// Sync only ends direct drawing so that its touched area reaches the window's changed region.
	// Flush does no more than Sync.
	if (fDirectBound)
		_FinishDirectDrawing();
}

void HostView::Flush()
{
	Sync();
}
