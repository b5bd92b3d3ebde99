#pragma once

#include <QStringView>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace zamuro {

// One attribute of an element as the HTML parser read it: UTF-8, the name in
// lower case, the value with its character references decoded.
struct PageAttribute {
    std::string_view name;
    std::string_view value;
};

// The value of the attribute `name` (lower case), or nothing.
inline std::optional<std::string_view> FindAttribute(std::span<const PageAttribute> attributes,
                                                     std::string_view name) {
    for (const PageAttribute& a : attributes) {
        if (a.name == name) {
            return a.value;
        }
    }
    return std::nullopt;
}

// Reads a whole page as a browser's HTML parser does and reports what the
// whole-page reading needs: every start and end tag, start tags with their
// attributes, and the text
// of <style> and <script> elements, in document order. Kept small so that
// another parser can take the place of the one we use.
class PageReader {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // A start tag (implied ones included); the name in lower case.
        virtual void ElementStarted(std::string_view name,
                                    std::span<const PageAttribute> attributes) = 0;
        // An end tag (implied ones included), in the same name form.
        virtual void ElementEnded(std::string_view name) { static_cast<void>(name); }
        // A piece of the text of a <style> or <script> element (`element`
        // says which); one element's text may come in several pieces, and
        // RawTextEnded follows the last.
        virtual void RawText(std::string_view element, std::string_view text) = 0;
        virtual void RawTextEnded(std::string_view element) = 0;
    };

    virtual ~PageReader() = default;
    // Reads the decoded page text; never fails (broken markup is read as a
    // browser would recover it). The text is handed to the parser as UTF-8,
    // whatever charset the page declares.
    virtual void Read(QStringView pageText, Listener& listener) = 0;
};

// The reader we ship: libxml2's HTML parser in streaming (SAX) mode, so that
// memory stays small whatever the size of the page.
std::unique_ptr<PageReader> MakeLibxmlPageReader();

}  // namespace zamuro
