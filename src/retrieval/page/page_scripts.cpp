#include "page_scripts.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace zamuro {
namespace {

bool IsAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsAsciiSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsAsciiSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string LowerCase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return lower;
}

// A browser runs a script of no type, of a JavaScript MIME type, or a module.
bool RunsAsScript(std::optional<std::string_view> type) {
    if (!type) {
        return true;
    }
    const std::string t = LowerCase(Trimmed(*type));
    return t.empty() || t == "module" || t.find("javascript") != std::string::npos ||
           t.find("ecmascript") != std::string::npos || t.find("jscript") != std::string::npos;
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
                hasSource = !Trimmed(a.value).empty();
            }
        }
        inScript_ = RunsAsScript(type);
        if (inScript_ && hasSource) {
            found_ = true;
        }
    }

    void RawText(std::string_view element, std::string_view text) override {
        if (inScript_ && element == "script" && !Trimmed(text).empty()) {
            found_ = true;
        }
    }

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
