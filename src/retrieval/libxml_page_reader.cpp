#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <QByteArray>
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
            const QByteArray utf8 = pageText.toUtf8();
            context = htmlCreateMemoryParserCtxt(utf8.constData(), int(utf8.size()));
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
        xmlSwitchEncoding(context, XML_CHAR_ENCODING_UTF8);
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
