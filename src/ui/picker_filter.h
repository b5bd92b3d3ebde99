#pragma once

#include <QRegularExpression>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStringList>

class QSettings;

namespace zamuro::ui {

class PickerModel;

// What the picker shows, and in which order. A limit of 0 is no limit; a
// file whose size is not known yet passes the size limits.
struct PickerFilter {
    enum class Sort { PageOrder, Pixels, Bytes, Name };

    bool pictures = true;
    bool videos = true;
    bool sounds = true;
    bool others = true;
    QStringList hiddenExtensions;  // lower case, without the dot
    int minWidth = 0;
    int maxWidth = 0;
    int minHeight = 0;
    int maxHeight = 0;
    qint64 minBytes = 0;
    qint64 maxBytes = 0;
    // Text in the address; "/…/" is a regular expression.
    QString text;
    bool thisSiteOnly = false;
    bool hideDuplicates = false;  // the same bytes as a file earlier on the page
    bool largestOnly = false;     // of the versions of one picture, the largest
    Sort sort = Sort::PageOrder;

    // Kept between sessions under "picker/" in `store`.
    static PickerFilter Load(const QSettings& store);
    void Save(QSettings& store) const;
};

// The files of a PickerModel that pass the filter, sorted.
class PickerFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    PickerFilterModel(PickerModel* model, QString pageHost, QObject* parent = nullptr);

    const PickerFilter& filter() const { return filter_; }
    // The site "this site only" keeps.
    void setPageHost(const QString& host) { pageHost_ = host; }
    void setFilter(const PickerFilter& filter);
    // Works out again which files are duplicates or smaller versions; after
    // new sizes or contents arrived.
    void Refresh();

    // The name under which versions of one picture meet: the file name
    // without what sizes it ("-150x150", "_thumb", "@2x", "?w=…").
    static QString VersionKey(const QString& name);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    void Derive();

    PickerModel* model_;
    QString pageHost_;
    PickerFilter filter_;
    QRegularExpression pattern_;  // when the text is "/…/"
    QSet<int> duplicates_;        // source rows
    QSet<int> smallerVersions_;   // source rows
};

}  // namespace zamuro::ui
