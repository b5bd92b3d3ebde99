#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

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

// The page goes to the parser in pieces of this many UTF-16 code units, each
// turned into UTF-8 on its own: the page is never held twice.
constexpr qsizetype kChunkChars = 64 * 1024;

class LibxmlPageReader final : public PageReader {
public:
    LibxmlPageReader() {
        static std::once_flag once;
        std::call_once(once, [] { xmlInitParser(); });
    }

    void Read(QStringView pageText, Listener& listener) override {
        State state{&listener, {}, 0};
        htmlSAXHandler sax{};
        sax.startElement = &StartElement;
        sax.endElement = &EndElement;
        sax.characters = &Characters;
        sax.cdataBlock = &Characters;
        // Errors are recovered from as a browser recovers; nothing to report.
        htmlParserCtxtPtr context =
            htmlCreatePushParserCtxt(&sax, &state, nullptr, 0, nullptr, XML_CHAR_ENCODING_UTF8);
        if (context == nullptr) {
            return;
        }
        // IGNORE_ENC: the text is UTF-8 already; a <meta charset> must not
        // make the parser convert it again.
        htmlCtxtUseOptions(context, HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                        HTML_PARSE_NONET | HTML_PARSE_NOBLANKS |
                                        HTML_PARSE_IGNORE_ENC | HTML_PARSE_COMPACT);
        QByteArray utf8;
        for (qsizetype from = 0; from < pageText.size();) {
            qsizetype n = std::min(kChunkChars, pageText.size() - from);
            // Never split a surrogate pair between two pieces.
            if (from + n < pageText.size() && pageText[from + n - 1].isHighSurrogate()) {
                --n;
            }
            utf8 = pageText.sliced(from, n).toUtf8();
            from += n;
            htmlParseChunk(context, utf8.constData(), int(utf8.size()), 0);
        }
        htmlParseChunk(context, nullptr, 0, 1);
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
