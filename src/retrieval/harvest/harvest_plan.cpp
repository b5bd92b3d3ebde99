#include "harvest_plan.h"

#include "content_disposition.h"
#include "folder_template.h"
#include "stream_plan.h"
#include "stream_resolver.h"

#include <QHash>
#include <QUrl>
#include <algorithm>

#include "address_resolution.h"
#include "file_types.h"
#include "link_scanner.h"
#include "local_names.h"
#include "page_files.h"
#include "referer.h"

namespace zamuro {

namespace {

// Moves the files the filters leave out from the plan's files to its
// filtered-out list. Filters that cannot be made (checked where they are
// given) leave out nothing.
HarvestPlan Filtered(HarvestPlan plan, const FileFilters& filters) {
    QString error;
    const std::optional<FileFilter> filter =
        filters.isEmpty() ? std::nullopt : FileFilter::Make(filters, error);
    if (!filter) {
        return plan;
    }
    std::vector<PlannedFile> kept;
    kept.reserve(plan.files.size());
    for (PlannedFile& file : plan.files) {
        std::optional<FilterRefusal> refusal = filter->Refusal(file.localName, file.fetchAddress);
        if (!refusal) {
            kept.push_back(std::move(file));
        } else {
            plan.filteredOut.push_back({std::move(file), QString(), std::move(refusal)});
        }
    }
    plan.files = std::move(kept);
    return plan;
}

}  // namespace

std::vector<qsizetype> LargerVersions(const QList<PageFile>& files, const FileFilters& filters) {
    QString error;
    const std::optional<FileFilter> filter =
        filters.isEmpty() ? std::nullopt : FileFilter::Make(filters, error);
    const auto kept = [&](const PageFile& file) {
        return !filter || !filter->Refusal(file.localName, file.address);
    };
    QHash<qsizetype, qsizetype> best;  // group: index
    for (qsizetype i = 0; i < files.size(); ++i) {
        const PageFile& file = files[i];
        if (file.versionGroup < 0 || !kept(file)) {
            continue;
        }
        const auto it = best.find(file.versionGroup);
        if (it == best.end()) {
            best.insert(file.versionGroup, i);
        } else if (file.versionRank > files[*it].versionRank) {
            *it = i;
        }
    }
    std::vector<qsizetype> larger(size_t(files.size()), -1);
    for (qsizetype i = 0; i < files.size(); ++i) {
        const PageFile& file = files[i];
        if (file.versionGroup >= 0 && kept(file) && best.value(file.versionGroup) != i) {
            larger[size_t(i)] = best.value(file.versionGroup);
        }
    }
    return larger;
}

HarvestPlan PlanHarvest(QStringView page, const QString& pageAddress, const QString& keyword,
                        const HarvestSettings& settings, RunPlanning* run) {
    HarvestPlan plan;
    const QUrl pageUrl(pageAddress);
    const FileTypeSet types =
        FileTypeSet::ForChoice(settings.types, settings.mode, settings.customTypes);
    const PageReferer pageReferer(pageUrl);
    const auto referer = [&](const QUrl& file) {
        return settings.sendReferer ? pageReferer.For(file) : QString();
    };
    // A playlist given directly is that one stream, however it is read.
    if (LooksLikePlaylist(page)) {
        return PlanPlaylist(pageAddress, run);
    }
    if (settings.mode == ReadingMode::WholePage) {
        const PageFiles found = CollectPageFiles(page, pageUrl, types);
        return PlanPageFiles(found, pageAddress, settings, run, StreamsTitle(found, page));
    }
    const QList<ScannedLink> links = ScanFileLinks(page, keyword, types);
    plan.found = links.size();
    plan.files.reserve(size_t(links.size()));
    // Within the page the scan's rules hold (a name given twice is fetched
    // twice, the later one left); across pages each address once.
    QSet<QString> planned;
    for (const ScannedLink& link : links) {
        // Resolved from the reference as written: the scan's value lacks the
        // "/" or "//" that begins it.
        const ResolvedReference resolved = ResolveReference(pageUrl, link.asWritten);
        if (!resolved.fetchable) {
            continue;
        }
        const QString fetchAddress = FetchAddressText(resolved.address);
        if (run != nullptr) {
            if (run->addresses.contains(fetchAddress)) {
                continue;
            }
            planned.insert(fetchAddress);
        }
        // A playlist a type list asked for is a stream here too.
        const QString name = SanitizeLocalName(LocalName(link.value));
        const bool stream = IsPlaylistName(name);
        plan.files.push_back(PlannedFile{
            link.value, fetchAddress, stream ? StreamLocalName(name) : name,
            referer(resolved.address), FileOrigin::Keyword, -1, 0, stream, pageAddress});
    }
    if (run != nullptr) {
        run->addresses.unite(planned);
    }
    return Filtered(std::move(plan), settings.filters);
}

QString StreamsTitle(const PageFiles& found, QStringView page) {
    const bool streams = std::any_of(found.files.begin(), found.files.end(),
                                     [](const PageFile& f) { return f.stream; });
    return streams ? PageTitle(page) : QString();
}

HarvestPlan PlanPlaylist(const QString& address, RunPlanning* run) {
    HarvestPlan plan;
    plan.found = 1;
    if (run != nullptr) {
        if (run->addresses.contains(address)) {
            return plan;
        }
        run->addresses.insert(address);
    }
    const QUrl url(address);
    const QString name = StreamLocalName(LocalNameFromAddress(url));
    plan.files.push_back(PlannedFile{address, FetchAddressText(url),
                                     run != nullptr ? run->names.Claim(name) : name, QString(),
                                     FileOrigin::Unknown, -1, 0, true, QString()});
    return plan;
}

HarvestPlan PlanPageFiles(const PageFiles& found, const QString& pageAddress,
                          const HarvestSettings& settings, RunPlanning* run, const QString& title) {
    HarvestPlan plan;
    const PageReferer pageReferer{QUrl(pageAddress)};
    plan.found = found.files.size();
    plan.leftOut = found.leftOut;
    plan.files.reserve(size_t(found.files.size()));
    RunPlanning ownPlanning;
    RunPlanning& shared = run != nullptr ? *run : ownPlanning;
    RunLocalNames& names = shared.names;
    const std::vector<qsizetype> larger = settings.largestOnly
                                              ? LargerVersions(found.files, settings.filters)
                                              : std::vector<qsizetype>();
    std::vector<HarvestPlan::FilteredOut> smaller;
    for (qsizetype i = 0; i < found.files.size(); ++i) {
        const PageFile& file = found.files[i];
        const QUrl address(file.address);
        // Without a page address a relative reference stays relative.
        if (!IsFetchable(address) || shared.addresses.contains(file.address)) {
            continue;
        }
        if (run != nullptr) {
            run->addresses.insert(file.address);
        }
        const QString referer = settings.sendReferer ? pageReferer.For(address) : QString();
        if (!larger.empty() && larger[size_t(i)] >= 0) {
            // Left out before it takes a name, so the larger one keeps its own.
            smaller.push_back(
                {PlannedFile{file.reference, file.address, file.localName, referer, file.origin,
                             file.versionGroup, file.versionRank, file.stream, pageAddress},
                 QStringLiteral("a smaller version of %1")
                     .arg(found.files[larger[size_t(i)]].localName),
                 std::nullopt});
            continue;
        }
        // An empty name is refused when the file starts; it takes no name.
        // A stream is stored joined, under its playlist's name as a video.
        QString localName = file.localName;
        if (file.stream) {
            // Named after the page when it has a title; several: "title (2).mp4".
            localName = title.isEmpty() ? StreamLocalName(file.localName)
                                        : ServerLocalName(title + QStringLiteral(".mp4"));
        }
        const QString name = localName.isEmpty() ? QString() : names.Claim(localName);
        plan.files.push_back(PlannedFile{file.reference, file.address, name, referer, file.origin,
                                         file.versionGroup, file.versionRank, file.stream,
                                         pageAddress});
    }
    plan = Filtered(std::move(plan), settings.filters);
    if (!smaller.empty()) {
        // Both kinds of left-out files, in page order (each address is once).
        QHash<QString, qsizetype> place;
        for (qsizetype i = 0; i < found.files.size(); ++i) {
            place.insert(found.files[i].address, i);
        }
        for (HarvestPlan::FilteredOut& left : smaller) {
            plan.filteredOut.push_back(std::move(left));
        }
        std::stable_sort(
            plan.filteredOut.begin(), plan.filteredOut.end(),
            [&place](const HarvestPlan::FilteredOut& a, const HarvestPlan::FilteredOut& b) {
                return place.value(a.file.fetchAddress) < place.value(b.file.fetchAddress);
            });
    }
    return plan;
}

}  // namespace zamuro
