/*
 * Gathers every group's rows into one static table, built on first use. It answers lookups over
 * that table by command-line name, short letter, opposite flag name or settings key.
 */
#include "option_table.h"

#include <vector>

#include "option_rows.h"

namespace zamuro {

namespace {

const std::vector<Option>& Table() {
    // A function-local static is initialised once and thread-safely, so the returned span and the
    // finders' pointers stay valid for the life of the program.
    static const std::vector<Option> table = [] {
        std::vector<Option> all;
        for (auto part : {rows::CommandOptions, rows::FetchOptions, rows::StreamAndCheckOptions,
                          rows::ConnectionOptions, rows::ReadingOptions, rows::StoringOptions}) {
            for (Option& each : part()) {
                all.push_back(std::move(each));
            }
        }
        return all;
    }();
    return table;
}

}  // namespace

QString Option::oppositeName() const {
    if (kind != OptionKind::Flag || name.isEmpty()) {
        return {};
    }
    // Strips the three-letter prefix, so "no-cache" becomes "--cache"; any other flag gains
    // "--no-".
    return name.startsWith(u"no-") ? QStringLiteral("--") + name.mid(3)
                                   : QStringLiteral("--no-") + name;
}

std::span<const Option> Options() {
    return Table();
}

const Option* FindOption(const QString& name) {
    for (const Option& each : Table()) {
        if (each.onCommandLine() &&
            (each.name == name || (name.size() == 1 && each.shortName == name[0]) ||
             each.oppositeName() == QStringLiteral("--") + name)) {
            return &each;
        }
    }
    return nullptr;
}

const Option* FindOptionByKey(const QString& key) {
    for (const Option& each : Table()) {
        if (each.key == key) {
            return &each;
        }
    }
    return nullptr;
}

}  // namespace zamuro
