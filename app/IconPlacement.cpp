/*
 * Centres an icon: a 33-pixel client and a 32-pixel icon give offset 1.
 */
#include "app/IconPlacement.h"

namespace vorel {

QPoint IconPosition(const QSize& client, const QSize& icon) {
    const int x = (client.width() - icon.width() + 1) / 2;
    const int y = (client.height() - icon.height() + 1) / 2;
    return {x, y};
}

}  // namespace vorel
