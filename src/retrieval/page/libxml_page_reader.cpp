#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <QByteArray>
#include <algorithm>
#include <cstring>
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

// The page text as UTF-8, made a piece at a time as the parser asks for it.
struct Utf8Source {
    static constexpr qsizetype kPieceChars = 16 * 1024;

    QStringView text;
    qsizetype next;  // the first UTF-16 code unit not yet converted
    QByteArray piece;
    qsizetype piecePos;

    static int Read(void* context, char* buffer, int length) {
        auto* source = static_cast<Utf8Source*>(context);
        int written = 0;
        while (written < length) {
            if (source->piecePos == source->piece.size()) {
                const qsizetype left = source->text.size() - source->next;
                if (left == 0) {
                    break;
                }
                qsizetype n = std::min(kPieceChars, left);
                // Never split a surrogate pair between two pieces.
                if (n < left && source->text[source->next + n - 1].isHighSurrogate()) {
                    --n;
                }
                source->piece = source->text.sliced(source->next, n).toUtf8();
                // libxml2 takes a NUL for the end of the text; a browser reads
                // it as U+FFFD and goes on.
                if (source->piece.contains('\0')) {
                    source->piece.replace(QByteArrayView("\0", 1), QByteArrayView("\xEF\xBF\xBD"));
                }
                source->next += n;
                source->piecePos = 0;
            }
            const int take =
                int(std::min<qsizetype>(length - written, source->piece.size() - source->piecePos));
            std::memcpy(buffer + written, source->piece.constData() + source->piecePos,
                        size_t(take));
            written += take;
            source->piecePos += take;
        }
        return written;
    }
};

class LibxmlPageReader final : public PageReader {
public:
    LibxmlPageReader() {
        static std::once_flag once;
        std::call_once(once, [] { xmlInitParser(); });
    }

    void Read(QStringView pageText, Listener& listener) override {
        State state{&listener, {}, {}};
        Utf8Source source{pageText, 0, {}, 0};
        htmlParserCtxtPtr context = htmlNewParserCtxt();
        if (context == nullptr) {
            return;
        }
        // The parser pulls the text through Utf8Source::Read, a piece at a
        // time, and lets go of what it has read: whatever the page's size, it
        // is never held a second time.
        xmlParserInputBufferPtr buffer = xmlParserInputBufferCreateIO(
            &Utf8Source::Read, nullptr, &source, XML_CHAR_ENCODING_UTF8);
        xmlParserInputPtr input =
            buffer == nullptr ? nullptr
                              : xmlNewIOInputStream(context, buffer, XML_CHAR_ENCODING_UTF8);
        if (input == nullptr) {
            if (buffer != nullptr) {
                xmlFreeParserInputBuffer(buffer);
            }
            htmlFreeParserCtxt(context);
            return;
        }
        inputPush(context, input);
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
        context->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>("UTF-8"));
        htmlParseDocument(context);
        htmlFreeParserCtxt(context);
    }

private:
    struct State {
        Listener* listener;
        std::vector<PageAttribute> attributes;
        // "style" or "script" while inside one; their text is raw (no markup
        // inside), so they never nest.
        std::string_view rawElement;
    };

    static std::string_view RawTextElement(std::string_view element) {
        static constexpr std::string_view kStyle = "style";
        static constexpr std::string_view kScript = "script";
        if (element == kStyle) {
            return kStyle;
        }
        return element == kScript ? kScript : std::string_view();
    }

    static void StartElement(void* data, const xmlChar* name, const xmlChar** atts) {
        auto* state = static_cast<State*>(data);
        state->attributes.clear();
        for (const xmlChar** a = atts; a != nullptr && a[0] != nullptr; a += 2) {
            state->attributes.push_back(PageAttribute{View(a[0]), View(a[1])});
        }
        const std::string_view element = View(name);
        state->listener->ElementStarted(element, state->attributes);
        if (const std::string_view raw = RawTextElement(element); !raw.empty()) {
            state->rawElement = raw;
        }
    }

    static void EndElement(void* data, const xmlChar* name) {
        auto* state = static_cast<State*>(data);
        if (!state->rawElement.empty() && View(name) == state->rawElement) {
            const std::string_view ended = state->rawElement;
            state->rawElement = {};
            state->listener->RawTextEnded(ended);
        }
        state->listener->ElementEnded(View(name));
    }

    static void Characters(void* data, const xmlChar* text, int length) {
        auto* state = static_cast<State*>(data);
        if (!state->rawElement.empty() && length > 0) {
            state->listener->RawText(
                state->rawElement,
                std::string_view(reinterpret_cast<const char*>(text), size_t(length)));
        }
    }
};

}  // namespace

std::unique_ptr<PageReader> MakeLibxmlPageReader() {
    return std::make_unique<LibxmlPageReader>();
}

}  // namespace zamuro
