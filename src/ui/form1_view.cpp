#include "form1_view.h"

#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <map>

namespace zamuro::ui {
namespace {

using namespace Qt::Literals::StringLiterals;

// In the design's tab order where a control has one; the whole-page switch
// and the rendered reading come after the keyword they replace, the
// settings button before its neighbour Command2.
constexpr ControlPlace kPlaces[] = {
    {"TURL"_L1, false, {240, 840, 4215, 270}, 1},
    {"Drive"_L1, false, {240, 1560, 1935, 300}, 2},
    {"File"_L1, false, {2280, 1560, 2295, 3270}, 3},
    {"Dir"_L1, false, {240, 2040, 1935, 2820}, 4},
    {"CGet"_L1, false, {240, 5160, 1215, 375}, 5},
    {"CAbort"_L1, false, {1800, 5160, 1215, 375}, 6},
    {"CClose"_L1, false, {3360, 5160, 1215, 375}, 7},
    {"Frame1"_L1, false, {4800, 600, 4695, 5055}, 0},
    {"Label2"_L1, false, {240, 600, 0, 0}, 0},
    {"Label4"_L1, false, {240, 1320, 0, 0}, 0},
    {"Command2"_L1, false, {8160, 120, 1335, 375}, 16},
    // In Command2's row, where the design leaves the top edge empty.
    {"CSettings"_L1, false, {6720, 120, 1335, 375}, 15},
    // Left of CSettings in the same row.
    {"CPick"_L1, false, {5280, 120, 1335, 375}, 14},
    // Left of CPick, where Render's row leaves room.
    {"CLogin"_L1, false, {3840, 120, 1335, 375}, 13},
    // The frame has no row left for it: it stands in the free row left of
    // the top buttons.
    {"Render"_L1, false, {240, 150, 3480, 300}, 10},
    {"Text1"_L1, true, {360, 360, 2175, 270}, 8},
    {"Label1"_L1, true, {240, 720, 0, 0}, 0},
    {"Label3"_L1, true, {960, 720, 0, 0}, 0},
    {"Label5"_L1, true, {1920, 720, 0, 0}, 0},
    {"Label6"_L1, true, {2400, 720, 0, 0}, 0},
    {"Label7"_L1, true, {3120, 720, 0, 0}, 0},
    // Between the preset labels and Command1, the one free row of the frame.
    {"WholePage"_L1, true, {240, 990, 4335, 300}, 9},
    {"Image1"_L1, true, {240, 1320, 480, 480}, 0},
    {"Command1"_L1, true, {840, 1440, 3735, 375}, 12},
    {"Text2"_L1, true, {120, 1920, 4455, 3015}, 11},
};

QWidget* Find(QWidget* client, const ControlPlace& place) {
    return client->findChild<QWidget*>(QString(place.name));
}

}  // namespace

std::span<const ControlPlace> Form1Places() {
    return kPlaces;
}

void PlaceControls(QWidget* client) {
    for (const ControlPlace& place : kPlaces) {
        QWidget* widget = Find(client, place);
        if (widget == nullptr) {
            continue;
        }
        const QRect& r = place.twips;
        if (place.autoSized()) {
            widget->move(Twips(r.x()), Twips(r.y()));
            widget->adjustSize();
        } else {
            widget->setGeometry(Twips(r.x()), Twips(r.y()), Twips(r.width()), Twips(r.height()));
        }
    }
}

QList<QWidget*> TabOrder(QWidget* client) {
    std::map<int, QWidget*> order;
    for (const ControlPlace& place : kPlaces) {
        if (place.tab > 0) {
            order[place.tab] = Find(client, place);
        }
    }
    QList<QWidget*> widgets;
    for (const auto& [tab, widget] : order) {
        widgets.append(widget);
    }
    return widgets;
}

}  // namespace zamuro::ui
