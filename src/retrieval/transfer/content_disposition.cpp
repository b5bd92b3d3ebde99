#include "content_disposition.h"

#include <QByteArray>
#include <QStringDecoder>
#include <algorithm>
#include <optional>
#include <vector>

#include "local_names.h"

namespace zamuro {

namespace {

struct Parameter {
    QByteArray name;  // lower case
    QByteArray value;
};

// Reads the parameters after the disposition type: `name=token` or
// `name="quoted \"string\""`, separated by ";".
std::vector<Parameter> ReadParameters(QByteArrayView header) {
    std::vector<Parameter> parameters;
    qsizetype i = header.indexOf(';');
    if (i < 0) {
        return parameters;
    }
    const qsizetype n = header.size();
    while (i < n) {
        ++i;  // past ";"
        while (i < n && (header[i] == ' ' || header[i] == '\t')) {
            ++i;
        }
        const qsizetype nameStart = i;
        while (i < n && header[i] != '=' && header[i] != ';') {
            ++i;
        }
        Parameter p;
        p.name = header.sliced(nameStart, i - nameStart).trimmed().toByteArray().toLower();
        if (i < n && header[i] == '=') {
            ++i;
            while (i < n && (header[i] == ' ' || header[i] == '\t')) {
                ++i;
            }
            if (i < n && header[i] == '"') {
                ++i;
                while (i < n && header[i] != '"') {
                    if (header[i] == '\\' && i + 1 < n) {
                        ++i;
                    }
                    p.value += header[i];
                    ++i;
                }
                ++i;  // past the closing quote
                while (i < n && header[i] != ';') {
                    ++i;
                }
            } else {
                const qsizetype valueStart = i;
                while (i < n && header[i] != ';') {
                    ++i;
                }
                p.value = header.sliced(valueStart, i - valueStart).trimmed().toByteArray();
            }
        }
        if (!p.name.isEmpty()) {
            parameters.push_back(std::move(p));
        }
    }
    return parameters;
}

// Text as UTF-8 when it is valid UTF-8, else as ISO-8859-1.
QString Decode(const QByteArray& bytes, bool utf8) {
    if (utf8) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder(bytes);
        if (!decoder.hasError()) {
            return text;
        }
    }
    return QString::fromLatin1(bytes);
}

// charset'language'percent-encoded (RFC 8187); nothing when it cannot be read.
std::optional<QString> ExtendedValue(const QByteArray& value) {
    const qsizetype first = value.indexOf('\'');
    const qsizetype second = first < 0 ? -1 : value.indexOf('\'', first + 1);
    if (second < 0) {
        return std::nullopt;
    }
    const QByteArray charset = value.left(first).toLower();
    const QByteArray encoded = value.mid(second + 1);
    const QByteArray bytes = QByteArray::fromPercentEncoding(encoded);
    if (charset == "utf-8") {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder(bytes);
        return decoder.hasError() ? std::nullopt : std::optional<QString>(text);
    }
    if (charset == "iso-8859-1") {
        return QString::fromLatin1(bytes);
    }
    return std::nullopt;
}

}  // namespace

QString ContentDispositionName(QByteArrayView header) {
    QString plain;
    for (const Parameter& p : ReadParameters(header)) {
        if (p.name == "filename*") {
            if (const std::optional<QString> name = ExtendedValue(p.value);
                name && !name->isEmpty()) {
                return *name;
            }
        } else if (p.name == "filename" && plain.isEmpty()) {
            // Raw bytes beyond ASCII are mostly UTF-8 today.
            plain = Decode(p.value, true);
        }
    }
    return plain;
}

QString ServerLocalName(const QString& name) {
    constexpr qsizetype kMaxBytes = 255;
    QString safe = name;
    const qsizetype cut = std::max(safe.lastIndexOf(u'/'), safe.lastIndexOf(u'\\'));
    safe = SanitizeLocalName(safe.mid(cut + 1)).trimmed();
    if (safe.count(u'.') == safe.size()) {
        return QString();  // "", "." or ".."
    }
    // Never hidden, and never "." or "..".
    for (qsizetype i = 0; i < safe.size() && safe[i] == u'.'; ++i) {
        safe[i] = u'_';
    }
    if (safe.toUtf8().size() > kMaxBytes) {
        const qsizetype dot = safe.lastIndexOf(u'.');
        const QString extension = dot > 0 && safe.size() - dot <= 16 ? safe.mid(dot) : QString();
        QString stem = safe.left(safe.size() - extension.size());
        while (!stem.isEmpty() && (stem + extension).toUtf8().size() > kMaxBytes) {
            stem.chop(1);
            if (!stem.isEmpty() && stem.back().isHighSurrogate()) {
                stem.chop(1);
            }
        }
        safe = stem + extension;
    }
    if (safe.isEmpty() || LocalNameRefusal(safe)) {
        return QString();
    }
    return safe;
}

}  // namespace zamuro
