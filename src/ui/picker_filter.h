#pragma once

#include <QRegularExpression>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStringList>

#include "settings_schema.h"

namespace zamuro::ui {

class PickerModel;

// What the picker shows, and in which order. A limit of 0 is no limit; a
// file whose size is not known yet passes the size limits. Kept between
// sessions (picker_settings.h); the defaults are the declarations'.
struct PickerFilter {
    using Sort = PickerSort;

    bool pictures = setting::kPickerPictures.defaultValue;
    bool videos = setting::kPickerVideos.defaultValue;
    bool sounds = setting::kPickerSounds.defaultValue;
    bool others = setting::kPickerOthers.defaultValue;
    QStringList hiddenExtensions;  // lower case, without the dot
    int minWidth = setting::kPickerMinWidth.defaultValue;
    int maxWidth = setting::kPickerMaxWidth.defaultValue;
    int minHeight = setting::kPickerMinHeight.defaultValue;
    int maxHeight = setting::kPickerMaxHeight.defaultValue;
    qint64 minBytes = setting::kPickerMinBytes.defaultValue;
    qint64 maxBytes = setting::kPickerMaxBytes.defaultValue;
    // Text in the address; "/…/" is a regular expression.
    QString text;
    bool thisSiteOnly = setting::kPickerThisSiteOnly.defaultValue;
    // The same bytes as a file earlier on the page.
    bool hideDuplicates = setting::kPickerHideDuplicates.defaultValue;
    // Of the versions of one picture the page ties together, the one with
    // the most pixels; the one the page presents as the largest while a
    // size is not known.
    bool largestOnly = setting::kPickerLargestOnly.defaultValue;
    Sort sort = setting::kPickerSort.defaultValue;

    bool operator==(const PickerFilter&) const = default;
};

// The files of a PickerModel that pass the filter, sorted.
class PickerFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    PickerFilterModel(PickerModel* model, QString pageHost, QObject* parent = nullptr);

    const PickerFilter& filter() const { return filter_; }
    // The site "this site only" keeps.
    void setPageHost(const QString& host);
    // Sorts and filters again only when the filter, or what it derives from
    // the files, changed: with ten thousand files that is felt.
    void setFilter(const PickerFilter& filter);
    // Works out again which files are duplicates or smaller versions; after
    // new sizes or contents arrived.
    void Refresh();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    void Derive();

    PickerModel* model_;
    QString pageHost_;
    PickerFilter filter_;
    bool applied_ = false;        // setFilter was called
    QRegularExpression pattern_;  // when the text is "/…/"
    QSet<int> duplicates_;        // source rows
    QSet<int> smallerVersions_;   // source rows
};

}  // namespace zamuro::ui
