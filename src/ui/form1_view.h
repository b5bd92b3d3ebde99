#pragma once

#include <QLatin1StringView>
#include <QRect>
#include <span>

class QWidget;

namespace zamuro::ui {

// Where each control of the main window stands, as the design sheet gives
// it: in twips (15 to a pixel), on the window's client area or inside the
// ザムロリスト frame (Frame1). The window builds its controls, then places
// them from this table alone; the layout test checks the table's
// invariants rather than each rectangle.
struct ControlPlace {
    QLatin1StringView name;  // the control's objectName: its design-sheet name
    bool inFrame;            // a child of Frame1, else of the client area
    // A label that sizes itself to its caption has only its corner here
    // (an empty size).
    QRect twips;
    int tab;  // its place in the tab order, from 1; 0: not in it

    bool autoSized() const { return twips.size().isEmpty(); }
};

std::span<const ControlPlace> Form1Places();

// The design sheet measures in twips, 15 to a pixel.
constexpr int Twips(int twips) {
    return twips / 15;
}

// Places every control of the table found under `client` (the window's
// client area, Frame1 among its children).
void PlaceControls(QWidget* client);

// The controls of the table in their tab order.
QList<QWidget*> TabOrder(QWidget* client);

}  // namespace zamuro::ui
