#pragma once

#include <QStringView>

#include "page_reader.h"

namespace zamuro {

// True when the page runs scripts: a <script> element with an address or
// some code, of no type or a JavaScript one (data such as JSON-LD or a
// template does not count). A page built by its scripts names little in its
// markup, so a reading that found nothing there can say a rendered reading
// may find more.
bool PageHoldsScripts(QStringView pageText, PageReader& reader);
// The same with the libxml2 reader.
bool PageHoldsScripts(QStringView pageText);

}  // namespace zamuro
