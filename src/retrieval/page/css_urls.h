#pragma once

#include <QStringList>
#include <QStringView>

namespace zamuro {

// The addresses of every url(...) in a style sheet or a style attribute, in
// order, with CSS escapes and quotes removed. Comments and strings outside
// url(...) name nothing.
QStringList CssUrls(QStringView css);

}  // namespace zamuro
