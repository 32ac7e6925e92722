/*
 * Centres a box over its owner, with the rectangle arithmetic kept apart from the widgets. Sums
 * are done on whole frames, and the margins are added back last because setGeometry takes client
 * coordinates.
 */
#include "app/DialogPlacement.h"

#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QWidget>
#include <algorithm>

namespace vorel {

QPoint CentredClientPosition(const QRect& ownerFrame, const QRect& ownerClient,
                             const QSize& clientSize, const QRect& screen) {
    const int left = ownerClient.left() - ownerFrame.left();
    const int top = ownerClient.top() - ownerFrame.top();
    const QSize frameSize(clientSize.width() + ownerFrame.width() - ownerClient.width(),
                          clientSize.height() + ownerFrame.height() - ownerClient.height());
    // An owner frame at 100, 400 wide, and a box frame 200 wide give 100 + 200 / 2 = 200; a left
    // margin of 4 then puts the client at 204.
    int x = ownerFrame.left() + (ownerFrame.width() - frameSize.width()) / 2;
    int y = ownerFrame.top() + (ownerFrame.height() - frameSize.height()) / 2;
    if (!screen.isEmpty()) {
        // QRect::right() is the last pixel inside, hence the + 1. The outer max wins when the
        // frame is larger than the screen, keeping its top-left corner in view.
        x = std::max(screen.left(), std::min(x, screen.right() + 1 - frameSize.width()));
        y = std::max(screen.top(), std::min(y, screen.bottom() + 1 - frameSize.height()));
    }
    return {x + left, y + top};
}

void CentreOverOwner(QWidget& box) {
    const QWidget* parent = box.parentWidget();
    if (parent == nullptr || !box.isWindow()) return;
    const QWidget* owner = parent->window();
    const QScreen* screen = owner->screen();
    const QPoint client = CentredClientPosition(owner->frameGeometry(), owner->geometry(),
                                                box.size(),
                                                screen ? screen->availableGeometry() : QRect());
    // The client rectangle: a move() of a window that was never mapped would place its client,
    // and of one that was, its frame.
    box.setGeometry(QRect(client, box.size()));
}

}  // namespace vorel
