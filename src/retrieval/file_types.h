#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "harvest_settings.h"

namespace zamuro {

// The file extensions a harvest keeps. A name is kept when it ends with one of
// them, compared in upper case, so the page's letter case does not matter.
class FileTypeSet {
public:
    // The thirteen extensions of the keyword scan.
    static FileTypeSet Classic();
    // Classic plus today's picture, video and audio types.
    static FileTypeSet Media();
    // Extensions given by the user, with or without the dot, any letter case.
    // The caller checks them first with ParseTypeChoice.
    static FileTypeSet FromExtensions(const QStringList& extensions);
    // The set a run keeps: ModeDefault is classic for the keyword scan and
    // media for the whole page; Custom uses `customTypes`.
    static FileTypeSet ForChoice(TypeChoice choice, ReadingMode mode,
                                 const QStringList& customTypes);

    // True when `name` ends with ".EXT" for one of the extensions.
    bool Matches(QStringView name) const;
    // The extensions as they are compared: upper case, with the dot.
    const QStringList& extensions() const { return extensions_; }

private:
    QStringList extensions_;
};

// A type set as written on a command line or in a settings file:
// "classic", "media" or a comma-separated list of extensions.
struct ParsedTypes {
    TypeChoice choice = TypeChoice::ModeDefault;
    QStringList customTypes;  // for Custom: the extensions without their dot
    QString error;            // empty when the text was fine
};
ParsedTypes ParseTypeChoice(QStringView text);

}  // namespace zamuro
