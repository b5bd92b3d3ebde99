#pragma once

#include <QGroupBox>
#include <QPixmap>
#include <QPushButton>

namespace zamuro::ui {

// A button in the graphical style: its picture behind the caption. The
// picture is larger than the button, so only its top-left part shows.
class PictureButton : public QPushButton {
    Q_OBJECT
public:
    PictureButton(const QString& caption, const QPixmap& picture, QWidget* parent = nullptr);

    // Painted under the picture, where the picture is transparent.
    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return background_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Enter and Return press a focused button, as Space does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPixmap picture_;
    QColor background_;
};

// A frame with a caption whose text colour is its own; the children keep the
// default colours.
class CaptionFrame : public QGroupBox {
    Q_OBJECT
public:
    CaptionFrame(const QString& caption, const QColor& background, const QColor& captionColor,
                 QWidget* parent = nullptr);

    QColor captionColor() const { return captionColor_; }
    QColor backgroundColor() const { return background_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor background_;
    QColor captionColor_;
};

}  // namespace zamuro::ui
