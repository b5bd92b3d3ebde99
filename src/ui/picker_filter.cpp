#include "picker_filter.h"

#include <QHash>
#include <QSettings>
#include <QUrl>

#include "picker_model.h"

namespace zamuro::ui {

namespace {

const QString kGroup = QStringLiteral("picker/");

qint64 Pixels(const PickerItem& item) {
    return item.size.isValid() ? qint64(item.size.width()) * item.size.height() : -1;
}

bool Outside(qint64 value, qint64 min, qint64 max) {
    if (value < 0) {
        return false;  // not known yet
    }
    return (min > 0 && value < min) || (max > 0 && value > max);
}

}  // namespace

PickerFilter PickerFilter::Load(const QSettings& store) {
    PickerFilter f;
    auto get = [&store](const char* key, const QVariant& fallback) {
        return store.value(kGroup + QLatin1StringView(key), fallback);
    };
    f.pictures = get("pictures", f.pictures).toBool();
    f.videos = get("videos", f.videos).toBool();
    f.sounds = get("sounds", f.sounds).toBool();
    f.others = get("others", f.others).toBool();
    f.hiddenExtensions = get("hiddenExtensions", f.hiddenExtensions).toStringList();
    f.minWidth = qMax(0, get("minWidth", 0).toInt());
    f.maxWidth = qMax(0, get("maxWidth", 0).toInt());
    f.minHeight = qMax(0, get("minHeight", 0).toInt());
    f.maxHeight = qMax(0, get("maxHeight", 0).toInt());
    f.minBytes = qMax<qint64>(0, get("minBytes", 0).toLongLong());
    f.maxBytes = qMax<qint64>(0, get("maxBytes", 0).toLongLong());
    f.text = get("text", QString()).toString();
    f.thisSiteOnly = get("thisSiteOnly", false).toBool();
    f.hideDuplicates = get("hideDuplicates", false).toBool();
    f.largestOnly = get("largestOnly", false).toBool();
    const int sort = get("sort", 0).toInt();
    f.sort = sort >= 0 && sort <= int(Sort::Name) ? Sort(sort) : Sort::PageOrder;
    return f;
}

void PickerFilter::Save(QSettings& store) const {
    auto set = [&store](const char* key, const QVariant& value) {
        store.setValue(kGroup + QLatin1StringView(key), value);
    };
    set("pictures", pictures);
    set("videos", videos);
    set("sounds", sounds);
    set("others", others);
    set("hiddenExtensions", hiddenExtensions);
    set("minWidth", minWidth);
    set("maxWidth", maxWidth);
    set("minHeight", minHeight);
    set("maxHeight", maxHeight);
    set("minBytes", minBytes);
    set("maxBytes", maxBytes);
    set("text", text);
    set("thisSiteOnly", thisSiteOnly);
    set("hideDuplicates", hideDuplicates);
    set("largestOnly", largestOnly);
    set("sort", int(sort));
}

PickerFilterModel::PickerFilterModel(PickerModel* model, QString pageHost, QObject* parent)
    : QSortFilterProxyModel(parent), model_(model), pageHost_(std::move(pageHost)) {
    setSourceModel(model);
    setDynamicSortFilter(true);
    sort(0);
}

QString PickerFilterModel::VersionKey(const QString& name) {
    static const QRegularExpression kSizing(
        QStringLiteral(
            R"((?:[-_.](?:\d{2,5}x\d{2,5}|thumb(?:nail)?s?|small|medium|large|sm|md|lg|[sml])|@\dx|-scaled)(?=\.[^.]+$|$))"),
        QRegularExpression::CaseInsensitiveOption);
    QString key = name.toLower();
    // Repeated: "a-150x150@2x.jpg".
    for (int i = 0; i < 3; ++i) {
        const QString shorter = QString(key).remove(kSizing);
        if (shorter == key) {
            break;
        }
        key = shorter;
    }
    return key;
}

void PickerFilterModel::setFilter(const PickerFilter& filter) {
    filter_ = filter;
    pattern_ = QRegularExpression();
    if (filter_.text.size() >= 2 && filter_.text.startsWith(u'/') && filter_.text.endsWith(u'/')) {
        pattern_ = QRegularExpression(filter_.text.mid(1, filter_.text.size() - 2),
                                      QRegularExpression::CaseInsensitiveOption);
    }
    Derive();
    invalidate();
}

void PickerFilterModel::Refresh() {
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
        QHash<QString, int> largest;
        auto measure = [this](int row) {
            const PickerItem& item = model_->item(row);
            const qint64 pixels = Pixels(item);
            return pixels >= 0 ? pixels : item.bytes;
        };
        for (int row = 0; row < rows; ++row) {
            const PickerItem& item = model_->item(row);
            if (item.group != PickerItem::Group::Picture) {
                continue;
            }
            const QString key = VersionKey(item.name);
            const auto it = largest.find(key);
            if (it == largest.end()) {
                largest.insert(key, row);
            } else if (measure(row) > measure(*it)) {
                smallerVersions_.insert(*it);
                *it = row;
            } else {
                smallerVersions_.insert(row);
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
    const qint64 width = item.size.isValid() ? item.size.width() : -1;
    const qint64 height = item.size.isValid() ? item.size.height() : -1;
    if (Outside(width, filter_.minWidth, filter_.maxWidth) ||
        Outside(height, filter_.minHeight, filter_.maxHeight) ||
        Outside(item.bytes, filter_.minBytes, filter_.maxBytes)) {
        return false;
    }
    if (!filter_.text.isEmpty()) {
        const bool found = pattern_.pattern().isEmpty()
                               ? item.address.contains(filter_.text, Qt::CaseInsensitive)
                               : pattern_.isValid() && pattern_.match(item.address).hasMatch();
        if (!found) {
            return false;
        }
    }
    if (filter_.thisSiteOnly &&
        QUrl(item.address).host().compare(pageHost_, Qt::CaseInsensitive) != 0) {
        return false;
    }
    return !duplicates_.contains(sourceRow) && !smallerVersions_.contains(sourceRow);
}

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
