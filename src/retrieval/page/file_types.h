#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

#include "reading_choices.h"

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

// The one grammar of a user's type list, in the settings window, on the
// command line and in the settings file: extensions separated by commas,
// semicolons or blanks ("jpg, .WEBP  mp4"), each with or without its dot,
// made of ASCII letters, digits, "_" and "-", at most
// kTypeListMaxLength long, at most kTypeListMaxCount of them. The types
// come out upper case without the dot, each once.
struct TypeList {
    QStringList types;
    QString error;  // empty when the text was fine; in English
};
TypeList ReadTypeList(QStringView text);
// The same, nothing when the text is not such a list.
std::optional<QStringList> ParseTypeList(QStringView text);

// A type set as written on a command line: "classic", "media" or a type list.
struct ParsedTypes {
    TypeChoice choice = TypeChoice::ModeDefault;
    QStringList customTypes;  // for Custom: the extensions, upper case without their dot
    QString error;            // empty when the text was fine
};
ParsedTypes ParseTypeChoice(QStringView text);

}  // namespace zamuro
