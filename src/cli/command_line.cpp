/*
 * Reads one command's arguments with Qt's QCommandLineParser, which is built from the entries of
 * Options() that the command takes. Each flag is also registered under its opposite name. Parse
 * records every option in the order Qt reports it, plus each value option's values once. given,
 * flag, value and values answer from those two lists, and ApplyTo checks each given option by its
 * table rule and writes it into HarvestSettings. When Qt refuses the arguments, UsageOf rewords
 * its message and NearestOption suggests a name by edit distance.
 */
#include "command_line.h"

#include <QCommandLineParser>
#include <algorithm>

#include "terminal_text.h"

namespace zamuro::cli {

namespace {

// An option belongs to a command only when it is shown on the command line and its command set
// shares a bit with `command`.
bool Takes(const Option& option, CommandSet command) {
    return option.onCommandLine() && (option.commands & command) != 0;
}

// The option of `command` a name typed on the command line stands for, and
// whether it is the opposite of a flag.
std::pair<const Option*, bool> Lookup(const QString& typed, CommandSet command) {
    // Qt reports names without dashes, so the first table entry matching the long name, the
    // one-letter short name or the opposite wins.
    for (const Option& each : Options()) {
        if (!Takes(each, command)) {
            continue;
        }
        if (typed == each.name || (typed.size() == 1 && typed[0] == each.shortName)) {
            return {&each, false};
        }
        // oppositeName() carries its two leading dashes, hence the prefix here and the mid(2)
        // elsewhere.
        if (each.oppositeName() == QStringLiteral("--") + typed) {
            return {&each, true};
        }
    }
    return {nullptr, false};
}

// Edits that make `a` into `b`, the measure of "did you mean": a letter
// added, left out or changed, or two neighbours swapped ("jbos", "jobs"),
// each one edit.
qsizetype Distance(const QString& a, const QString& b) {
    // Three rows are kept: `before` for a[0..i-2], `previous` for a[0..i-1] and `row` for a[0..i].
    // Only `before` is needed, and only for a swap of neighbours.
    const size_t width = size_t(b.size()) + 1;
    std::vector<qsizetype> before(width);
    std::vector<qsizetype> previous(width);
    std::vector<qsizetype> row(width);
    for (qsizetype j = 0; j <= b.size(); ++j) {
        row[size_t(j)] = j;
    }
    for (qsizetype i = 1; i <= a.size(); ++i) {
        // The two swaps shift the rows down by one; `row` then holds stale numbers, but every cell
        // of it is written before it is read.
        before.swap(previous);
        previous.swap(row);
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            qsizetype edits = std::min({previous[size_t(j)] + 1, row[size_t(j - 1)] + 1,
                                        previous[size_t(j - 1)] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // A swap of neighbours costs one edit from two rows back. For "jbos" and "jobs" at
            // i=3, j=3, before[1] (from "j" to "j") is 0, so the cell becomes 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                edits = std::min(edits, before[size_t(j - 2)] + 1);
            }
            row[size_t(j)] = edits;
        }
    }
    return row[size_t(b.size())];
}

// Qt's messages name the option as typed; ours say what to do.
QString UsageOf(const QCommandLineParser& parser, CommandSet command) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        // Qt strips the dashes; a one-letter name was typed with one dash, a longer one with two.
        const QString typed =
            (unknown.first().size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) +
            unknown.first();
        const QString nearest = NearestOption(unknown.first(), command);
        return QStringLiteral("unknown option %1").arg(EscapeForTerminal(typed)) +
               (nearest.isEmpty() ? QString() : QStringLiteral(" (did you mean %1?)").arg(nearest));
    }
    // "Missing value after '--jobs'." and "Unexpected value after '--page'."
    const QString text = parser.errorText();
    // The name is the text between the first two quotes, so "Missing value after '--jobs'." yields
    // "--jobs". The part before '=' drops a value typed with the option.
    const qsizetype quote = text.indexOf(u'\'');
    const QString name = quote < 0 ? QString() : text.mid(quote + 1).section(u'\'', 0, 0);
    if (text.startsWith(u"Missing value")) {
        return QStringLiteral("option %1 needs a value").arg(name);
    }
    if (text.startsWith(u"Unexpected value")) {
        return QStringLiteral("option %1 takes no value").arg(name.section(u'=', 0, 0));
    }
    // Any other message of Qt's is passed on, escaped for the terminal.
    return EscapeForTerminal(text);
}

}  // namespace

QString NearestOption(const QString& unknown, CommandSet command) {
    // A value typed as "--name=value" is matched by its name alone.
    const QString typed = unknown.section(u'=', 0, 0);
    QString best;
    // A candidate must be nearer than this limit. For "jbos" it is max(2, 1) + 1 = 3, so up to two
    // edits are accepted. Because the comparison is strict, the earlier option in the table wins a
    // tie.
    qsizetype bestDistance = std::max<qsizetype>(2, typed.size() / 3) + 1;
    for (const Option& each : Options()) {
        if (!Takes(each, command)) {
            continue;
        }
        // Both the option's name and its opposite's name without dashes are tried; an empty name
        // is skipped.
        for (const QString& name : {each.name, each.oppositeName().mid(2)}) {
            if (name.isEmpty()) {
                continue;
            }
            const qsizetype distance = Distance(typed, name);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = QStringLiteral("--") + name;
            }
        }
    }
    return best;
}

CommandLine CommandLine::Parse(const QStringList& args, CommandSet command,
                               const QString& commandName) {
    CommandLine line;
    line.commandName_ = commandName;
    line.command_ = command;
    QCommandLineParser parser;
    // "-qv" is read as "-q -v".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    // -h and --help are known to every command, whatever the table says.
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    for (const Option& each : Options()) {
        if (!Takes(each, command)) {
            continue;
        }
        QStringList names{each.name};
        if (!each.shortName.isNull()) {
            names.prepend(each.shortName);
        }
        QCommandLineOption option(names);
        if (each.takesValue()) {
            option.setValueName(each.valueName);
        }
        parser.addOption(option);
        if (each.kind == OptionKind::Flag) {
            // The opposite of a flag goes in as an option of its own, without its dashes.
            parser.addOption(QCommandLineOption(each.oppositeName().mid(2)));
        }
    }
    // Qt takes the first element as the program's name, so one is put in front.
    if (!parser.parse(QStringList{QStringLiteral("zamuro-cli")} + args)) {
        // Help is asked for before anything else is looked at.
        line.help_ = args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"));
        line.error_ = line.help_ ? QString() : line.Fail(UsageOf(parser, command));
        return line;
    }
    line.help_ = parser.isSet(QStringLiteral("help"));
    line.positional_ = parser.positionalArguments();
    // Qt lists a name once for each time it was given; "help" finds no table entry and is left
    // out.
    for (const QString& typed : parser.optionNames()) {
        const auto [option, opposite] = Lookup(typed, command);
        if (option != nullptr) {
            line.order_.emplace_back(option, opposite);
            // A named copy: clang 14 cannot capture a structured binding.
            const Option* const found = option;
            // Qt's values() already gathers every occurrence under either name, so each option's
            // values are stored only once.
            const auto known = std::find_if(line.values_.begin(), line.values_.end(),
                                            [found](const auto& v) { return v.first == found; });
            if (known == line.values_.end() && option->takesValue()) {
                line.values_.emplace_back(option, parser.values(typed));
            }
        }
    }
    return line;
}

QString CommandLine::Fail(const QString& message) const {
    return commandName_ + QStringLiteral(": ") + message;
}

bool CommandLine::given(const QString& name) const {
    return std::any_of(order_.begin(), order_.end(),
                       [&](const auto& each) { return each.first->name == name; });
}

bool CommandLine::flag(const QString& name, bool otherwise) const {
    bool value = otherwise;
    // The last occurrence decides: "--X --no-X" leaves the flag off.
    for (const auto& [option, opposite] : order_) {
        if (option->name == name) {
            // A flag named "no-X" is on when "--no-X" is given, as is "X" when "--X" is.
            value = !opposite;
        }
    }
    return value;
}

QString CommandLine::value(const QString& name) const {
    const QStringList all = values(name);
    // "--jobs 2 --jobs 4" gives "4".
    return all.isEmpty() ? QString() : all.last();
}

QStringList CommandLine::values(const QString& name) const {
    for (const auto& [option, texts] : values_) {
        if (option->name == name) {
            return texts;
        }
    }
    return {};
}

QString CommandLine::ApplyTo(HarvestSettings& settings) const {
    // Options are checked in table order, not the order typed, and the first refusal is returned.
    for (const Option& each : Options()) {
        if (!Takes(each, command_) || !given(each.name)) {
            continue;
        }
        if (each.kind == OptionKind::Flag) {
            if (each.set) {
                each.set(settings, flag(each.name));
            }
            continue;
        }
        QString why;
        const QStringList texts = values(each.name);
        std::optional<OptionValue> value = each.FromTexts(texts, why);
        if (!value) {
            // A text's reason names it already; a number's shows what was typed.
            const bool showsText = each.kind == OptionKind::Text || each.kind == OptionKind::Lines;
            return Fail(QStringLiteral("%1 %2%3").arg(
                each.longName(), why,
                showsText || texts.isEmpty()
                    ? QString()
                    : QStringLiteral(", not '%1'").arg(EscapeForTerminal(texts.last()))));
        }
        // An option without a setter has still been checked; the command reads it itself with
        // value().
        if (!each.set) {
            continue;
        }
        // Repeated lines add to those the settings already have.
        if (each.kind == OptionKind::Lines) {
            value = std::get<QStringList>(each.get(settings)) + std::get<QStringList>(*value);
        }
        each.set(settings, *value);
    }
    return {};
}

}  // namespace zamuro::cli
