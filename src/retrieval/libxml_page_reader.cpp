#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <QByteArray>
#include <algorithm>
#include <limits>
#include <mutex>
#include <string_view>
#include <vector>

#include "page_reader.h"

namespace zamuro {
namespace {

std::string_view View(const xmlChar* text) {
    return text == nullptr ? std::string_view()
                           : std::string_view(reinterpret_cast<const char*>(text));
}

class LibxmlPageReader final : public PageReader {
public:
    LibxmlPageReader() {
        static std::once_flag once;
        std::call_once(once, [] { xmlInitParser(); });
    }

    void Read(QStringView pageText, Listener& listener) override {
        State state{&listener, {}, 0};
        htmlParserCtxtPtr context = nullptr;
        {
            // The parser takes its own copy of the text; ours goes at once,
            // so that the page is held as UTF-16 and once as UTF-8 while it
            // is read, and nothing else grows with it.
            // libxml2 counts in int: a page past 2 GiB (far beyond any page
            // size limit) is read up to there.
            QByteArray utf8 = pageText.toUtf8();
            // libxml2 takes a NUL for the end of the text; a browser reads
            // it as U+FFFD and goes on.
            if (utf8.contains('\0')) {
                utf8.replace(QByteArrayView("\0", 1), QByteArrayView("\xEF\xBF\xBD"));
            }
            const int size = int(std::min<qsizetype>(utf8.size(), std::numeric_limits<int>::max()));
            context = htmlCreateMemoryParserCtxt(utf8.constData(), size);
        }
        if (context == nullptr) {
            return;
        }
        htmlSAXHandler sax{};
        sax.startElement = &StartElement;
        sax.endElement = &EndElement;
        sax.characters = &Characters;
        sax.cdataBlock = &Characters;
        *context->sax = sax;
        context->userData = &state;
        // Errors are recovered from as a browser recovers; nothing to report.
        // IGNORE_ENC: the text is UTF-8 already; a <meta charset> must not
        // make the parser convert it again.
        htmlCtxtUseOptions(context, HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                        HTML_PARSE_NONET | HTML_PARSE_NOBLANKS |
                                        HTML_PARSE_IGNORE_ENC | HTML_PARSE_COMPACT);
        // Naming the encoding also keeps the parser from guessing one from
        // the first bytes (a page that starts with NULs would pass for UCS-4).
        xmlSwitchEncoding(context, XML_CHAR_ENCODING_UTF8);
        context->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>("UTF-8"));
        htmlParseDocument(context);
        htmlFreeParserCtxt(context);
    }

private:
    struct State {
        Listener* listener;
        std::vector<PageAttribute> attributes;
        int styleDepth;
    };

    static void StartElement(void* data, const xmlChar* name, const xmlChar** atts) {
        auto* state = static_cast<State*>(data);
        state->attributes.clear();
        for (const xmlChar** a = atts; a != nullptr && a[0] != nullptr; a += 2) {
            state->attributes.push_back(PageAttribute{View(a[0]), View(a[1])});
        }
        const std::string_view element = View(name);
        state->listener->ElementStarted(element, state->attributes);
        if (element == "style") {
            ++state->styleDepth;
        }
    }

    static void EndElement(void* data, const xmlChar* name) {
        auto* state = static_cast<State*>(data);
        if (View(name) == "style" && state->styleDepth > 0) {
            --state->styleDepth;
            state->listener->StyleEnded();
        }
    }

    static void Characters(void* data, const xmlChar* text, int length) {
        auto* state = static_cast<State*>(data);
        if (state->styleDepth > 0 && length > 0) {
            state->listener->StyleText(
                std::string_view(reinterpret_cast<const char*>(text), size_t(length)));
        }
    }
};

}  // namespace

std::unique_ptr<PageReader> MakeLibxmlPageReader() {
    return std::make_unique<LibxmlPageReader>();
}

}  // namespace zamuro
