#include "stream_plan.h"

#include "address_resolution.h"

namespace zamuro {

RetrievalError StreamError(RetrievalError::Reason reason, const QString& address,
                           const QString& cause) {
    return RetrievalError(RetrievalError::Kind::Network, reason, address, cause);
}

QString StreamAddress(const QUrl& base, const QString& reference) {
    // Byte ranges name one address over and over: it is resolved once.
    thread_local QUrl lastBase;
    thread_local QString lastReference;
    thread_local QString lastAddress;
    if (!lastAddress.isEmpty() && reference == lastReference && base == lastBase) {
        return lastAddress;
    }
    const QString trimmed = reference.trimmed();
    // An empty reference is the base itself (a BaseURL naming the file).
    const ResolvedReference resolved = trimmed.isEmpty()
                                           ? ResolvedReference{QString(), base, IsFetchable(base)}
                                           : ResolveDecodedReference(base, trimmed);
    if (!resolved.fetchable) {
        throw StreamError(RetrievalError::Reason::BadPlaylist, base.toString(),
                          QStringLiteral("not an http or https address: %1").arg(reference));
    }
    lastBase = base;
    lastReference = reference;
    lastAddress = FetchAddressText(resolved.address.adjusted(QUrl::RemoveFragment));
    return lastAddress;
}

bool IsPlaylistName(QStringView name) {
    return name.endsWith(u".m3u8", Qt::CaseInsensitive) ||
           name.endsWith(u".mpd", Qt::CaseInsensitive);
}

QString StreamLocalName(const QString& playlistName) {
    const qsizetype dot = playlistName.lastIndexOf(u'.');
    QString base = dot > 0 ? playlistName.left(dot) : playlistName;
    if (base.isEmpty()) {
        base = QStringLiteral("stream");
    }
    return base + QStringLiteral(".mp4");
}

std::optional<StreamQuality> ParseStreamQuality(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t == u"best") {
        return StreamQuality{};
    }
    if (t == u"worst") {
        return StreamQuality{StreamQuality::Kind::Worst, 0};
    }
    bool ok = false;
    const int height = t.endsWith(u'p') ? t.chopped(1).toInt(&ok) : t.toInt(&ok);
    if (!ok || height <= 0 || height > 100'000) {
        return std::nullopt;
    }
    return StreamQuality{StreamQuality::Kind::Height, height};
}

QString StreamQualityText(const StreamQuality& quality) {
    switch (quality.kind) {
        case StreamQuality::Kind::Best:
            break;
        case StreamQuality::Kind::Worst:
            return QStringLiteral("worst");
        case StreamQuality::Kind::Height:
            return QString::number(quality.height);
    }
    return QStringLiteral("best");
}

qsizetype ChooseRendition(const std::vector<StreamRendition>& candidates,
                          const StreamQuality& quality) {
    const auto better = [](const StreamRendition& a, const StreamRendition& b) {
        if (a.bandwidth != b.bandwidth) {
            return a.bandwidth > b.bandwidth;
        }
        return qint64(a.width) * a.height > qint64(b.width) * b.height;
    };
    qsizetype best = -1;
    qsizetype worst = -1;
    qsizetype fitting = -1;
    for (qsizetype i = 0; i < qsizetype(candidates.size()); ++i) {
        const StreamRendition& c = candidates[size_t(i)];
        if (best < 0 || better(c, candidates[size_t(best)])) {
            best = i;
        }
        if (worst < 0 || better(candidates[size_t(worst)], c)) {
            worst = i;
        }
        // A rendition of unknown height fits any limit.
        if (quality.kind == StreamQuality::Kind::Height && c.height <= quality.height &&
            (fitting < 0 || better(c, candidates[size_t(fitting)]))) {
            fitting = i;
        }
    }
    switch (quality.kind) {
        case StreamQuality::Kind::Best:
            return best;
        case StreamQuality::Kind::Worst:
            return worst;
        case StreamQuality::Kind::Height:
            return fitting >= 0 ? fitting : worst;
    }
    return best;
}

}  // namespace zamuro
