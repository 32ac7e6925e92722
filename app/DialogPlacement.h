#pragma once

class QPoint;
class QSize;
class QRect;
class QWidget;

namespace vorel {

// The client area's top-left corner for a box of clientSize whose frame is centred over the
// owner's frame (ownerFrame, ownerClient: the owner's frame and client rectangles on the screen),
// kept inside screen. The box is given the owner's frame margins: the window manager adds the
// box's own only once it is mapped.
QPoint CentredClientPosition(const QRect& ownerFrame, const QRect& ownerClient,
                             const QSize& clientSize, const QRect& screen);

// Places box (a top-level window with a parent) so that its frame is centred over the frame of
// its parent's window, as the desktop places a message box over the window that asks. Call it
// once the box has its final size and before it is mapped. Without a parent it does nothing.
void CentreOverOwner(QWidget& box);

}  // namespace vorel
