#pragma once
#include <QAbstractButton>
#include <QPixmap>

#include "platform/Types.h"

namespace vorel {

// A push button drawn with four images instead of a label: normal, pressed, focused and
// disabled. The focused face gets a dotted focus rectangle and the disabled one is drawn
// greyed, so the four looks differ even where two images are the same.
class CBitmapButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit CBitmapButton(QWidget* parent = nullptr);

    // Loads the images from resource paths; an empty path for focus or disabled reuses the
    // normal image. FALSE when the normal image cannot be loaded.
    BOOL LoadBitmaps(const QString& normal, const QString& pressed = {},
                     const QString& focused = {}, const QString& disabled = {});
    // Loads the images named after the button's caption with U, D, F and X appended ("GOU"
    // for a button captioned "Go") from the program's images, then sizes the button to them.
    BOOL AutoLoad();
    // Gives the button the size of its normal image.
    void SizeToContent();

    QSize sizeHint() const override;

    // The face the button shows now: pressed beats focused, disabled beats both.
    enum class Face { Normal, Pressed, Focused, Disabled };
    Face CurrentFace() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_normal;
    QPixmap m_pressed;
    QPixmap m_focused;
    QPixmap m_disabled;
};

}  // namespace vorel
