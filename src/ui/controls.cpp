#include "controls.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace zamuro::ui {

PictureButton::PictureButton(const QString& caption, const QPixmap& picture, QWidget* parent)
    : QPushButton(caption, parent), picture_(picture) {
    // Never the window's default button: Enter in a text box must not press it.
    setAutoDefault(false);
    setDefault(false);
}

void PictureButton::keyPressEvent(QKeyEvent* event) {
    // Only the focused button: it is never a default button that Enter in a
    // text box would press.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !event->isAutoRepeat()) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void PictureButton::setBackgroundColor(const QColor& color) {
    background_ = color;
    update();
}

void PictureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect face = rect();
    painter.fillRect(face, background_.isValid() ? background_ : palette().button().color());

    // Pressed: the picture and the caption move down and right by one pixel.
    const int shift = isDown() ? 1 : 0;
    painter.drawPixmap(QPoint(shift, shift), picture_);

    // A thin border so the face stands apart from the black window.
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawRect(face.adjusted(0, 0, -1, -1));

    style()->drawItemText(&painter, face.translated(shift, shift), Qt::AlignCenter, palette(),
                          isEnabled(), text(), QPalette::ButtonText);

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = face.adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

CaptionFrame::CaptionFrame(const QString& caption, const QColor& background,
                           const QColor& captionColor, QWidget* parent)
    : QGroupBox(caption, parent), background_(background), captionColor_(captionColor) {}

void CaptionFrame::paintEvent(QPaintEvent*) {
    // Drawn here rather than by the style: the classic frame runs its etched
    // line through the middle of the caption, which most styles put above it.
    QPainter painter(this);
    painter.fillRect(rect(), background_);
    const QFontMetrics metrics(font());
    const QRect line = rect().adjusted(0, metrics.height() / 2, -2, -2);
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(line);
    painter.setPen(QColor(255, 255, 255));
    painter.drawRect(line.translated(1, 1));

    const QRect caption(6, 0, metrics.horizontalAdvance(title()) + 4, metrics.height());
    painter.fillRect(caption, background_);
    painter.setPen(captionColor_);
    painter.drawText(caption, Qt::AlignCenter | Qt::TextSingleLine, title());
}

}  // namespace zamuro::ui
