/*
 * Filters and sorts a PickerModel's rows for the picker window. filterAcceptsRow tests each row
 * against the stored PickerFilter (kind, extension, size limits, address text, site), then drops
 * the rows Derive marked as later duplicates or smaller versions. Because filterAcceptsRow only
 * reads those derived sets, Derive has to run before each re-filter; setFilter and Refresh both do
 * this before invalidating. lessThan orders rows by the chosen key and falls back to page order on
 * ties.
 */
#include "picker_filter.h"

#include <QHash>
#include <QUrl>
#include <algorithm>

#include "picker_model.h"

namespace zamuro::ui {

namespace {

// Pixel count, or -1 while the size is unknown; widened to qint64 so large sizes cannot overflow
// int.
qint64 Pixels(const PickerItem& item) {
    return item.size.isValid() ? qint64(item.size.width()) * item.size.height() : -1;
}

// A known value breaks a limit only where that limit is above 0. For example, 800 with min 1024
// and max 0 is outside, while -1 always passes.
bool Outside(qint64 value, qint64 min, qint64 max) {
    if (value < 0) {
        return false;  // not known yet
    }
    return (min > 0 && value < min) || (max > 0 && value > max);
}

}  // namespace

PickerFilterModel::PickerFilterModel(PickerModel* model, QString pageHost, QObject* parent)
    : QSortFilterProxyModel(parent), model_(model), pageHost_(std::move(pageHost)) {
    // Dynamic sorting re-sorts and re-filters as the source rows change; sort(0) switches sorting
    // on so lessThan is used from the start.
    setSourceModel(model);
    setDynamicSortFilter(true);
    sort(0);
}

void PickerFilterModel::setPageHost(const QString& host) {
    if (host != pageHost_) {
        pageHost_ = host;
        // The host is read only by the site test, so with it off the current rows stay valid.
        if (filter_.thisSiteOnly) {
            invalidateFilter();
        }
    }
}

void PickerFilterModel::setFilter(const PickerFilter& filter) {
    // Same filter as before: only the derived sets can differ, after new digests or sizes arrived.
    // They are compared with copies so that re-filtering, without a re-sort, happens only when a
    // row's fate changed.
    if (filter == filter_ && applied_) {
        const QSet<int> duplicates = duplicates_;
        const QSet<int> smallerVersions = smallerVersions_;
        Derive();
        if (duplicates_ != duplicates || smallerVersions_ != smallerVersions) {
            invalidateFilter();
        }
        return;
    }
    filter_ = filter;
    // applied_ sends the first call down the full path even when the filter equals the defaults.
    applied_ = true;
    pattern_ = QRegularExpression();
    // Text that is not wrapped in slashes keeps an empty pattern and matches as plain text. "//"
    // also gives an empty pattern, so it is searched for literally.
    if (filter_.text.size() >= 2 && filter_.text.startsWith(u'/') && filter_.text.endsWith(u'/')) {
        pattern_ = QRegularExpression(filter_.text.mid(1, filter_.text.size() - 2),
                                      QRegularExpression::CaseInsensitiveOption);
    }
    Derive();
    // A full invalidate also re-sorts, since the sort key may have changed.
    invalidate();
}

void PickerFilterModel::Refresh() {
    // With both options off, the derived sets are already empty from the last Derive.
    if (filter_.hideDuplicates || filter_.largestOnly) {
        Derive();
        invalidateFilter();
    }
}

void PickerFilterModel::Derive() {
    duplicates_.clear();
    smallerVersions_.clear();
    const int rows = model_->rowCount();
    if (filter_.hideDuplicates) {
        // The first row that holds each digest stays visible; rows 2, 5 and 9 with one digest hide
        // 5 and 9. Rows without a digest are never hidden.
        QHash<QByteArray, int> first;
        for (int row = 0; row < rows; ++row) {
            const QByteArray& digest = model_->item(row).digest;
            if (digest.isEmpty()) {
                continue;
            }
            if (first.contains(digest)) {
                duplicates_.insert(row);
            } else {
                first.insert(digest, row);
            }
        }
    }
    if (filter_.largestOnly) {
        // The members of each group, in page order.
        QHash<qsizetype, QList<int>> groups;
        for (int row = 0; row < rows; ++row) {
            const PickerItem& item = model_->item(row);
            // A negative versionGroup means the row belongs to no group.
            if (item.versionGroup >= 0) {
                groups[item.versionGroup].append(row);
            }
        }
        for (const QList<int>& members : std::as_const(groups)) {
            // Pixels decide once every member's are known; until then the
            // page's own say.
            const bool measured = std::all_of(members.begin(), members.end(), [this](int row) {
                return model_->item(row).size.isValid();
            });
            // The strict comparisons below keep the earlier row on a tie.
            int best = members.front();
            for (int row : members) {
                const PickerItem& item = model_->item(row);
                const PickerItem& leader = model_->item(best);
                // Pixels decide only when all members are measured and the counts differ;
                // otherwise versionRank does. For example, 640×480 against 1280×960 picks the
                // second.
                const bool larger = measured && Pixels(item) != Pixels(leader)
                                        ? Pixels(item) > Pixels(leader)
                                        : item.versionRank > leader.versionRank;
                if (larger) {
                    best = row;
                }
            }
            for (int row : members) {
                if (row != best) {
                    smallerVersions_.insert(row);
                }
            }
        }
    }
}

bool PickerFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    const PickerItem& item = model_->item(sourceRow);
    switch (item.group) {
        case PickerItem::Group::Picture:
            if (!filter_.pictures) {
                return false;
            }
            break;
        case PickerItem::Group::Video:
            if (!filter_.videos) {
                return false;
            }
            break;
        case PickerItem::Group::Sound:
            if (!filter_.sounds) {
                return false;
            }
            break;
        case PickerItem::Group::Other:
            if (!filter_.others) {
                return false;
            }
            break;
    }
    if (filter_.hiddenExtensions.contains(item.extension)) {
        return false;
    }
    // An unknown size gives -1, which Outside lets through.
    const qint64 width = item.size.isValid() ? item.size.width() : -1;
    const qint64 height = item.size.isValid() ? item.size.height() : -1;
    if (Outside(width, filter_.minWidth, filter_.maxWidth) ||
        Outside(height, filter_.minHeight, filter_.maxHeight) ||
        Outside(item.bytes, filter_.minBytes, filter_.maxBytes)) {
        return false;
    }
    if (!filter_.text.isEmpty()) {
        // An invalid regular expression matches nothing, so it hides every row.
        const bool found = pattern_.pattern().isEmpty()
                               ? item.address.contains(filter_.text, Qt::CaseInsensitive)
                               : pattern_.isValid() && pattern_.match(item.address).hasMatch();
        if (!found) {
            return false;
        }
    }
    // An address without a host gives an empty host, which fails against any non-empty page host.
    if (filter_.thisSiteOnly &&
        QUrl(item.address).host().compare(pageHost_, Qt::CaseInsensitive) != 0) {
        return false;
    }
    return !duplicates_.contains(sourceRow) && !smallerVersions_.contains(sourceRow);
}

// Pixels and bytes sort largest first, so unknown pixels (-1) go last; names sort A to Z ignoring
// case. Ties, and PageOrder, fall back to item.order.
bool PickerFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const PickerItem& a = model_->item(left.row());
    const PickerItem& b = model_->item(right.row());
    switch (filter_.sort) {
        case PickerFilter::Sort::Pixels:
            if (Pixels(a) != Pixels(b)) {
                return Pixels(a) > Pixels(b);  // the largest first
            }
            break;
        case PickerFilter::Sort::Bytes:
            if (a.bytes != b.bytes) {
                return a.bytes > b.bytes;
            }
            break;
        case PickerFilter::Sort::Name:
            if (const int order = a.name.compare(b.name, Qt::CaseInsensitive); order != 0) {
                return order < 0;
            }
            break;
        case PickerFilter::Sort::PageOrder:
            break;
    }
    return a.order < b.order;
}

}  // namespace zamuro::ui
