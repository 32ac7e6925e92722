#pragma once
#include <QAbstractButton>
#include <QPixmap>

namespace vorel {

// A push button drawn with four images instead of a label: normal, pressed, focused and
// disabled. The focused face is its own image alone, with no focus rectangle drawn over it; the
// disabled one is drawn greyed. Like a control of its own, it takes every mouse button over it
// (only the left one presses it), and leaves keys with Alt to the window: Alt+Space is the
// window's system menu, not a press.
class CBitmapButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit CBitmapButton(QWidget* parent = nullptr);

    // Loads the images from resource paths; an empty path for focus or disabled reuses the
    // normal image. False when the normal image cannot be loaded.
    bool LoadBitmaps(const QString& normal, const QString& pressed = {},
                     const QString& focused = {}, const QString& disabled = {});
    // Loads the images named after the button's caption with U, D, F and X appended ("GOU"
    // for a button captioned "Go") from the program's images, then sizes the button to them.
    bool AutoLoad();
    // Gives the button the size of its normal image.
    void SizeToContent();

    QSize sizeHint() const override;

    // The face the button shows now: pressed beats focused, disabled beats both.
    enum class Face { Normal, Pressed, Focused, Disabled };
    Face CurrentFace() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPixmap m_normal;
    QPixmap m_pressed;
    QPixmap m_focused;
    QPixmap m_disabled;
};

}  // namespace vorel
