#pragma once
#include <QFont>
#include <QRect>

class QDialog;
class QLabel;
class QString;

namespace vorel {

// The dialogs' font: the proportional gothic the templates name at 9 points, falling back to
// IPAPGothic and then to any font that can show Japanese.
QFont DialogFont();

// Dialog units of a font, converted as the dialog templates expect: the horizontal base unit is
// the average width of the font's Latin letters, the vertical one its height; a horizontal
// dialog unit is a quarter of the first, a vertical one an eighth of the second.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);

    int X(int units) const;  // pixels for a horizontal distance
    int Y(int units) const;  // pixels for a vertical distance
    QRect Rect(int x, int y, int width, int height) const;
    QSize Size(int width, int height) const { return {X(width), Y(height)}; }

    int baseX() const { return m_baseX; }
    int baseY() const { return m_baseY; }

private:
    int m_baseX;
    int m_baseY;
};

// Sets dialog up as its template gives it: the dialog font, the caption, a fixed client area of
// width x height dialog units, and a title bar with the system menu and the close button only.
// kind is Qt::Dialog for a dialog, Qt::Window for a top-level window of its own. Returns the
// dialog units in which the template places its controls.
DialogUnits SetUpFromTemplate(QDialog& dialog, const QString& caption, int width, int height,
                              Qt::WindowType kind = Qt::Dialog);

// How many pixels wider label must be to show the whole of its text; 0 when the text fits. The
// templates were drawn for the Japanese texts: a longer translation widens its control, and what
// stands to its right moves along; a control is never made narrower than its template.
int WidthLacking(const QLabel& label);

}  // namespace vorel
