#pragma once

#include <QString>
#include <QStringView>

namespace zamuro {

// The text a piece of HTML shows, as a browser's HTML parser reads it:
// tags dropped, character references decoded ("a &amp; b" -> "a & b").
QString HtmlText(QStringView html);

}  // namespace zamuro
