// How much of what a browser takes the whole-page reading finds on saved
// pages: reads every NAME.html of a folder as if fetched from
// https://saved.example/site/NAME.html, compares with NAME.expected (one
// address a line) and prints found/expected per page and in all, with what
// was missed and what was taken beyond the list.
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTextStream>
#include <QUrl>
#include <cstdio>

#include "file_types.h"
#include "page_decoding.h"
#include "page_files.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    qsizetype allFound = 0;
    qsizetype allExpected = 0;
    qsizetype allExtra = 0;
    for (const QString& name :
         folder.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name)) {
        QFile page(folder.filePath(name));
        QFile list(folder.filePath(name.chopped(5) + QStringLiteral(".expected")));
        if (!page.open(QIODevice::ReadOnly) || !list.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(name));
            return 1;
        }
        const QStringList expected =
            QString::fromUtf8(list.readAll()).split(u'\n', Qt::SkipEmptyParts);
        const QUrl address(QStringLiteral("https://saved.example/site/") + name);
        const zamuro::PageFiles found = zamuro::CollectPageFiles(
            zamuro::DecodePageText(page.readAll()), address, zamuro::FileTypeSet::Media());
        QSet<QString> foundSet;
        for (const zamuro::PageFile& f : found.files) {
            foundSet.insert(f.address);
        }
        const QSet<QString> expectedSet(expected.begin(), expected.end());
        const qsizetype hits = (foundSet & expectedSet).size();
        std::printf("%-28s %3lld/%-3lld", qPrintable(name), qlonglong(hits),
                    qlonglong(expected.size()));
        for (const QString& e : expected) {
            if (!foundSet.contains(e)) {
                std::printf("  -%s", qPrintable(e));
            }
        }
        for (const zamuro::PageFile& f : found.files) {
            if (!expectedSet.contains(f.address)) {
                std::printf("  +%s", qPrintable(f.address));
                ++allExtra;
            }
        }
        std::printf("\n");
        allFound += hits;
        allExpected += expected.size();
    }
    std::printf("all: %lld/%lld found (%.1f%%), %lld taken beyond the lists\n", qlonglong(allFound),
                qlonglong(allExpected),
                allExpected == 0 ? 0.0 : 100.0 * double(allFound) / double(allExpected),
                qlonglong(allExtra));
    return 0;
}
