/*
 * Draws a push button from prepared pixmaps and filters the mouse and key events that reach the
 * base class. Loading settles every fallback beforehand, so painting only picks a pixmap by the
 * button's state. That state is kept by QAbstractButton, so the events that should press the
 * button must be forwarded to it.
 */
#include "app/BitmapButton.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "app/ProgramImages.h"

namespace vorel {

namespace {


// The disabled look: the picture washed out towards the button face.
QPixmap Greyed(const QPixmap& source) {
    const qreal ratio = source.devicePixelRatio();
    // Unpremultiplied 32-bit pixels: each row can be read as QRgb, and the colours change without
    // touching alpha.
    QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int g = qGray(line[x]);
            // Maps grey 0..255 onto 128..255: black becomes 128, white 128 + 127 = 255, so the
            // byte never overflows.
            const int washed = 0x80 + g / 2;
            line[x] = qRgba(washed, washed, washed, qAlpha(line[x]));
        }
    }
    QPixmap greyed = QPixmap::fromImage(image);
    // Without the source's ratio, a 64-pixel picture made for ratio 2 would draw 64 units wide
    // instead of 32.
    greyed.setDevicePixelRatio(ratio);
    return greyed;
}

}  // namespace

CBitmapButton::CBitmapButton(QWidget* parent) : QAbstractButton(parent) {
    // Focus comes by Tab and by click, whatever the style prefers for buttons.
    setFocusPolicy(Qt::StrongFocus);
}

bool CBitmapButton::LoadBitmaps(const QString& normal, const QString& pressed,
                                const QString& focused, const QString& disabled) {
    const auto LoadOrNull = [ratio = devicePixelRatioF()](const QString& path) {
        return path.isEmpty() ? QPixmap() : PixelArt(path, ratio);
    };
    m_normal = LoadOrNull(normal);
    m_pressed = LoadOrNull(pressed);
    m_focused = LoadOrNull(focused);
    m_disabled = LoadOrNull(disabled);
    if (m_pressed.isNull()) m_pressed = m_normal;
    if (m_focused.isNull()) m_focused = m_normal;
    // The disabled image is shown washed out; it is made once here, not at every paint.
    m_disabled = Greyed(m_disabled.isNull() ? m_normal : m_disabled);
    update();
    return !m_normal.isNull();
}

bool CBitmapButton::AutoLoad() {
    // The path is built from the caption as it stands, so the caption must be set before this
    // call.
    const QString stem = QStringLiteral(":/images/") + text().toUpper();
    const bool loaded = LoadBitmaps(stem + QStringLiteral("U.png"), stem + QStringLiteral("D.png"),
                                    stem + QStringLiteral("F.png"), stem + QStringLiteral("X.png"));
    if (loaded) SizeToContent();
    return loaded;
}

void CBitmapButton::SizeToContent() {
    if (m_normal.isNull()) return;
    // Logical size, not pixels: 64 pixels at ratio 2 give 32.
    resize(m_normal.deviceIndependentSize().toSize());
}

QSize CBitmapButton::sizeHint() const {
    return m_normal.isNull() ? QSize(16, 16) : m_normal.deviceIndependentSize().toSize();
}

// The order of the tests is the precedence; a button both down and focused shows the pressed face.
CBitmapButton::Face CBitmapButton::CurrentFace() const {
    if (!isEnabled()) return Face::Disabled;
    if (isDown()) return Face::Pressed;
    if (hasFocus()) return Face::Focused;
    return Face::Normal;
}

void CBitmapButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    switch (CurrentFace()) {
    case Face::Disabled:
        painter.drawPixmap(0, 0, m_disabled);
        break;
    case Face::Pressed:
        painter.drawPixmap(0, 0, m_pressed);
        break;
    case Face::Focused:
        painter.drawPixmap(0, 0, m_focused);
        break;
    case Face::Normal:
        painter.drawPixmap(0, 0, m_normal);
        break;
    }
}

void CBitmapButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();  // not passed on: the window under the button never sees it
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void CBitmapButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    // The left release must arrive here: the base class ends the press and emits clicked() from
    // it.
    QAbstractButton::mouseReleaseEvent(event);
}

void CBitmapButton::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() & Qt::AltModifier) {
        event->ignore();  // to the window, which opens its system menu on Alt+Space
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

}  // namespace vorel
