/*
 * Builds the zamuro-cli and zamuro man pages as roff text, and completion scripts for bash, zsh
 * and fish. Every generator walks Commands() and, for each command, the Options() entries that
 * Takes admits, so the pages and the completions follow the same option table. CompletionOf sorts
 * each option into words, files, folders or nothing, and each shell's generator turns that into
 * its own syntax. Prose that is not in the table comes from README sections through SectionAsRoff.
 * Table and README text goes through Roff before it is placed in a page. The functions share no
 * state and may be called in any order; each returns the whole text.
 */
#include "reference_pages.h"

#include <QRegularExpression>

#include "help_text.h"

namespace zamuro::cli {

namespace {

// An option is admitted only if it can be given on the command line and its command bits overlap
// the given set, so a set naming several commands admits the options of any of them.
bool Takes(const Option& option, CommandSet command) {
    return option.onCommandLine() && (option.commands & command) != 0;
}

// What a shell offers after an option: its choices, files, folders or nothing.
enum class Completes { Nothing, Words, Files, Folders };

// The checks run in order, so a Choice or Types option offers words even if it is named "dir" or
// its value is named FILE. Folders are matched by the option's name, files by its valueName.
Completes CompletionOf(const Option& option) {
    if (option.kind == OptionKind::Choice || option.kind == OptionKind::Types) {
        return Completes::Words;
    }
    if (option.name == u"dir") {
        return Completes::Folders;
    }
    if (option.valueName == u"FILE") {
        return Completes::Files;
    }
    return Completes::Nothing;
}

// Types options offer the fixed words classic and media rather than their choices field; every
// other option uses choices as stored.
QStringList WordsOf(const Option& option) {
    return option.kind == OptionKind::Types
               ? QStringList{QStringLiteral("classic"), QStringLiteral("media")}
               : option.choices;
}

// Text for roff: backslashes doubled, a line's leading dot or quote guarded.
QString Roff(QString text) {
    // Backslashes must be handled before dashes: the other way round, each inserted "\-" would
    // turn into "\e-". For example, "a\b-c" becomes "a\eb\-c".
    text.replace(u'\\', QStringLiteral("\\e"));
    text.replace(u'-', QStringLiteral("\\-"));
    // Roff reads a line that starts with a dot or a quote as a request; the zero-width \& in front
    // keeps it as text. Only the start of the whole string is checked, so each call should be
    // given a single output line.
    if (text.startsWith(u'.') || text.startsWith(u'\'')) {
        text.prepend(QStringLiteral("\\&"));
    }
    return text;
}

// One Markdown section of the README ("## The command line") as roff:
// paragraphs, code blocks and list items; `code` in bold.
QString SectionAsRoff(const QString& readme, const QString& heading) {
    // The heading must follow a newline and match exactly, up to its own newline. A README that
    // opens with the heading at its very first character, or has trailing spaces after it, yields
    // an empty section.
    const qsizetype start = readme.indexOf(QStringLiteral("\n## ") + heading + u'\n');
    if (start < 0) {
        return {};
    }
    // start points at the newline before "##", so searching from start + 1 finds the end of the
    // heading line, and the body begins on the line after it.
    const qsizetype bodyStart = readme.indexOf(u'\n', start + 1) + 1;
    // The section runs to the next level-two heading. "### " lines do not match "\n## " and stay
    // inside the section as subsections.
    qsizetype end = readme.indexOf(QStringLiteral("\n## "), bodyStart);
    if (end < 0) {
        end = readme.size();
    }
    static const QRegularExpression kCode(QStringLiteral("`([^`]+)`"));
    static const QRegularExpression kBold(QStringLiteral("\\*\\*([^*]+)\\*\\*"));
    static const QRegularExpression kPicture(QStringLiteral("!\\[[^]]*\\]\\([^)]*\\)"));
    static const QRegularExpression kItem(QStringLiteral("^(?:[0-9]+\\.|-) +"));
    QString out;
    bool inCode = false;
    for (const QString& raw : readme.mid(bodyStart, end - bodyStart).split(u'\n')) {
        // Any line starting with ``` toggles the block, so a language tag after a fence is
        // dropped. Opening a block starts no-fill mode (.nf) so its lines keep their breaks;
        // closing it restores filling (.fi).
        if (raw.startsWith(QStringLiteral("```"))) {
            out += inCode ? QStringLiteral(".fi\n.PP\n") : QStringLiteral(".PP\n.nf\n");
            inCode = !inCode;
            continue;
        }
        if (inCode) {
            // Code lines are not trimmed and get only Roff, so their indentation stays and their
            // backticks and stars are left as written.
            out += Roff(raw) + u'\n';
            continue;
        }
        QString line = raw.trimmed();
        // Pictures are removed after trimming, so a line holding only an image becomes empty and
        // gives a paragraph break.
        line.remove(kPicture);
        if (line.isEmpty()) {
            out += QStringLiteral(".PP\n");
            continue;
        }
        if (line.startsWith(QStringLiteral("### "))) {
            out += QStringLiteral(".SS ") + Roff(line.mid(4)) + u'\n';
            continue;
        }
        // The marker is detected before it is removed. Numbered and dash items both become bullets
        // (\(bu), so list numbers are lost.
        const bool item = kItem.match(line).hasMatch();
        line.remove(kItem);
        // Escaping comes before the bold replacements, so the \fB and \fR they insert are not
        // escaped a second time.
        line = Roff(line);
        // For example, "`--json` **now**" becomes "\fB\-\-json\fR \fBnow\fR".
        line.replace(kCode, QStringLiteral("\\fB\\1\\fR"));
        line.replace(kBold, QStringLiteral("\\fB\\1\\fR"));
        out += (item ? QStringLiteral(".IP \\(bu 2\n") : QString()) + line + u'\n';
    }
    return out;
}

// The .TH line gives section 1, an empty date and "ZAMURO <version>" as the source. %1 fills both
// the title and the NAME line.
QString Header(const QString& name, const QString& version, const QString& summary) {
    return QStringLiteral(".TH %1 1 \"\" \"ZAMURO %2\" \"User Commands\"\n.SH NAME\n%1 \\- %3\n")
        .arg(name, version, summary);
}

// Writes one .TP entry for each admitted option, in table order: the bold synopsis is the tag and
// the help line is the body.
QString OptionsAsRoff(CommandSet command) {
    QString out;
    for (const Option& option : Options()) {
        if (Takes(option, command)) {
            out += QStringLiteral(".TP\n\\fB") + Roff(OptionSynopsis(option)) +
                   QStringLiteral("\\fR\n") + Roff(OptionHelpLine(option)) + u'\n';
        }
    }
    return out;
}

}  // namespace

QString CliManPage(const QString& version, const QString& readme) {
    QString out = Header(QStringLiteral("zamuro-cli"), version,
                         QStringLiteral("harvest the media files a web page names"));
    out += QStringLiteral(".SH SYNOPSIS\n.nf\n");
    // Lists every usage of every command, one line each, inside no-fill mode so the lines are not
    // joined.
    for (const CommandText& command : Commands()) {
        for (const char* usage : command.usages) {
            // The usages array may hold null entries; these are skipped.
            if (usage != nullptr) {
                out += QStringLiteral("\\fBzamuro\\-cli\\fR ") + Roff(QLatin1StringView(usage)) +
                       u'\n';
            }
        }
    }
    out += QStringLiteral(".fi\n.SH DESCRIPTION\n") +
           SectionAsRoff(readme, QStringLiteral("The command line"));
    for (const CommandText& command : Commands()) {
        // The heading is the command's name in capitals, e.g. "scan" gives "SCAN OPTIONS".
        out += QStringLiteral(".SH %1 OPTIONS\n").arg(QString::fromLatin1(command.name).toUpper());
        out += Roff(QString::fromUtf8(command.description)) + u'\n';
        out += OptionsAsRoff(command.command);
        for (const QString& paragraph :
             QString::fromUtf8(command.epilogue).split(u'\n', Qt::SkipEmptyParts)) {
            out += QStringLiteral(".PP\n") + Roff(paragraph) + u'\n';
        }
    }
    out += QStringLiteral(
        ".SH FILES\n.TP\n\\fI~/.config/zamuro/zamuro.conf\\fR\nthe window's settings, read "
        "with \\fB\\-\\-use\\-settings\\fR\n.SH SEE ALSO\n\\fBzamuro\\fR(1), \\fBcurl\\fR(1), "
        "\\fBwget\\fR(1)\n");
    return out;
}

// Only the description comes from the README; the synopsis and options of the window program are
// fixed text.
QString WindowManPage(const QString& version, const QString& readme) {
    QString out = Header(QStringLiteral("zamuro"), version,
                         QStringLiteral("harvest a web page's media files"));
    out += QStringLiteral(
        ".SH SYNOPSIS\n\\fBzamuro\\fR [\\fB\\-\\-reset\\-settings\\fR] [\\fIURL\\fR]\n"
        ".SH DESCRIPTION\n");
    out += SectionAsRoff(readme, QStringLiteral("The window"));
    out += QStringLiteral(
        ".SH OPTIONS\n.TP\n\\fB\\-\\-reset\\-settings\\fR\nforget the settings and the "
        "remembered choices\n.TP\n\\fIURL\\fR\nstart with the address in the address box\n"
        ".SH SEE ALSO\n\\fBzamuro\\-cli\\fR(1)\n");
    return out;
}

// The first word completes from a fixed list of commands. After that, the script switches on the
// command word: an inner case on the previous word completes option values, and otherwise the word
// completes to options or to files.
QString BashCompletion() {
    QString out = QStringLiteral(
        "# bash completion for zamuro-cli, made from its option table\n"
        "_zamuro_cli() {\n"
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
        "    if [[ $COMP_CWORD -eq 1 ]]; then\n"
        "        COMPREPLY=($(compgen -W 'scan harvest --help --version' -- \"$cur\"))\n"
        "        return\n"
        "    fi\n"
        "    case ${COMP_WORDS[1]} in\n");
    for (const CommandText& command : Commands()) {
        // --help is offered for every command even though it is not taken from the table.
        QStringList names{QStringLiteral("--help")};
        QString values;
        for (const Option& option : Options()) {
            if (!Takes(option, command.command)) {
                continue;
            }
            names.append(option.longName());
            // Flags take no value, so they need no case on the previous word; both the flag and
            // its opposite are offered as names.
            if (option.kind == OptionKind::Flag) {
                names.append(option.oppositeName());
                continue;
            }
            QString pattern = option.longName();
            // For example, a pattern such as "--types|-t" lets the case match either spelling.
            if (!option.shortName.isNull()) {
                pattern += QStringLiteral("|-") + option.shortName;
            }
            switch (CompletionOf(option)) {
                case Completes::Words:
                    values += QStringLiteral(
                                  "            %1) COMPREPLY=($(compgen -W '%2' -- "
                                  "\"$cur\")); return ;;\n")
                                  .arg(pattern, WordsOf(option).join(u' '));
                    break;
                case Completes::Files:
                    values += QStringLiteral(
                                  "            %1) COMPREPLY=($(compgen -f -- \"$cur\")); "
                                  "return ;;\n")
                                  .arg(pattern);
                    break;
                case Completes::Folders:
                    values += QStringLiteral(
                                  "            %1) COMPREPLY=($(compgen -d -- \"$cur\")); "
                                  "return ;;\n")
                                  .arg(pattern);
                    break;
                case Completes::Nothing:
                    // Returning with COMPREPLY empty offers nothing for a free-form value instead
                    // of falling through to file names.
                    values += QStringLiteral("            %1) return ;;\n").arg(pattern);
                    break;
            }
        }
        out += QStringLiteral(
                   "    %1)\n        case $prev in\n%2        esac\n"
                   "        if [[ $cur == -* ]]; then\n"
                   "            COMPREPLY=($(compgen -W '%3' -- \"$cur\"))\n"
                   "        else\n"
                   "            COMPREPLY=($(compgen -f -- \"$cur\"))\n"
                   "        fi ;;\n")
                   .arg(QLatin1StringView(command.name), values, names.join(u' '));
    }
    // -o filenames makes bash treat the replies as file names, which gives directories a trailing
    // slash.
    out += QStringLiteral("    esac\n}\ncomplete -o filenames -F _zamuro_cli zamuro-cli\n");
    return out;
}

QString ZshCompletion() {
    QString out = QStringLiteral(
        "#compdef zamuro-cli\n# zsh completion for zamuro-cli, made from its option table\n\n"
        "_zamuro_cli() {\n"
        "    local curcontext=$curcontext state line\n"
        "    _arguments -C '(- *)'{-h,--help}'[show the help]' '(- *)'{-V,--version}'[show the "
        "version]' '1:command:(scan harvest)' '*::arg:->args'\n"
        "    case $words[1] in\n");
    for (const CommandText& command : Commands()) {
        out += QStringLiteral(
                   "    %1)\n        _arguments \\\n            '(- *)'{-h,--help}'[show "
                   "the help]' \\\n")
                   .arg(QLatin1StringView(command.name));
        for (const Option& option : Options()) {
            if (!Takes(option, command.command)) {
                continue;
            }
            QString help = option.help;
            // The help goes inside a single-quoted spec, so a quote becomes close, escaped quote,
            // reopen.
            help.replace(u'\'', QStringLiteral("'\\''"));
            // Brackets and colons separate the description and the action in an _arguments spec,
            // so they are escaped in the help.
            help.replace(u'[', QStringLiteral("\\[")).replace(u']', QStringLiteral("\\]"));
            help.replace(u':', QStringLiteral("\\:"));
            QString action;
            switch (CompletionOf(option)) {
                case Completes::Words:
                    action = QStringLiteral(":%1:(%2)")
                                 .arg(option.valueName, WordsOf(option).join(u' '));
                    break;
                case Completes::Files:
                    action = QStringLiteral(":%1:_files").arg(option.valueName);
                    break;
                case Completes::Folders:
                    action = QStringLiteral(":%1:_files -/").arg(option.valueName);
                    break;
                case Completes::Nothing:
                    // A value option with nothing to offer still gets a message and an empty
                    // action, so zsh expects a value; flags get no action.
                    action = option.takesValue() ? QStringLiteral(":%1: ").arg(option.valueName)
                                                 : QString();
                    break;
            }
            // Lines options may be repeated, and the "*" prefix lets zsh offer them again after
            // they are used.
            const QString repeat =
                option.kind == OptionKind::Lines ? QStringLiteral("*") : QString();
            out += QStringLiteral("            '%1%2[%3]%4' \\\n")
                       .arg(repeat, option.longName() + (option.takesValue() ? "=" : ""), help,
                            action);
            if (!option.shortName.isNull()) {
                out += QStringLiteral("            '-%1[%2]%3' \\\n")
                           .arg(option.shortName)
                           .arg(help, action);
            }
            if (option.kind == OptionKind::Flag) {
                out += QStringLiteral("            '%1[the opposite of %2]' \\\n")
                           .arg(option.oppositeName(), option.longName());
            }
        }
        // Each command's spec ends with files for its positional words.
        out += QStringLiteral("            '*:file:_files' ;;\n");
    }
    out += QStringLiteral("    esac\n}\n\n_zamuro_cli \"$@\"\n");
    return out;
}

QString FishCompletion() {
    QString out = QStringLiteral(
        "# fish completion for zamuro-cli, made from its option table\n"
        "complete -c zamuro-cli -f\n"
        "complete -c zamuro-cli -n __fish_use_subcommand -a scan -d 'print the files a page "
        "names'\n"
        "complete -c zamuro-cli -n __fish_use_subcommand -a harvest -d 'store the files a page "
        "names'\n"
        "complete -c zamuro-cli -n __fish_use_subcommand -s V -l version -d 'show the version'\n");
    for (const CommandText& command : Commands()) {
        const QString when = QStringLiteral("-n '__fish_seen_subcommand_from %1'")
                                 .arg(QLatin1StringView(command.name));
        out +=
            QStringLiteral("complete -c zamuro-cli %1 -s h -l help -d 'show the help'\n").arg(when);
        out += QStringLiteral("complete -c zamuro-cli %1 -F\n").arg(when);
        for (const Option& option : Options()) {
            if (!Takes(option, command.command)) {
                continue;
            }
            QString help = option.help;
            // Fish single quotes take a backslash before an embedded quote.
            help.replace(u'\'', QStringLiteral("\\'"));
            // Fish adds the dashes itself, so -l gets the bare name; the opposite name has its
            // leading "--" cut off with mid(2).
            QString line = QStringLiteral("complete -c zamuro-cli %1 -l %2").arg(when, option.name);
            if (!option.shortName.isNull()) {
                line += QStringLiteral(" -s ") + option.shortName;
            }
            switch (CompletionOf(option)) {
                case Completes::Words:
                    // -x requires an argument and offers no files; the Files case uses -r -F to
                    // require an argument that completes as a file.
                    line += QStringLiteral(" -x -a '%1'").arg(WordsOf(option).join(u' '));
                    break;
                case Completes::Files:
                    line += QStringLiteral(" -r -F");
                    break;
                case Completes::Folders:
                    line += QStringLiteral(" -x -a '(__fish_complete_directories)'");
                    break;
                case Completes::Nothing:
                    line += option.takesValue() ? QStringLiteral(" -x") : QString();
                    break;
            }
            // The description is cut to at most 70 characters of the escaped help.
            out += line + QStringLiteral(" -d '%1'\n").arg(help.left(70));
            if (option.kind == OptionKind::Flag) {
                out += QStringLiteral("complete -c zamuro-cli %1 -l %2 -d 'the opposite of %3'\n")
                           .arg(when, option.oppositeName().mid(2), option.longName());
            }
        }
    }
    return out;
}

}  // namespace zamuro::cli
