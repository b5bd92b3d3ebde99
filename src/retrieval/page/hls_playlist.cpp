#include "hls_playlist.h"

#include <QHash>
#include <optional>

namespace zamuro {

namespace {

using Reason = RetrievalError::Reason;

// An attribute list (NAME=value, value maybe quoted and holding commas).
QHash<QString, QString> Attributes(QStringView list) {
    QHash<QString, QString> attributes;
    qsizetype i = 0;
    while (i < list.size()) {
        const qsizetype eq = list.indexOf(u'=', i);
        if (eq < 0) {
            break;
        }
        const QString name = list.mid(i, eq - i).trimmed().toString().toUpper();
        qsizetype end = eq + 1;
        QString value;
        if (end < list.size() && list[end] == u'"') {
            const qsizetype close = list.indexOf(u'"', end + 1);
            const qsizetype stop = close < 0 ? list.size() : close;
            value = list.mid(end + 1, stop - end - 1).toString();
            end = list.indexOf(u',', stop);
        } else {
            const qsizetype comma = list.indexOf(u',', end);
            value = list.mid(end, (comma < 0 ? list.size() : comma) - end).trimmed().toString();
            end = comma;
        }
        attributes.insert(name, value);
        if (end < 0) {
            break;
        }
        i = end + 1;
    }
    return attributes;
}

// The lines of a playlist, blanks trimmed and empty ones dropped.
std::vector<QStringView> Lines(QStringView text) {
    std::vector<QStringView> lines;
    for (QStringView line : text.tokenize(u'\n')) {
        line = line.trimmed();
        if (!line.isEmpty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

bool Tag(QStringView line, QStringView tag, QStringView* value) {
    if (!line.startsWith(tag)) {
        return false;
    }
    QStringView rest = line.mid(tag.size());
    if (!rest.isEmpty() && rest[0] != u':') {
        return false;
    }
    *value = rest.isEmpty() ? rest : rest.mid(1);
    return true;
}

void RequireHeader(QStringView text, const QUrl& address) {
    if (!LooksLikeHls(text)) {
        throw StreamError(Reason::BadPlaylist, address.toString(),
                          QStringLiteral("not an HLS playlist"));
    }
}

// SAMPLE-AES and keys of a DRM system cannot be opened here: such a stream
// is refused rather than stored undecodable.
void RefuseProtected(const QHash<QString, QString>& key, const QUrl& address) {
    const QString method = key.value(QStringLiteral("METHOD")).toUpper();
    const QString format = key.value(QStringLiteral("KEYFORMAT"), QStringLiteral("identity"));
    if (method == u"NONE") {
        return;
    }
    if (method != u"AES-128" || format != u"identity") {
        throw StreamError(Reason::Protected, address.toString(), kProtectedCause);
    }
}

// "n[@o]": the length and, when given, the offset.
std::pair<qint64, std::optional<qint64>> ByteRange(QStringView text, const QUrl& address) {
    const qsizetype at = text.indexOf(u'@');
    bool ok = false;
    const qint64 length = text.left(at < 0 ? text.size() : at).trimmed().toLongLong(&ok);
    std::optional<qint64> offset;
    bool offsetOk = true;
    if (at >= 0) {
        offset = text.mid(at + 1).trimmed().toLongLong(&offsetOk);
    }
    if (!ok || !offsetOk || length <= 0 || (offset && *offset < 0)) {
        throw StreamError(Reason::BadPlaylist, address.toString(),
                          QStringLiteral("bad byte range: %1").arg(text));
    }
    return {length, offset};
}

QByteArray ParseIv(const QString& text, const QUrl& address) {
    if (text.isEmpty()) {
        return {};
    }
    QString hex = text;
    if (hex.startsWith(u"0x", Qt::CaseInsensitive)) {
        hex = hex.mid(2);
    }
    const QByteArray iv = QByteArray::fromHex(hex.toLatin1());
    if (hex.size() != 32 || iv.size() != 16) {
        throw StreamError(Reason::BadPlaylist, address.toString(),
                          QStringLiteral("bad IV: %1").arg(text));
    }
    return iv;
}

}  // namespace

bool LooksLikeHls(QStringView text) {
    // A byte order mark may come first.
    if (text.startsWith(QChar(0xFEFF))) {
        text = text.mid(1);
    }
    return text.trimmed().startsWith(u"#EXTM3U");
}

bool IsHlsMaster(QStringView text) {
    return text.contains(u"#EXT-X-STREAM-INF");
}

HlsMaster ParseHlsMaster(QStringView text, const QUrl& address) {
    RequireHeader(text, address);
    HlsMaster master;
    std::optional<HlsVariant> pending;
    for (QStringView line : Lines(text)) {
        QStringView value;
        if (Tag(line, u"#EXT-X-STREAM-INF", &value)) {
            const QHash<QString, QString> a = Attributes(value);
            HlsVariant variant;
            variant.rendition.bandwidth = a.value(QStringLiteral("BANDWIDTH")).toLongLong();
            const QString resolution = a.value(QStringLiteral("RESOLUTION"));
            const qsizetype x = resolution.indexOf(u'x', 0, Qt::CaseInsensitive);
            if (x > 0) {
                variant.rendition.width = resolution.left(x).toInt();
                variant.rendition.height = resolution.mid(x + 1).toInt();
            }
            variant.codecs = a.value(QStringLiteral("CODECS"));
            variant.audioGroup = a.value(QStringLiteral("AUDIO"));
            pending = variant;
        } else if (Tag(line, u"#EXT-X-MEDIA", &value)) {
            const QHash<QString, QString> a = Attributes(value);
            HlsRendition rendition;
            rendition.type = a.value(QStringLiteral("TYPE")).toUpper();
            rendition.group = a.value(QStringLiteral("GROUP-ID"));
            rendition.name = a.value(QStringLiteral("NAME"));
            rendition.isDefault = a.value(QStringLiteral("DEFAULT")).toUpper() == u"YES";
            const QString uri = a.value(QStringLiteral("URI"));
            if (!uri.isEmpty()) {
                rendition.address = StreamAddress(address, uri);
            }
            master.renditions.push_back(rendition);
        } else if (Tag(line, u"#EXT-X-SESSION-KEY", &value)) {
            RefuseProtected(Attributes(value), address);
        } else if (!line.startsWith(u'#') && pending) {
            pending->address = StreamAddress(address, line.toString());
            master.variants.push_back(*pending);
            pending.reset();
            if (qsizetype(master.variants.size()) > kMaxStreamSegments) {
                throw StreamError(Reason::BadPlaylist, address.toString(),
                                  QStringLiteral("too many variants"));
            }
        }
    }
    if (master.variants.empty()) {
        throw StreamError(Reason::BadPlaylist, address.toString(),
                          QStringLiteral("a master playlist without variants"));
    }
    return master;
}

HlsMedia ParseHlsMedia(QStringView text, const QUrl& address) {
    RequireHeader(text, address);
    HlsMedia media;
    std::vector<StreamSegment>& segments = media.track.segments;
    StreamSegment next;
    QString keyAddress;
    QByteArray iv;
    QString mapKey;  // the init section in force, as address@offset
    std::optional<StreamSegment> map;
    bool mapWritten = false;
    bool sequenceRead = false;
    QHash<QString, qint64> rangeEnds;  // where the last range of an address ended
    qint64 sequence = 0;
    for (QStringView line : Lines(text)) {
        QStringView value;
        if (Tag(line, u"#EXTINF", &value)) {
            const qsizetype comma = value.indexOf(u',');
            next.seconds = value.left(comma < 0 ? value.size() : comma).toDouble();
        } else if (Tag(line, u"#EXT-X-TARGETDURATION", &value)) {
            media.targetDuration = value.toDouble();
        } else if (Tag(line, u"#EXT-X-MEDIA-SEQUENCE", &value)) {
            if (!sequenceRead) {
                media.mediaSequence = sequence = value.toLongLong();
                sequenceRead = true;
            }
        } else if (Tag(line, u"#EXT-X-ENDLIST", &value)) {
            media.endList = true;
        } else if (Tag(line, u"#EXT-X-PLAYLIST-TYPE", &value)) {
            media.endList = media.endList || value.trimmed() == u"VOD";
        } else if (Tag(line, u"#EXT-X-BYTERANGE", &value)) {
            const auto [length, offset] = ByteRange(value, address);
            next.length = length;
            next.offset = offset.value_or(-1);  // -1: after the previous range
        } else if (Tag(line, u"#EXT-X-KEY", &value)) {
            const QHash<QString, QString> a = Attributes(value);
            RefuseProtected(a, address);
            if (a.value(QStringLiteral("METHOD")).toUpper() == u"NONE") {
                keyAddress.clear();
                iv.clear();
            } else {
                keyAddress = StreamAddress(address, a.value(QStringLiteral("URI")));
                iv = ParseIv(a.value(QStringLiteral("IV")), address);
            }
        } else if (Tag(line, u"#EXT-X-MAP", &value)) {
            const QHash<QString, QString> a = Attributes(value);
            StreamSegment init;
            init.init = true;
            init.address = StreamAddress(address, a.value(QStringLiteral("URI")));
            const QString range = a.value(QStringLiteral("BYTERANGE"));
            if (!range.isEmpty()) {
                const auto [length, offset] = ByteRange(range, address);
                init.length = length;
                init.offset = offset.value_or(0);
            }
            const QString key = init.address + u'@' + QString::number(init.offset) + u'+' +
                                QString::number(init.length);
            if (key != mapKey) {
                mapKey = key;
                map = init;
                mapWritten = false;
            }
        } else if (!line.startsWith(u'#')) {
            if (map && !mapWritten) {
                // An init section under a key is encrypted with it too.
                map->keyAddress = keyAddress;
                map->iv = iv;
                segments.push_back(*map);
                mapWritten = true;
            }
            next.address = StreamAddress(address, line.toString());
            if (next.length >= 0) {
                if (next.offset < 0) {
                    next.offset = rangeEnds.value(next.address, 0);
                }
                rangeEnds.insert(next.address, next.offset + next.length);
            } else {
                next.offset = 0;
            }
            next.keyAddress = keyAddress;
            next.iv = iv;
            next.sequence = sequence++;
            media.track.seconds += next.seconds;
            segments.push_back(next);
            next = StreamSegment();
            if (qsizetype(segments.size()) > kMaxStreamSegments) {
                throw StreamError(Reason::BadPlaylist, address.toString(),
                                  QStringLiteral("more than %1 segments").arg(kMaxStreamSegments));
            }
        }
    }
    return media;
}

const HlsRendition* AudioRenditionOf(const HlsMaster& master, const HlsVariant& variant) {
    if (variant.audioGroup.isEmpty()) {
        return nullptr;
    }
    const HlsRendition* first = nullptr;
    for (const HlsRendition& r : master.renditions) {
        if (r.type != u"AUDIO" || r.group != variant.audioGroup || r.address.isEmpty()) {
            continue;
        }
        if (r.isDefault) {
            return &r;
        }
        if (first == nullptr) {
            first = &r;
        }
    }
    return first;
}

}  // namespace zamuro
