#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

namespace zamuro {

// The subfolder a template names for one page: "{host}" is the page's host,
// "{page}" its title (or the last segment of its address when it has none),
// "{date}" the day as YYYY-MM-DD. "/" in the template separates folders; each
// folder is made a safe single name (no "/", "\", "..", control characters;
// never empty, never hidden). Empty when the template is.
QString ExpandFolderTemplate(const QString& folderTemplate, const QString& pageAddress,
                             const QString& pageTitle, const QDate& date);

// The text of the page's <title>, blanks folded, character references
// decoded; empty when it has none.
QString PageTitle(QStringView page);

}  // namespace zamuro
