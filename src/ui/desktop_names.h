#pragma once

#include <QString>

namespace zamuro::ui {

// The desktop entry's name without ".desktop": the window program's
// application id on Wayland and the notifications' "desktop-entry" hint. The
// installed entry and the AppStream file carry the same name.
inline const QString kDesktopFileName = QStringLiteral("io.github.zamuro.Zamuro");
// The icon installed in the hicolor theme.
inline const QString kIconName = QStringLiteral("zamuro");

}  // namespace zamuro::ui
