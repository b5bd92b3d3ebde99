/*
 * Tells whether a page runs scripts: ScriptFinder marks each <script> start tag as runnable or not
 * by its type, and counts it found when it has a non-blank src or, until RawTextEnded clears the
 * mark, any non-blank text. One found script settles the answer, though the whole page is still
 * read.
 */
#include "page_scripts.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <optional>
#include <string>
#include <string_view>

namespace zamuro {
namespace {

// A browser runs a script of no type, of a JavaScript MIME type, or a module.
bool RunsAsScript(std::optional<std::string_view> type) {
    // A script with no type attribute runs.
    if (!type) {
        return true;
    }
    const QByteArray t =
        QByteArrayView(type->data(), qsizetype(type->size())).trimmed().toByteArray();
    // An empty type after trimming, exactly "module", or any type containing javascript,
    // ecmascript or jscript runs; "text/javascript" does, "application/ld+json" does not.
    return t.isEmpty() || t.compare("module", Qt::CaseInsensitive) == 0 ||
           QLatin1StringView(t).contains(u"javascript", Qt::CaseInsensitive) ||
           QLatin1StringView(t).contains(u"ecmascript", Qt::CaseInsensitive) ||
           QLatin1StringView(t).contains(u"jscript", Qt::CaseInsensitive);
}

class ScriptFinder final : public PageReader::Listener {
public:
    void ElementStarted(std::string_view name, std::span<const PageAttribute> attributes) override {
        if (name != "script") {
            return;
        }
        std::optional<std::string_view> type;
        bool hasSource = false;
        for (const PageAttribute& a : attributes) {
            if (a.name == "type") {
                type = a.value;
            } else if (a.name == "src") {
                // With several src attributes the last decides; a src of blanks alone counts as
                // none.
                hasSource =
                    !QByteArrayView(a.value.data(), qsizetype(a.value.size())).trimmed().isEmpty();
            }
        }
        // Set anew at every <script>, so the mark of an earlier one never leaks into a later one.
        inScript_ = RunsAsScript(type);
        if (inScript_ && hasSource) {
            found_ = true;
        }
    }

    // The element check keeps <style> text out even while a script mark is set.
    void RawText(std::string_view element, std::string_view text) override {
        if (inScript_ && element == "script" &&
            !QByteArrayView(text.data(), qsizetype(text.size())).trimmed().isEmpty()) {
            found_ = true;
        }
    }

    // Ends the mark after any raw-text element, <style> included.
    void RawTextEnded(std::string_view) override { inScript_ = false; }

    bool found() const { return found_; }

private:
    bool inScript_ = false;
    bool found_ = false;
};

}  // namespace

bool PageHoldsScripts(QStringView pageText, PageReader& reader) {
    ScriptFinder finder;
    reader.Read(pageText, finder);
    return finder.found();
}

bool PageHoldsScripts(QStringView pageText) {
    const std::unique_ptr<PageReader> reader = MakeLibxmlPageReader();
    return PageHoldsScripts(pageText, *reader);
}

}  // namespace zamuro
