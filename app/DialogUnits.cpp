/*
 * Converts template measurements to pixels and applies them to Qt dialogs. The font fixes the base
 * units and these fix each size, so the font has to be set before anything is measured.
 */
#include "app/DialogUnits.h"

#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <algorithm>
#include <QStringList>

#include "app/ProgramImages.h"

namespace vorel {

QFont DialogFont() {
    const QStringList families = QFontDatabase::families();
    QString chosen;
    for (const QString& wanted : {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                                  QStringLiteral("IPAPGothic")}) {
        if (families.contains(wanted)) {
            chosen = wanted;
            break;
        }
    }
    if (chosen.isEmpty()) {
        const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
        if (!japanese.isEmpty()) chosen = japanese.first();
    }
    // With no Japanese font installed, the application's default family is used.
    QFont font(chosen.isEmpty() ? QFont().family() : chosen);
    font.setPointSize(9);
    return font;
}

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Average over the 52 letters, rounded to the nearest pixel.
    m_baseX = (letters / 26 + 1) / 2;
    m_baseY = metrics.height();
    if (m_baseX < 1) m_baseX = 1;
    if (m_baseY < 1) m_baseY = 1;
}

// Adding half the divisor rounds to the nearest pixel: 35 units at base 6 give 212 / 4 = 53.
int DialogUnits::X(int units) const { return (units * m_baseX + 2) / 4; }

int DialogUnits::Y(int units) const { return (units * m_baseY + 4) / 8; }

QRect DialogUnits::Rect(int x, int y, int width, int height) const {
    // Position and size are rounded separately, so the far edge can differ by a pixel from X(x +
    // width).
    return {X(x), Y(y), X(width), Y(height)};
}

DialogUnits SetUpFromTemplate(QDialog& dialog, const QString& caption, int width, int height,
                              Qt::WindowType kind) {
    dialog.setWindowFlags(kind | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    dialog.setWindowTitle(caption);
    dialog.setWindowIcon(ProgramIcon());
    dialog.setFont(DialogFont());
    const DialogUnits units(dialog.font());
    dialog.setFixedSize(units.Size(width, height));
    return units;
}

int WidthLacking(const QLabel& label) {
    const QRect inside = label.contentsRect();
    // Measures with the label's own alignment and wrapping, so that line breaks count as they do
    // when it is drawn.
    const int flags = static_cast<int>(label.alignment()) | (label.wordWrap() ? Qt::TextWordWrap : 0);
    const QRect needed = label.fontMetrics().boundingRect(inside, flags, label.text());
    return std::max(0, needed.width() - inside.width());
}

}  // namespace vorel
