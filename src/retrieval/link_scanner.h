#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace zamuro {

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

// The one-for-one upper-case mapping the scanner compares with: every UTF-16
// code unit maps to exactly one code unit, so positions agree with the original.
QString UpperCaseOneForOne(QStringView text);

}  // namespace zamuro
