#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace zamuro {

class FileTypeSet;

// The file references found in one page, in page order, each exactly as written.
using LinkList = QList<QString>;

struct FileLinks {
    LinkList list;
    qsizetype count = 0;  // always list.size()
};

// Finds every value written after the next "=" that follows each occurrence of
// the keyword (compared in upper case) and keeps those that end in one of the
// media extensions and do not contain "CGI". One forward pass, linear in the
// page length; never fails.
FileLinks CollectFileLinks(QStringView page, QStringView keyword);
// The same scan keeping the extensions of `types` instead of the classic ones.
FileLinks CollectFileLinks(QStringView page, QStringView keyword, const FileTypeSet& types);

// One entry of the scan with what the harvest needs to resolve it the way a
// browser would: the scan steps over the "/" or "//" that begins a reference,
// but the fetch address depends on it.
struct ScannedLink {
    QString value;           // the entry exactly as CollectFileLinks returns it
    QString asWritten;       // the value with the slashes written right before it
    qsizetype position = 0;  // where the value starts in the page (0-based)
};

// The entries of CollectFileLinks, in the same order, with their details.
QList<ScannedLink> ScanFileLinks(QStringView page, QStringView keyword);
QList<ScannedLink> ScanFileLinks(QStringView page, QStringView keyword, const FileTypeSet& types);

}  // namespace zamuro
