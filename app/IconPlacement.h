#pragma once
#include <QPoint>
#include <QSize>

namespace vorel {

// Where the icon of the minimised window is drawn: centred in the client area, the half
// rounded up and the division truncating toward zero, so a client narrower than the icon gives
// (client - icon + 1) / 2 (0 and 32 give -15, not -16).
QPoint IconPosition(const QSize& client, const QSize& icon);

}  // namespace vorel
