#include "html_text.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QByteArray>
#include <mutex>

namespace zamuro {

QString HtmlText(QStringView html) {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
    const QByteArray bytes = html.toUtf8();
    htmlDocPtr document = htmlReadMemory(
        bytes.constData(), int(bytes.size()), nullptr, "UTF-8",
        HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    if (document == nullptr) {
        return {};
    }
    QString text;
    if (xmlNodePtr root = xmlDocGetRootElement(document)) {
        if (xmlChar* content = xmlNodeGetContent(root)) {
            text = QString::fromUtf8(reinterpret_cast<const char*>(content));
            xmlFree(content);
        }
    }
    xmlFreeDoc(document);
    return text;
}

}  // namespace zamuro
