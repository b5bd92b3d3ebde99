/*
 * Parses a static DASH manifest with libxml2 into periods of audio and video representations, each
 * expanded to its list of segments, then picks one representation per period and kind to build a
 * StreamPlan. ParseDashManifest walks MPD, Period, AdaptationSet and Representation, carrying a
 * Context whose base address is refined by each level's BaseURL and whose budget pointer is shared
 * by the whole manifest to cap the segment count. Segments come from a SegmentTemplate (timeline
 * or fixed duration), a SegmentList, or else the representation is one file. Dynamic manifests
 * return with only `live` set; ContentProtection and malformed values throw StreamError.
 */
#include "dash_manifest.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QRegularExpression>
#include <cmath>
#include <memory>
#include <optional>

namespace zamuro {

namespace {

using Reason = RetrievalError::Reason;

// Deleter for the unique_ptr, so the document is freed on every path, including when Bad throws.
struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

// Null-safe, and only element nodes match, so text and comment nodes are ignored.
bool Is(const xmlNode* node, const char* name) {
    return node != nullptr && node->type == XML_ELEMENT_NODE &&
           xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// Only direct children, in document order.
std::vector<const xmlNode*> Children(const xmlNode* node, const char* name) {
    std::vector<const xmlNode*> found;
    if (node == nullptr) {
        return found;
    }
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (Is(child, name)) {
            found.push_back(child);
        }
    }
    return found;
}

const xmlNode* Child(const xmlNode* node, const char* name) {
    const std::vector<const xmlNode*> found = Children(node, name);
    return found.empty() ? nullptr : found.front();
}

// Empty both for a missing node and a missing attribute; the value is trimmed and the libxml2
// buffer freed.
QString Attr(const xmlNode* node, const char* name) {
    if (node == nullptr) {
        return {};
    }
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr) {
        return {};
    }
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(value)).trimmed();
    xmlFree(value);
    return text;
}

// xmlNodeGetContent gives the text of the node and its descendants, so a BaseURL's text is read
// whole.
QString Text(const xmlNode* node) {
    xmlChar* value = xmlNodeGetContent(node);
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(value)).trimmed();
    xmlFree(value);
    return text;
}

// The attribute from the most specific level that has it.
QString Inherited(const std::vector<const xmlNode*>& levels, const char* name) {
    // Levels go from outer to inner, so walking backwards lets the innermost win; xmlHasProp makes
    // an attribute present but empty still override outer levels. Example: timescale 90000 on the
    // adaptation's template and 1000 on the representation's gives "1000".
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
        if (*it != nullptr && xmlHasProp(*it, reinterpret_cast<const xmlChar*>(name)) != nullptr) {
            return Attr(*it, name);
        }
    }
    return {};
}

const xmlNode* InheritedChild(const std::vector<const xmlNode*>& levels, const char* name) {
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
        // Child returns null for a null level, so such levels are passed over.
        if (const xmlNode* child = Child(*it, name)) {
            return child;
        }
    }
    return nullptr;
}

QUrl WithBase(const QUrl& base, const xmlNode* node) {
    const xmlNode* baseUrl = Child(node, "BaseURL");
    // A relative BaseURL resolves against the outer base; an absolute one replaces it.
    return baseUrl == nullptr ? base : base.resolved(QUrl(Text(baseUrl)));
}

[[noreturn]] void Bad(const QUrl& address, const QString& cause) {
    throw StreamError(Reason::BadPlaylist, address.toString(), cause);
}

// What a representation's segments are read from.
struct Context {
    // Address named in errors.
    QUrl manifest;
    QUrl base;
    QString id;
    qint64 bandwidth = 0;
    // Negative while the period's length is unknown.
    double periodSeconds = -1;
    // Points at one counter shared by every copy of the context.
    qsizetype* budget = nullptr;  // segments left for the whole manifest
};

void Count(const Context& c, qint64 more) {
    // Checked before segments are built, so an oversized count throws before anything is
    // allocated.
    if (more > *c.budget) {
        Bad(c.manifest, QStringLiteral("more than %1 segments").arg(kMaxStreamSegments));
    }
    *c.budget -= more;
}

StreamSegment Segment(const Context& c, const QString& reference, bool init = false) {
    StreamSegment s;
    s.address = StreamAddress(c.base, reference);
    s.init = init;
    return s;
}

// "first-last" of a byte range attribute.
void ApplyRange(StreamSegment& s, const QString& range, const QUrl& manifest) {
    // No range leaves offset and length as they are.
    if (range.isEmpty()) {
        return;
    }
    const qsizetype dash = range.indexOf(u'-');
    bool ok1 = false;
    bool ok2 = false;
    const qint64 first = range.left(dash).toLongLong(&ok1);
    const qint64 last = range.mid(dash + 1).toLongLong(&ok2);
    // Example: "100-199" gives offset 100 and length 100.
    if (dash < 0 || !ok1 || !ok2 || last < first || first < 0) {
        Bad(manifest, QStringLiteral("bad byte range: %1").arg(range));
    }
    s.offset = first;
    s.length = last - first + 1;
}

// (time, duration) of each segment of a SegmentTimeline, r="-1" repeated to
// the next S@t or the period's end.
std::vector<std::pair<qint64, qint64>> Timeline(const Context& c, const xmlNode* timeline,
                                                qint64 timescale) {
    std::vector<std::pair<qint64, qint64>> times;
    const std::vector<const xmlNode*> entries = Children(timeline, "S");
    qint64 t = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const QString start = Attr(entries[i], "t");
        // Without its own t, an entry starts where the previous one ended.
        if (!start.isEmpty()) {
            t = start.toLongLong();
        }
        const qint64 d = Attr(entries[i], "d").toLongLong();
        // A missing r reads as 0: one segment.
        qint64 r = Attr(entries[i], "r").toLongLong();
        if (d <= 0) {
            Bad(c.manifest, QStringLiteral("a timeline entry without duration"));
        }
        if (r < 0) {
            const QString nextStart =
                i + 1 < entries.size() ? Attr(entries[i + 1], "t") : QString();
            double end = -1;
            if (!nextStart.isEmpty()) {
                end = nextStart.toDouble();
            } else if (c.periodSeconds > 0) {
                end = c.periodSeconds * double(timescale);
            } else {
                Bad(c.manifest, QStringLiteral("a timeline repeated without end"));
            }
            // Example: t 0, d 2000, period 9 s at timescale 1000 gives end 9000, ceil(4.5) = 5, so
            // r = 4 and five segments.
            r = qint64(std::ceil((end - double(t)) / double(d))) - 1;
        }
        // Clamped so a negative repeat count never adds to the budget.
        Count(c, std::max<qint64>(r + 1, 0));
        for (qint64 k = 0; k <= r; ++k) {
            times.emplace_back(t, d);
            t += d;
        }
    }
    return times;
}

void TemplateSegments(const Context& c, const std::vector<const xmlNode*>& levels,
                      StreamTrack& track) {
    const QString init = Inherited(levels, "initialization");
    const QString media = Inherited(levels, "media");
    // At least 1, so a missing timescale cannot divide by zero.
    const qint64 timescale = std::max<qint64>(1, Inherited(levels, "timescale").toLongLong());
    const QString startText = Inherited(levels, "startNumber");
    qint64 number = startText.isEmpty() ? 1 : startText.toLongLong();
    if (!init.isEmpty()) {
        track.segments.push_back(
            Segment(c, ExpandDashTemplate(init, c.id, c.bandwidth, number, 0), true));
    }
    if (media.isEmpty()) {
        Bad(c.manifest, QStringLiteral("a segment template without media"));
    }
    if (const xmlNode* timeline = InheritedChild(levels, "SegmentTimeline")) {
        for (const auto& [time, duration] : Timeline(c, timeline, timescale)) {
            // $Time$ comes from the timeline, $Number$ counts up from startNumber.
            StreamSegment s =
                Segment(c, ExpandDashTemplate(media, c.id, c.bandwidth, number++, time));
            s.seconds = double(duration) / double(timescale);
            track.segments.push_back(s);
        }
        return;
    }
    const qint64 duration = Inherited(levels, "duration").toLongLong();
    if (duration <= 0 || c.periodSeconds <= 0) {
        Bad(c.manifest, QStringLiteral("a segment template without duration"));
    }
    // The epsilon stops an exact multiple from rounding up through float error. Example: 10 s,
    // timescale 1, duration 4 gives 3 segments; 8 s gives 2.
    const double count = std::ceil(c.periodSeconds * double(timescale) / double(duration) - 1e-9);
    // Capped one above the limit so the cast cannot overflow and Count still throws.
    Count(c, qint64(std::min(count, double(kMaxStreamSegments) + 1)));
    for (qint64 i = 0; i < qint64(count); ++i) {
        StreamSegment s =
            Segment(c, ExpandDashTemplate(media, c.id, c.bandwidth, number++, i * duration));
        s.seconds = double(duration) / double(timescale);
        track.segments.push_back(s);
    }
}

void ListSegments(const Context& c, const std::vector<const xmlNode*>& levels, StreamTrack& track) {
    if (const xmlNode* init = InheritedChild(levels, "Initialization")) {
        const QString source = Attr(init, "sourceURL");
        // Without sourceURL the init section is read from the base address itself.
        StreamSegment s = source.isEmpty() ? Segment(c, QString(), true) : Segment(c, source, true);
        ApplyRange(s, Attr(init, "range"), c.manifest);
        track.segments.push_back(s);
    }
    const qint64 timescale = std::max<qint64>(1, Inherited(levels, "timescale").toLongLong());
    // Every segment gets this same length; a missing duration gives 0.
    const double seconds = Inherited(levels, "duration").toDouble() / double(timescale);
    // Segment addresses come only from the innermost list, while timescale and duration are
    // inherited.
    const std::vector<const xmlNode*> urls = Children(levels.back(), "SegmentURL");
    Count(c, qint64(urls.size()));
    for (const xmlNode* url : urls) {
        const QString media = Attr(url, "media");
        StreamSegment s = Segment(c, media);
        ApplyRange(s, Attr(url, "mediaRange"), c.manifest);
        s.seconds = seconds;
        track.segments.push_back(s);
    }
}

// One representation's segments, from whichever way its levels describe them.
StreamTrack Segments(const Context& c, const std::vector<const xmlNode*>& adaptation,
                     const xmlNode* representation) {
    StreamTrack track;
    std::vector<const xmlNode*> templates;
    std::vector<const xmlNode*> lists;
    for (const xmlNode* level : adaptation) {
        templates.push_back(Child(level, "SegmentTemplate"));
        lists.push_back(Child(level, "SegmentList"));
    }
    templates.push_back(Child(representation, "SegmentTemplate"));
    lists.push_back(Child(representation, "SegmentList"));
    std::erase(templates, nullptr);
    std::erase(lists, nullptr);
    // A template at any level wins over a list.
    if (!lists.empty() && templates.empty()) {
        ListSegments(c, lists, track);
    } else if (!templates.empty()) {
        TemplateSegments(c, templates, track);
    } else {
        // SegmentBase, or nothing at all: the representation is one file.
        Count(c, 1);
        StreamSegment whole;
        // The whole representation is fetched from its base address.
        whole.address = StreamAddress(c.base, QString());
        whole.seconds = std::max(0.0, c.periodSeconds);
        track.segments.push_back(whole);
    }
    for (const StreamSegment& s : track.segments) {
        track.seconds += s.seconds;
    }
    return track;
}

bool IsAudio(const xmlNode* set, const xmlNode* rep) {
    const QString content = Attr(set, "contentType");
    QString mime = Attr(rep, "mimeType");
    if (mime.isEmpty()) {
        mime = Attr(set, "mimeType");
    }
    QString codecs = Attr(rep, "codecs");
    if (codecs.isEmpty()) {
        codecs = Attr(set, "codecs");
    }
    return content == u"audio" || mime.startsWith(u"audio/") ||
           (mime.isEmpty() && content.isEmpty() && codecs.startsWith(u"mp4a"));
}

bool IsVideo(const xmlNode* set, const xmlNode* rep) {
    const QString content = Attr(set, "contentType");
    QString mime = Attr(rep, "mimeType");
    if (mime.isEmpty()) {
        mime = Attr(set, "mimeType");
    }
    return content == u"video" || mime.startsWith(u"video/") ||
           (mime.isEmpty() && content.isEmpty() && !Attr(rep, "height").isEmpty());
}

void RefuseProtected(const xmlNode* node, const QUrl& address) {
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (Is(child, "ContentProtection")) {
            throw StreamError(Reason::Protected, address.toString(), kProtectedCause);
        }
        if (child->type == XML_ELEMENT_NODE) {
            RefuseProtected(child, address);
        }
    }
}

// The context is taken by value, so base changes stay within this period.
DashPeriod ReadPeriod(Context c, const xmlNode* period) {
    DashPeriod read;
    c.base = WithBase(c.base, period);
    for (const xmlNode* set : Children(period, "AdaptationSet")) {
        Context setContext = c;
        setContext.base = WithBase(c.base, set);
        for (const xmlNode* rep : Children(set, "Representation")) {
            const bool audio = IsAudio(set, rep);
            // A representation must be classified as audio or video to be kept.
            if (!audio && !IsVideo(set, rep)) {
                continue;  // subtitles, pictures
            }
            Context repContext = setContext;
            repContext.base = WithBase(setContext.base, rep);
            repContext.id = Attr(rep, "id");
            repContext.bandwidth = Attr(rep, "bandwidth").toLongLong();
            DashRepresentation r;
            r.id = repContext.id;
            r.audio = audio;
            // The level order period, adaptation set, representation is what Inherited and
            // InheritedChild rely on.
            r.track = Segments(repContext, {period, set}, rep);
            r.track.bandwidth = repContext.bandwidth;
            // Attributes missing at both levels read as 0 through toInt.
            r.track.width =
                (Attr(rep, "width").isEmpty() ? Attr(set, "width") : Attr(rep, "width")).toInt();
            r.track.height =
                (Attr(rep, "height").isEmpty() ? Attr(set, "height") : Attr(rep, "height")).toInt();
            r.track.codecs =
                Attr(rep, "codecs").isEmpty() ? Attr(set, "codecs") : Attr(rep, "codecs");
            (audio ? read.audio : read.video).push_back(std::move(r));
        }
    }
    return read;
}

}  // namespace

bool LooksLikeDash(QStringView text) {
    // The root element comes after at most a declaration and comments.
    static const QRegularExpression root(
        QStringLiteral(R"(^\s*(<\?xml[^>]*>\s*)?(<!--.*?-->\s*)*<(\w+:)?MPD[\s>])"),
        QRegularExpression::DotMatchesEverythingOption);
    // Only the first 64 KiB are searched; the lazy comment pattern stops at the first "-->".
    return root.match(text.left(64 * 1024)).hasMatch();
}

DashManifest ParseDashManifest(QStringView text, const QUrl& address) {
    const QByteArray bytes = text.toUtf8();
    // NONET keeps libxml2 from fetching anything over the network; errors are silenced, and an
    // unreadable text gives a null document.
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, "UTF-8",
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    const xmlNode* mpd = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!Is(mpd, "MPD")) {
        Bad(address, QStringLiteral("not a DASH manifest"));
    }
    DashManifest manifest;
    manifest.live = Attr(mpd, "type") == u"dynamic";
    if (manifest.live) {
        return manifest;
    }
    RefuseProtected(mpd, address);
    manifest.seconds = DashDurationSeconds(Attr(mpd, "mediaPresentationDuration"));
    qsizetype budget = kMaxStreamSegments;
    Context c{address, WithBase(address, mpd), {}, 0, -1, &budget};
    const std::vector<const xmlNode*> periods = Children(mpd, "Period");
    double start = 0;
    for (size_t i = 0; i < periods.size(); ++i) {
        const QString startText = Attr(periods[i], "start");
        if (!startText.isEmpty()) {
            start = DashDurationSeconds(startText);
        }
        double seconds = DashDurationSeconds(Attr(periods[i], "duration"));
        // Without its own duration, a period lasts until the next period's start, else until the
        // end of the whole presentation; otherwise it stays unknown.
        if (seconds < 0 && i + 1 < periods.size() && !Attr(periods[i + 1], "start").isEmpty()) {
            seconds = DashDurationSeconds(Attr(periods[i + 1], "start")) - start;
        }
        if (seconds < 0 && manifest.seconds > 0) {
            seconds = manifest.seconds - start;
        }
        c.periodSeconds = seconds;
        manifest.periods.push_back(ReadPeriod(c, periods[i]));
        // A later period without start continues from here; unknown lengths add nothing.
        start += std::max(0.0, seconds);
    }
    if (manifest.seconds <= 0) {
        // Example: two periods of 30 s and 20 s with no total make it 50.
        manifest.seconds = start;
    }
    return manifest;
}

StreamPlan DashStreamPlan(const DashManifest& manifest, const StreamQuality& quality) {
    StreamPlan plan;
    plan.format = StreamPlan::Format::Dash;
    plan.live = manifest.live;
    const auto choose = [&quality](const std::vector<DashRepresentation>& reps) {
        std::vector<StreamRendition> candidates;
        for (const DashRepresentation& r : reps) {
            // Candidates keep the representations' order, so the chosen index maps straight back.
            candidates.push_back({r.track.bandwidth, r.track.width, r.track.height});
        }
        const qsizetype i = ChooseRendition(candidates, quality);
        return i < 0 ? nullptr : &reps[size_t(i)];
    };
    // Joins a period's track to the whole, an init section only when it changes.
    const auto join = [](StreamTrack& whole, const StreamTrack& part, QString& lastInit) {
        // The first period that contributes sets the track's dimensions, bandwidth and codecs.
        if (whole.segments.empty()) {
            whole.width = part.width;
            whole.height = part.height;
            whole.bandwidth = part.bandwidth;
            whole.codecs = part.codecs;
        }
        for (const StreamSegment& s : part.segments) {
            const QString key = s.address + u'@' + QString::number(s.offset);
            // An init section equal in address and offset to the last one kept is dropped, so a
            // shared init is fetched once.
            if (s.init && key == lastInit) {
                continue;
            }
            if (s.init) {
                lastInit = key;
            }
            whole.segments.push_back(s);
        }
        whole.seconds += part.seconds;
    };
    QString videoInit;
    QString audioInit;
    StreamTrack audio;
    for (const DashPeriod& period : manifest.periods) {
        if (const DashRepresentation* v = choose(period.video)) {
            join(plan.video, v->track, videoInit);
        }
        if (const DashRepresentation* a = choose(period.audio)) {
            join(audio, a->track, audioInit);
        }
    }
    if (plan.video.segments.empty()) {
        // With no video, the audio track takes the video slot.
        plan.video = std::move(audio);  // an audio-only stream
    } else if (!audio.segments.empty()) {
        plan.audio = std::move(audio);
    }
    return plan;
}

QString ExpandDashTemplate(const QString& pattern, const QString& id, qint64 bandwidth,
                           qint64 number, qint64 time) {
    static const QRegularExpression identifier(
        QStringLiteral(R"(\$(RepresentationID|Number|Time|Bandwidth|)(%0(\d{1,2})d)?\$)"));
    QString out;
    qsizetype last = 0;
    for (const QRegularExpressionMatch& m : identifier.globalMatch(pattern)) {
        out += pattern.mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        const QString name = m.captured(1);
        const int width = m.captured(3).toInt();
        if (name.isEmpty()) {
            out += u'$';
        } else if (name == u"RepresentationID") {
            out += id;
        } else {
            const qint64 value = name == u"Number" ? number : name == u"Time" ? time : bandwidth;
            // Width 0 means no padding. Example: "seg-$Number%05d$.m4s" with number 42 gives
            // "seg-00042.m4s".
            out += QStringLiteral("%1").arg(value, width, 10, QChar(u'0'));
        }
    }
    return out + pattern.mid(last);
}

double DashDurationSeconds(QStringView text) {
    // Days, hours, minutes and seconds only; years, months and weeks do not match.
    static const QRegularExpression duration(QStringLiteral(
        R"(^P(?:(\d+(?:\.\d+)?)D)?(?:T(?:(\d+(?:\.\d+)?)H)?(?:(\d+(?:\.\d+)?)M)?(?:(\d+(?:\.\d+)?)S)?)?$)"));
    const QRegularExpressionMatch m = duration.match(text.trimmed());
    // Example: "PT1M30.5S" gives 90.5; no match gives -1, as does the single letter "P".
    if (text.trimmed().size() < 2 || !m.hasMatch()) {
        return -1;
    }
    return m.captured(1).toDouble() * 86400 + m.captured(2).toDouble() * 3600 +
           m.captured(3).toDouble() * 60 + m.captured(4).toDouble();
}

}  // namespace zamuro
