// zamuro-cli's help: the prose of each command written here, its options
// made from the option table.
#include "help_text.h"

#include "command_line.h"
#include "settings_schema.h"

namespace zamuro::cli {

namespace {

// kWidth bounds every wrapped line, its indent included; kIndent is the column where an option's
// help starts.
constexpr qsizetype kWidth = 79;
constexpr qsizetype kIndent = 28;

// `text` broken into lines of at most kWidth, each after `indent` spaces.
QString Wrapped(const QString& text, qsizetype indent) {
    // Fills lines greedily. Every line, the last one included, ends in "\n". A single word longer
    // than the room still gets a line of its own, uncut, so such a line can pass kWidth. A text
    // that is empty or only spaces gives an empty string.
    QString out;
    QString line;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        // With indent 28 a line holds 51 characters: a 48-character line plus a space and a
        // 3-letter word makes 80, so the line is flushed before the word.
        if (!line.isEmpty() && indent + line.size() + 1 + word.size() > kWidth) {
            out += QString(indent, u' ') + line + u'\n';
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    if (!line.isEmpty()) {
        out += QString(indent, u' ') + line + u'\n';
    }
    return out;
}

// The order of the entries sets the order of the command list and of the help sections; the usage
// slots left out of the four are null and are skipped.
const CommandText kCommands[] = {
    {kScanCommand,
     "scan",
     {"scan [--keyword K] [--encoding NAME] [--types TYPES] [FILE]",
      "scan --page [--base URL] [--encoding NAME] [--types TYPES] [FILE]",
      "scan --render [--types TYPES] URL"},
     "Read a page from FILE (standard input when absent), decode it, and print every file "
     "reference found after the keyword K, one per line, in page order. With --page, read the "
     "page as a browser does and print every file it names, each once. With --render, load the "
     "page at URL with its scripts in zamuro-render, scroll it to the end and print the files it "
     "then names or loaded.",
     ""},
    {kHarvestCommand,
     "harvest",
     {"harvest [--keyword K] [--dir DIR] [--dry-run] [--quiet] URL",
      "harvest --page [--types TYPES] [OPTIONS] URL",
      "harvest --render [--render-time SECS] [--types TYPES] [OPTIONS] URL",
      "harvest [OPTIONS] -i FILE"},
     "Fetch the page at URL, find the file references after the keyword K and store every file "
     "they name in DIR. Transfer states, progress and failures go to standard error (only "
     "failures with --quiet), the closing status to standard output.",
     "Ctrl-C, SIGTERM and SIGHUP cancel the run, and so does standard output or standard error "
     "losing its reader: a file under way is removed, files stored before stay.\n"
     "Exit status: 0 all stored (or none found), 1 some files failed, 2 usage error or page not "
     "fetched, 130 cancelled by Ctrl-C or SIGTERM, 129 cancelled by SIGHUP, 141 output closed. "
     "With -i, that of the worst run."},
};

}  // namespace

std::span<const CommandText> Commands() {
    return kCommands;
}

QString OptionSynopsis(const Option& option) {
    QString names;
    if (!option.shortName.isNull()) {
        names = QStringLiteral("-") + option.shortName + QStringLiteral(", ");
    }
    names += option.longName();
    // Choice options list their values instead of a value name, and a flag shows its negated form
    // too.
    if (option.kind == OptionKind::Choice) {
        names += u' ' + option.choices.join(u'|');
    } else if (option.takesValue()) {
        names += u' ' + option.valueName;
    } else if (option.kind == OptionKind::Flag) {
        names += QStringLiteral(", ") + option.oppositeName();
    }
    return names;
}

QString OptionHelpLine(const Option& option) {
    const QString limits = option.LimitsText();
    return limits.isEmpty() ? option.help : option.help + u' ' + limits;
}

QString CommandHelp(CommandSet command) {
    QString text;
    // Only the entry matching `command` adds text; for a command with no entry the result is an
    // empty string.
    for (const CommandText& each : kCommands) {
        if (each.command != command) {
            continue;
        }
        text += QStringLiteral("Usage:\n");
        for (const char* usage : each.usages) {
            if (usage != nullptr) {
                text += QStringLiteral("  zamuro-cli ") + QLatin1StringView(usage) + u'\n';
            }
        }
        text += u'\n' + Wrapped(QString::fromUtf8(each.description), 0);
        text += QStringLiteral("\nOptions:\n");
        for (const Option& option : Options()) {
            // Skips the options that are not offered on the command line and those whose command
            // mask lacks this command.
            if (!option.onCommandLine() || (option.commands & command) == 0) {
                continue;
            }
            const QString synopsis = QStringLiteral("  ") + OptionSynopsis(option);
            const QString help = Wrapped(OptionHelpLine(option), kIndent);
            // A synopsis of at most 26 characters shares the first help line: the wrapped help
            // begins with 28 indent spaces, so cutting synopsis.size() of them keeps the help in
            // its column with at least two spaces between. A longer synopsis gets its help on the
            // next line.
            text += synopsis.size() + 2 <= kIndent ? synopsis + help.mid(synopsis.size())
                                                   : synopsis + u'\n' + help;
        }
        // Wrapped with indent 2, as an option line, not set in the help column like the others.
        text += Wrapped(QStringLiteral("-h, --help show this help and exit"), 2);
        const QString epilogue = QString::fromUtf8(each.epilogue);
        // Each non-empty paragraph is wrapped on its own and follows a blank line.
        for (const QString& paragraph : epilogue.split(u'\n', Qt::SkipEmptyParts)) {
            text += u'\n' + Wrapped(paragraph, 0);
        }
    }
    // Replaced once on the finished text, so the placeholder may stand anywhere in the prose or in
    // an option's help.
    return text.replace(QStringLiteral("%DEFAULT_KEYWORD%"), kDefaultKeyword.toString());
}

// Puts the general usage and the command names first, then every command's full help in the order
// of kCommands.
QString ProgramHelp() {
    QString text = QStringLiteral(
        "Usage: zamuro-cli COMMAND [OPTIONS]\n\n"
        "Harvests the media files that one web page references.\n\n"
        "Commands:\n");
    for (const CommandText& each : kCommands) {
        text += QStringLiteral("  %1\n").arg(QLatin1StringView(each.name));
    }
    text += QStringLiteral(
        "\n'zamuro-cli COMMAND --help' shows a command's options.\n\n"
        "Options:\n"
        "  -h, --help       Show this help and exit.\n"
        "  -V, --version    Show the version and exit.\n");
    for (const CommandText& each : kCommands) {
        text += QStringLiteral("\n") + CommandHelp(each.command);
    }
    return text;
}

}  // namespace zamuro::cli
