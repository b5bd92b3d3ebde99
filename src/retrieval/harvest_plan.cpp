#include "harvest_plan.h"

#include <QUrl>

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
        QString reason = filter->Refusal(file.localName, file.fetchAddress);
        if (reason.isEmpty()) {
            kept.push_back(std::move(file));
        } else {
            plan.filteredOut.push_back({std::move(file), std::move(reason)});
        }
    }
    plan.files = std::move(kept);
    return plan;
}

}  // namespace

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
    if (settings.mode == ReadingMode::WholePage) {
        return PlanPageFiles(CollectPageFiles(page, pageUrl, types), pageAddress, settings, run);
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
        plan.files.push_back(PlannedFile{link.value, fetchAddress,
                                         SanitizeLocalName(LocalName(link.value)),
                                         referer(resolved.address)});
    }
    if (run != nullptr) {
        run->addresses.unite(planned);
    }
    return Filtered(std::move(plan), settings.filters);
}

HarvestPlan PlanPageFiles(const PageFiles& found, const QString& pageAddress,
                          const HarvestSettings& settings, RunPlanning* run) {
    HarvestPlan plan;
    const PageReferer pageReferer{QUrl(pageAddress)};
    plan.found = found.files.size();
    plan.leftOut = found.leftOut;
    plan.files.reserve(size_t(found.files.size()));
    RunPlanning ownPlanning;
    RunPlanning& shared = run != nullptr ? *run : ownPlanning;
    RunLocalNames& names = shared.names;
    for (const PageFile& file : found.files) {
        const QUrl address(file.address);
        // Without a page address a relative reference stays relative.
        if (!IsFetchable(address) || shared.addresses.contains(file.address)) {
            continue;
        }
        if (run != nullptr) {
            run->addresses.insert(file.address);
        }
        // An empty name is refused when the file starts; it takes no name.
        const QString name = file.localName.isEmpty() ? QString() : names.Claim(file.localName);
        plan.files.push_back(
            PlannedFile{file.reference, file.address, name,
                        settings.sendReferer ? pageReferer.For(address) : QString()});
    }
    return Filtered(std::move(plan), settings.filters);
}

}  // namespace zamuro
