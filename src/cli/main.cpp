// zamuro-cli: the harvester without a window, for terminals and scripts.
#include <QCoreApplication>
#include <QStringList>

#include "cli_common.h"
#include "commands.h"
#include "memory_tuning.h"
#include "settings_schema.h"
#include "zamuro_version.h"

namespace {

// The full help of both commands as one literal. Its only placeholder is %1, which arg() fills
// with the default keyword in both places. The text is read as UTF-8, which the non-ASCII word in
// the --archive entry needs.
constexpr char kHelp[] =
    R"(Usage: zamuro-cli COMMAND [OPTIONS]

Harvests the media files that one web page references.

Commands:
  scan [--keyword K] [--encoding NAME] [--types TYPES] [FILE]
  scan --page [--base URL] [--encoding NAME] [--types TYPES] [FILE]
  scan --render [--types TYPES] URL
        Read a page from FILE (standard input when absent), decode it (as NAME
        when given, otherwise from its byte-order mark, <meta> charset or a
        detector), and print every file reference found after the keyword K
        (default %1), one per line, in page order.
        With --page, read the page as a browser does and print every file it
        names, each once, in page order: resolved against URL (the page's
        address) when given, otherwise relative ones as the page wrote them.
        With --render, load the page at URL with its scripts in zamuro-render,
        scroll it to the end and print the files it then names or loaded.
        TYPES is classic (the default of the keyword scan), media (the
        default of --page) or a list of extensions such as jpg,png,pdf.
        With --page --largest-only, print of each picture's versions only
        the one harvest --largest-only takes.
        With --json, print one JSON object per file found, then a summary
        (see README.md for the fields).

  harvest [--keyword K] [--dir DIR] [--dry-run] [--quiet] URL
  harvest --page [--types TYPES] [OPTIONS] URL
  harvest --render [--render-time SECS] [--types TYPES] [OPTIONS] URL
  harvest [OPTIONS] -i FILE
        Fetch the page at URL, find the file references after the keyword K
        (default %1) and store every file they name in DIR (default the
        current folder). Transfer states, progress and failures go to standard
        error (only failures with --quiet), the closing status to standard
        output. With --dry-run, print FETCH_ADDRESS<TAB>TARGET_PATH for each
        file instead (addresses resolved as the harvest fetches them) and
        fetch nothing else.
        --page            read the page as a browser does and take every file
                          it names instead of the values after a keyword
        --render          load the page with its scripts in zamuro-render,
                          scroll it to the end, and read what it then shows
                          and loaded as --page does (for pages their
                          scripts build)
        --render-time SECS  at most SECS for loading, scrolling and the
                          report (1 to 3600, default 30)
        --follow          also read each page the page links to (on its site:
                          same host and port) and take its files too, each
                          file once; Referer is the page that names it
        --follow-other-sites  follow links to other sites as well
        --follow-pattern RE  follow only links whose address RE matches
        --max-pages N     read at most N pages in all (1 to 10000,
                          default 50)
        --next-pages N    also read up to N pages along rel="next"
                          (0 to 1000, default 0)
        --ignore-robots   read linked and next pages even where their
                          site's robots.txt says not to (never asked for
                          the page given)
        --types TYPES     classic (the default of the keyword scan), media
                          (the default of --page and --render) or
                          extensions: jpg,png,pdf
        --existing replace|skip|keep
                          a file already in DIR: replace it (the default),
                          skip its reference, or keep both (the new one as
                          "name (2).ext", ...; keep-both says the same)
        --no-referer      do not send the page's address as Referer
        --accept LIST, --reject LIST
                          take only files whose name matches an entry of
                          LIST / leave out those that match one; LIST is
                          comma-separated shell patterns (*, ?, [...]) in
                          any letter case, an entry without a wildcard
                          being a suffix (--accept jpg,gif). Files left out
                          are said skipped, with why. Also for scan.
        --min-size SIZE, --max-size SIZE
                          leave out files smaller / larger than SIZE (bytes,
                          or with K, M, G), told by Content-Length when the
                          server sends it (the transfer then stops at once)
        --no-duplicates   leave out a file whose bytes equal those of one
                          stored before in this run
        --largest-only    of the versions of one picture the page ties
                          together (a thumbnail and the picture its link
                          names, an img's src and srcset, data-full beside
                          src), take only the largest, before any is fetched
        --accept-regex RE, --reject-regex RE
                          the same with a regular expression found anywhere
                          in the address fetched. Also for scan.
        --no-continue     do not keep an interrupted file of 1 MiB or more
                          for the next run to continue; remove it
        --user-agent TEXT send TEXT as User-Agent (default: ZAMURO/VERSION)
        --header "Name: value"  send this header too, with the page and every
                          file; may be given more than once
        --no-server-times  give a stored file the time it was stored, not
                          the server's Last-Modified
        --cookies FILE    send the cookies of the Netscape cookies file FILE
                          (cookies.txt) to their hosts and paths, with the
                          page and the files; FILE is only read
        --cookies-from-browser BROWSER[:PROFILE]
                          send the cookies of the user's browser (firefox,
                          chromium or chrome; PROFILE a profile folder, else
                          the default one) to the hosts the run asks; the
                          browser's files are only read, through a private
                          copy; --cookies wins for the same cookie
        --save-cookies FILE  write the run's cookies (FILE's, and those the
                          servers set) to FILE at the end, readable by its
                          owner only
        --wait SECONDS    pause SECONDS (such as 0.5) between two requests to
                          the same host, the page's included
        --random-wait     vary each pause between 0.5 and 1.5 times --wait
        --limit-rate RATE  download at most RATE bytes a second (with K or M:
                          200K, 2M) in all, however many files run at once
        --no-content-disposition  with --page, keep the names the page gives
                          rather than those the server sends
                          (Content-Disposition)
        --min-width PX, --min-height PX
                          leave out pictures narrower / lower than PX,
                          told by the picture's header (the transfer stops
                          there); a file that is not a picture passes
        --archive FILE    leave out every address listed in FILE (said
                          skipped, 取得済み) and add each one stored to it;
                          runs at once may share FILE
        --dir-template TEXT
                          store into a subfolder of DIR named by TEXT:
                          {host} the page's host, {page} its title (else the
                          last segment of its address), {date} YYYY-MM-DD,
                          "/" between folders ({host}/{page}); each folder
                          name is made safe and the folders are made
        -i, --input-file FILE  harvest every address in FILE (- for standard
                          input), one per line, in order, each into DIR;
                          empty lines and lines starting with # are ignored.
                          Prints ADDRESS<TAB>closing status for each; no
                          URL argument then.
        --failures FILE   write each file that failed (of every run) to FILE
                          as REFERENCE<TAB>FETCH_ADDRESS<TAB>CAUSE; FILE is
                          replaced when the runs end, also when none failed
        --use-settings    take the defaults from the window's settings file
                          (options given here still win); without it none
                          are read
        -j, --jobs N      open up to N connections, to one host and in all
                          (1 to 32, default 6): over HTTP/1.1, N files at once
        --streams M       over HTTP/2, fetch up to M files at once on each
                          connection (1 to 256, default 100; fewer when the
                          server allows fewer)
        --retries N       try a file up to N more times after a transient
                          failure (0 to 10, default 2)
        --max-time SECS   fail any single transfer that takes longer
                          (default 0: no limit)
        --max-page-size SIZE  fail when the page is larger than SIZE once
                              decompressed (default 32M); SIZE in bytes, or
                              with K, M, G (also KiB, MiB, GiB) for 1024,
                              1024^2, 1024^3 bytes
        --ca-file FILE        trust the certificates in the PEM file FILE
                              instead of the system's for https
        --json            print JSON Lines on standard output: one object
                          per file as its outcome is known, then a summary
                          (fields in README.md); the closing status goes to
                          standard error (nothing with --quiet)
        -g, --print-addresses  print only the addresses a run would fetch,
                          one per line, and fetch nothing else
        Ctrl-C, SIGTERM and SIGHUP cancel the run, and so does standard output
        or standard error losing its reader (a pipe closed): a file under way
        is removed, files stored before stay.
        Exit status: 0 all stored (or none found), 1 some files failed,
        2 usage error or page not fetched, 130 cancelled by Ctrl-C or
        SIGTERM, 129 cancelled by SIGHUP, 141 output closed. With -i, that
        of the worst run: a cancellation (which also stops the runs left),
        then 2, then 1, then 0.

Options:
  -h, --help       Show this help and exit.
  -V, --version    Show the version and exit.
)";

}  // namespace

// Dispatches on the first argument: help and version print and return kExitOk, scan and harvest
// get the remaining arguments, and anything else is a usage error.
int main(int argc, char* argv[]) {
    using namespace zamuro::cli;
    zamuro::KeepFreedMemoryForTransfers();
    // Needed for Qt's argument decoding; no event loop runs.
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    // arguments() lists the program path first, which is dropped so that the command comes first.
    args.removeFirst();

    // A call with no command at all is a usage error, not a request for help.
    if (args.isEmpty()) {
        return UsageError(QStringLiteral("no command given; try 'zamuro-cli --help'"));
    }
    // Taking the command off leaves RunScan and RunHarvest only their own arguments.
    const QString command = args.takeFirst();
    // Help is matched only as the first argument; --help after a command goes to that command's
    // own parser instead.
    if (command == u"-h" || command == u"--help" || command == u"help") {
        // Every "(default %1)" in the text becomes the default keyword before the help is written.
        Write(stdout, QString::fromUtf8(kHelp).arg(zamuro::kDefaultKeyword));
        return kExitOk;
    }
    if (command == u"-V" || command == u"--version") {
        // kVersion is a plain char string, read as Latin-1.
        WriteLine(stdout, QStringLiteral("zamuro-cli %1").arg(QLatin1StringView(zamuro::kVersion)));
        return kExitOk;
    }
    // Commands are compared case-sensitively, so "SCAN" falls through to the unknown-command
    // error.
    if (command == u"scan") {
        return RunScan(args);
    }
    if (command == u"harvest") {
        return RunHarvest(args);
    }
    // The unknown command is quoted back into the message as it was given.
    return UsageError(QStringLiteral("unknown command '%1'; try 'zamuro-cli --help'").arg(command));
}
