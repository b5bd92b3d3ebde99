// The picker: its filters and sorting on a model of our own, and a preview
// and a harvest of the chosen files through the main window, against a local
// server.
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <memory>
#include <string>

#include "form1.h"
#include "local_server.h"
#include "picker_filter.h"
#include "picker_model.h"
#include "picker_window.h"
#include "preview_cache.h"
#include "test_files.h"

using zamuro::HarvestOutcome;
using zamuro::testing::Entries;
using zamuro::testing::LocalServer;
using zamuro::testing::ReadFile;
using zamuro::ui::Form1;
using zamuro::ui::PickerFilter;
using zamuro::ui::PickerFilterModel;
using zamuro::ui::PickerItem;
using zamuro::ui::PickerModel;
using zamuro::ui::PickerWindow;

namespace {

// Upper bound in milliseconds for every wait on the picker opening, the local server or the
// preview, so each test gives up at the same point instead of hanging.
constexpr int kWaitMs = 20000;

// A PNG of the given size whose pixels depend on `shade`.
QByteArray Png(int width, int height, int shade) {
    // RGB32 with no alpha, so the encoded PNG depends only on the two colour settings below and on
    // the size.
    QImage image(width, height, QImage::Format_RGB32);
    // The hue is (shade × 47) mod 360, so shades 1, 2 and 3 give hues 47, 94 and 141, and pictures
    // of different shades encode to different bytes.
    image.fill(QColor::fromHsv((shade * 47) % 360, 200, 200));
    // The corner pixel adds a second dependence on `shade`, its red channel being shade mod 256;
    // for example, shade 7 gives red 7.
    image.setPixel(0, 0, qRgb(shade % 256, 0, 0));
    QByteArray bytes;
    // The buffer writes into `bytes`, so `image.save` encodes into memory rather than to a file.
    // If encoding fails, an empty array is returned.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Opens the picker of `form` on `address`, read as a whole page: the picker
// once the page's files are in it, else null.
PickerWindow* OpenPicker(Form1& form, const QString& address) {
    // The whole-page box is set before the click, so the address is read as a page whose files
    // fill the picker.
    form.wholePageBox->setChecked(true);
    form.addressBox->setText(address);
    // The spy is made before the click, so an emission during `CPick_Click` itself is still
    // counted.
    QSignalSpy opened(&form, &Form1::PickerOpened);
    form.CPick_Click();
    // Exactly one `PickerOpened` is awaited. On timeout, null comes back, so the caller's
    // `QVERIFY` fails instead of dereferencing a missing window.
    if (!QTest::qWaitFor([&] { return opened.count() == 1; }, kWaitMs)) {
        return nullptr;
    }
    // The picker is looked up as a child of the form; `findChild` yields null if there is none.
    return form.findChild<PickerWindow*>();
}

PickerItem Item(const char* name, const char* host, QSize size, qint64 bytes, const char* digest) {
    PickerItem item;
    item.name = QString::fromLatin1(name);
    item.address = QStringLiteral("http://%1/%2").arg(QLatin1StringView(host), item.name);
    item.reference = item.name;
    item.extension = QFileInfo(item.name).suffix().toLower();
    item.group = PickerItem::GroupOf(item.extension);
    item.size = size;
    item.bytes = bytes;
    // An empty digest is used for the files with none. In `Sample`, b.png and c.png share "d3",
    // which is what the duplicate filter acts on.
    item.digest = QByteArray(digest);
    return item;
}

// One page's files: a picture and its thumbnail, two pictures of the same
// bytes (one on another site), a sound, a video and a document whose sizes
// are partly unknown.
std::vector<PickerItem> Sample() {
    // The vector order is the page order. A bytes value of -1 (s.mp3) and an empty size are the
    // unknown sizes the filter rows rely on.
    std::vector<PickerItem> items = {
        Item("a.jpg", "127.0.0.1", {800, 600}, 200000, "d1"),
        Item("a-150x150.jpg", "127.0.0.1", {150, 150}, 9000, "d2"),
        Item("b.png", "cdn.example", {16, 16}, 300, "d3"),
        Item("c.png", "127.0.0.1", {16, 16}, 300, "d3"),
        Item("s.mp3", "127.0.0.1", {}, -1, ""),
        Item("v.mp4", "127.0.0.1", {}, 7000000, ""),
        Item("d.pdf", "127.0.0.1", {}, 5000, "d5"),
    };
    // `order` is set to the index, so sorting by page order reproduces this vector exactly.
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].order = qsizetype(i);
    }
    // The page links the thumbnail to the picture.
    items[0].versionGroup = items[1].versionGroup = 0;
    // Rank 5 marks a.jpg as the version the page presents as larger than its thumbnail, the one
    // kept by "largest version only".
    items[0].versionRank = 5;
    return items;
}

// Lists the filter model's rows in view order, so the tests compare both what is shown and its
// sorting.
QStringList Shown(const PickerFilterModel& shown) {
    QStringList names;
    for (int row = 0; row < shown.rowCount(); ++row) {
        // Display text may run over several lines (for example, "master.mp4\n96×64…"). Only the
        // part before the first newline, the name, is kept.
        names << shown.data(shown.index(row, 0), Qt::DisplayRole).toString().section(u'\n', 0, 0);
    }
    return names;
}

}  // namespace

// Lets `PickerFilter` travel in a QTest data column and be read back with `QFETCH`.
Q_DECLARE_METATYPE(PickerFilter)

class PickerTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every other slot, so all the tests share the same cache root.
    void initTestCase() {
        // The session caches go under a test folder, not the user's.
        QStandardPaths::setTestModeEnabled(true);
        // Read after test mode is on, so `cacheRoot_` is the test location that `PreviewFolders`
        // and the last test inspect.
        cacheRoot_ = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    }

    // Each row is a default filter altered by one lambda, paired with the names expected, in view
    // order.
    void filtersChangeWhatIsShown_data() {
        QTest::addColumn<PickerFilter>("filter");
        QTest::addColumn<QStringList>("shown");
        // All seven sample files in page order, what the default filter shows.
        const QStringList all = {"a.jpg", "a-150x150.jpg", "b.png", "c.png",
                                 "s.mp3", "v.mp4",         "d.pdf"};
        // `change` is a generic lambda, so each row states only the fields it alters on a fresh
        // default filter.
        auto row = [](const char* name, auto change, const QStringList& shown) {
            PickerFilter filter;
            change(filter);
            QTest::newRow(name) << filter << shown;
        };
        row(
            "everything", [](PickerFilter&) {}, all);
        // Pictures off drops the two jpg and two png files. The pdf stays, so it is not counted as
        // a picture.
        row(
            "no pictures", [](PickerFilter& f) { f.pictures = false; },
            QStringList{"s.mp3", "v.mp4", "d.pdf"});
        // Pictures, videos and others off leaves the sound alone, so d.pdf falls under others.
        row(
            "sounds only", [](PickerFilter& f) { f.pictures = f.videos = f.others = false; },
            QStringList{"s.mp3"});
        // Hiding "png" drops b.png and c.png whatever their other traits.
        row(
            "an extension hidden", [](PickerFilter& f) { f.hiddenExtensions = {"png"}; },
            QStringList{"a.jpg", "a-150x150.jpg", "s.mp3", "v.mp4", "d.pdf"});
        // A size not known yet passes.
        row(
            "at least 100 px wide", [](PickerFilter& f) { f.minWidth = 100; },
            QStringList{"a.jpg", "a-150x150.jpg", "s.mp3", "v.mp4", "d.pdf"});
        // a.jpg (600 high) and the thumbnail (150 high) drop. The 16 px pngs and the sizeless
        // files stay.
        row(
            "at most 100 px high", [](PickerFilter& f) { f.maxHeight = 100; },
            QStringList{"b.png", "c.png", "s.mp3", "v.mp4", "d.pdf"});
        // The bounds are 1000 to 1000000 bytes. The pngs at 300 and v.mp4 at 7000000 drop; a.jpg
        // (200000), the thumbnail (9000) and d.pdf (5000) stay. s.mp3, with -1 (unknown), passes.
        row(
            "between 1 KB and 1 MB",
            [](PickerFilter& f) {
                f.minBytes = 1000;
                f.maxBytes = 1000000;
            },
            QStringList{"a.jpg", "a-150x150.jpg", "s.mp3", "d.pdf"});
        // Only b.png's address holds these letters, and there in lower case, so the text match
        // ignores case.
        row(
            "text in the address", [](PickerFilter& f) { f.text = "CDN"; }, QStringList{"b.png"});
        // Text between slashes is a regular expression: \d+x\d+\.jpg$ matches only "150x150.jpg".
        row(
            "regular expression", [](PickerFilter& f) { f.text = R"(/\d+x\d+\.jpg$/)"; },
            QStringList{"a-150x150.jpg"});
        // The expression leaves a group and a class unclosed. An invalid expression shows nothing
        // rather than everything.
        row(
            "bad regular expression", [](PickerFilter& f) { f.text = "/([/"; }, QStringList{});
        row(
            "this site only", [](PickerFilter& f) { f.thisSiteOnly = true; },
            QStringList{"a.jpg", "a-150x150.jpg", "c.png", "s.mp3", "v.mp4", "d.pdf"});
        // b.png and c.png share digest "d3". The later one in page order, c.png, is hidden.
        row(
            "no duplicates", [](PickerFilter& f) { f.hideDuplicates = true; },
            QStringList{"a.jpg", "a-150x150.jpg", "b.png", "s.mp3", "v.mp4", "d.pdf"});
        // a.jpg and its thumbnail share version group 0, and only the thumbnail goes. Files
        // outside that group are untouched.
        row(
            "largest version only", [](PickerFilter& f) { f.largestOnly = true; },
            QStringList{"a.jpg", "b.png", "c.png", "s.mp3", "v.mp4", "d.pdf"});
        // Sorted from most pixels down: 800×600 = 480000, then 150×150 = 22500, then two 16×16 =
        // 256. Ties and sizeless files keep their page order.
        row(
            "sorted by pixels", [](PickerFilter& f) { f.sort = PickerFilter::Sort::Pixels; },
            QStringList{"a.jpg", "a-150x150.jpg", "b.png", "c.png", "s.mp3", "v.mp4", "d.pdf"});
        // Sorted from most bytes down: 7000000, 200000, 9000, 5000, 300, 300. The unknown -1 of
        // s.mp3 comes last.
        row(
            "sorted by bytes", [](PickerFilter& f) { f.sort = PickerFilter::Sort::Bytes; },
            QStringList{"v.mp4", "a.jpg", "a-150x150.jpg", "d.pdf", "b.png", "c.png", "s.mp3"});
        // "a-150x150.jpg" precedes "a.jpg" because '-' sorts before '.' in character order.
        row(
            "sorted by name", [](PickerFilter& f) { f.sort = PickerFilter::Sort::Name; },
            QStringList{"a-150x150.jpg", "a.jpg", "b.png", "c.png", "d.pdf", "s.mp3", "v.mp4"});
    }
    void filtersChangeWhatIsShown() {
        QFETCH(PickerFilter, filter);
        QFETCH(QStringList, shown);
        PickerModel model;
        model.setItems(Sample());
        PickerFilterModel view(&model, QStringLiteral("127.0.0.1"));
        // Checks that the default shows all seven first, so each row's result comes from its
        // change alone.
        QCOMPARE(Shown(view).size(), 7);
        view.setFilter(filter);
        QCOMPARE(Shown(view), shown);
    }

    // Of the versions the page ties together, the most pixels once every
    // size is known; until then what the page presents as the largest.
    // Files of no group, or of another, are left alone.
    void largestVersionByPixelsOnceKnown() {
        // In group 0 the linked picture's size is unknown at first. In group 1 both sizes are
        // known, but the smaller one carries the rank.
        std::vector<PickerItem> items = {
            Item("thumb.jpg", "127.0.0.1", {150, 150}, 9000, "t"),
            Item("full.jpg", "127.0.0.1", {}, -1, ""),
            Item("other.jpg", "127.0.0.1", {10, 10}, 100, "o"),
            Item("s.png", "127.0.0.1", {300, 300}, 100, "s"),
            Item("m.png", "127.0.0.1", {600, 600}, 100, "m"),
        };
        for (size_t i = 0; i < items.size(); ++i) {
            items[i].order = qsizetype(i);
        }
        // The versions of each group are tied together through a shared `versionGroup` number;
        // other.jpg belongs to none.
        items[0].versionGroup = items[1].versionGroup = 0;
        items[1].versionRank = 5;  // the linked picture
        items[3].versionGroup = items[4].versionGroup = 1;
        items[3].versionRank = 3;  // a srcset candidate the page says is larger
        PickerModel model;
        model.setItems(std::move(items));
        PickerFilterModel view(&model, QStringLiteral("127.0.0.1"));
        PickerFilter filter;
        filter.largestOnly = true;
        view.setFilter(filter);
        // full.jpg is kept by rank while its size is unknown. m.png wins by pixels (360000 against
        // 90000) despite s.png's rank. other.jpg, in no group, stays.
        QCOMPARE(Shown(view), (QStringList{"full.jpg", "other.jpg", "m.png"}));

        // The linked file turns out smaller than its thumbnail.
        model.update(1, [](PickerItem& item) { item.size = QSize(100, 100); });
        // The view is refreshed by hand after the model update and before the rows are read again.
        view.Refresh();
        // Now 150×150 = 22500 beats 100×100 = 10000, so the thumbnail is the largest version.
        QCOMPARE(Shown(view), (QStringList{"thumb.jpg", "other.jpg", "m.png"}));
        filter.largestOnly = false;
        view.setFilter(filter);
        // With the option off, all five files are back.
        QCOMPARE(Shown(view).size(), 5);
    }

    // "This site only" keeps the files of the page's own site, the site the
    // page was read from after redirects, also when a second page comes.
    void thisSiteIsThePagesAfterRedirects() {
        // The constructor's address names the first page. A null settings store is passed, as in
        // the other tests that check nothing stored.
        PickerWindow picker(QStringLiteral("http://127.0.0.1/page.html"), nullptr);
        PickerFilter filter;
        filter.thisSiteOnly = true;
        picker.setFilter(filter);
        // Name and reference are the address's last path segment; the fourth field stays empty.
        const auto planned = [](const char* address) {
            const QString url = QString::fromLatin1(address);
            return zamuro::PlannedFile{QUrl(url).fileName(), url, QUrl(url).fileName(), QString()};
        };
        const QList<zamuro::PlannedFile> files = {planned("http://127.0.0.1/a.png"),
                                                  planned("http://localhost/b.png"),
                                                  planned("http://localhost/c.png")};
        picker.setFiles(QStringLiteral("http://localhost/moved.html"), files);
        QCOMPARE(Shown(*picker.shown()), (QStringList{"b.png", "c.png"}));
        picker.setFiles(QStringLiteral("http://127.0.0.1/page.html"), files);
        QCOMPARE(Shown(*picker.shown()), QStringList{"a.png"});
    }

    // The tool tip gives the address, where the page named the file and how.
    void toolTipSaysWhereThePageNamedIt() {
        PickerWindow picker(QStringLiteral("http://127.0.0.1/page.html"), nullptr);
        zamuro::PlannedFile file{QStringLiteral("a-2x.jpg"),
                                 QStringLiteral("http://127.0.0.1/a-2x.jpg"),
                                 QStringLiteral("a-2x.jpg"), QString()};
        file.origin = zamuro::FileOrigin::ImgSrcset;
        zamuro::PlannedFile keyword{QStringLiteral("b.gif"),
                                    QStringLiteral("http://127.0.0.1/b.gif"),
                                    QStringLiteral("b.gif"), QString()};
        keyword.origin = zamuro::FileOrigin::Keyword;
        // Row 0 comes from an img srcset, row 1 from text after a keyword; the rows keep this list
        // order.
        picker.setFiles(QStringLiteral("http://127.0.0.1/page.html"), {file, keyword});
        const auto tip = [&picker](int row) {
            return picker.model()->data(picker.model()->index(row), Qt::ToolTipRole).toString();
        };
        // Three lines: the full address, where the page named the file, and the reference exactly
        // as written on the page.
        QCOMPARE(tip(0), QStringLiteral("http://127.0.0.1/a-2x.jpg\nページでの出現：img の "
                                        "srcset\nページでの記述：a-2x.jpg"));
        // Only the middle line is checked for the keyword origin.
        QVERIFY(tip(1).contains(QStringLiteral("\nページでの出現：キーワードの後\n")));
    }

    // Every filter is kept in the settings file as declared, and the picker
    // opens with it; damaged values read as the defaults.
    void everyFilterIsRemembered() {
        // A scratch folder keeps this store away from the user's own settings.
        QTemporaryDir scratch;
        QSettings store(scratch.filePath(QStringLiteral("zamuro.conf")), QSettings::IniFormat);
        // Every field is moved off its default except `videos`, which checks that an untouched
        // field reads back as its default.
        PickerFilter filter;
        filter.pictures = false;
        filter.sounds = false;
        filter.others = false;
        filter.hiddenExtensions = {QStringLiteral("gif"), QStringLiteral("webp")};
        filter.minWidth = 100;
        filter.maxWidth = 4000;
        filter.minHeight = 50;
        filter.maxHeight = 3000;
        filter.minBytes = 10 * 1024;
        filter.maxBytes = qint64(3) << 30;
        filter.text = QStringLiteral("/[a-z]+\\.jpg/");
        filter.thisSiteOnly = true;
        filter.hideDuplicates = true;
        filter.largestOnly = true;
        filter.sort = PickerFilter::Sort::Name;
        {
            PickerWindow first(QStringLiteral("http://127.0.0.1/page.html"), &store);
            first.setFilter(filter);
        }
        // Flushes to the file, so the reads below see what the window wrote.
        store.sync();
        QCOMPARE(store.value(QStringLiteral("picker/sort")).toString(), QStringLiteral("name"));
        // Sizes are written as they are typed.
        QCOMPARE(store.value(QStringLiteral("picker/maxBytes")).toString(), QStringLiteral("3G"));
        // A window for another page reads the same values, so the filter is not kept per page.
        PickerWindow second(QStringLiteral("http://127.0.0.1/other.html"), &store);
        const PickerFilter& again = second.filter();
        QCOMPARE(again.pictures, false);
        QCOMPARE(again.videos, true);
        QCOMPARE(again.sounds, false);
        QCOMPARE(again.others, false);
        QCOMPARE(again.hiddenExtensions, filter.hiddenExtensions);
        QCOMPARE(again.minWidth, 100);
        QCOMPARE(again.maxWidth, 4000);
        QCOMPARE(again.minHeight, 50);
        QCOMPARE(again.maxHeight, 3000);
        QCOMPARE(again.minBytes, qint64(10) * 1024);
        QCOMPARE(again.maxBytes, qint64(3) << 30);
        QCOMPARE(again.text, filter.text);
        QCOMPARE(again.thisSiteOnly, true);
        QCOMPARE(again.hideDuplicates, true);
        QCOMPARE(again.largestOnly, true);
        QCOMPARE(again.sort, PickerFilter::Sort::Name);

        // Each line damages one key: a negative width, words where numbers belong, an unknown
        // unit, an unknown sort and a non-boolean.
        store.setValue(QStringLiteral("picker/minWidth"), QStringLiteral("-5"));
        store.setValue(QStringLiteral("picker/maxHeight"), QStringLiteral("many"));
        store.setValue(QStringLiteral("picker/minBytes"), QStringLiteral("12Q"));
        store.setValue(QStringLiteral("picker/sort"), QStringLiteral("sideways"));
        store.setValue(QStringLiteral("picker/largestOnly"), QStringLiteral("maybe"));
        PickerWindow third(QStringLiteral("http://127.0.0.1/page.html"), &store);
        // Numbers that cannot be read, or are negative, come back as 0. An unknown sort falls back
        // to page order, and a bad boolean reads as false.
        QCOMPARE(third.filter().minWidth, 0);
        QCOMPARE(third.filter().maxHeight, 0);
        QCOMPARE(third.filter().minBytes, qint64(0));
        QCOMPARE(third.filter().sort, PickerFilter::Sort::PageOrder);
        QCOMPARE(third.filter().largestOnly, false);
        // maxWidth, not damaged, keeps 4000, so a bad value resets only its own key.
        QCOMPARE(third.filter().maxWidth, 4000);
    }

    // The filter applies at once and is there again in the next session.
    void filterIsRemembered() {
        QTemporaryDir scratch;
        QSettings store(scratch.filePath(QStringLiteral("zamuro.conf")), QSettings::IniFormat);
        PickerFilter filter;
        filter.videos = false;
        filter.minWidth = 120;
        // 2048 × 1024 bytes is 2 MiB.
        filter.maxBytes = 2048 * 1024;
        filter.text = QStringLiteral("/gallery/");
        filter.largestOnly = true;
        filter.hiddenExtensions = {QStringLiteral("gif")};
        filter.sort = PickerFilter::Sort::Bytes;
        {
            PickerWindow first(QStringLiteral("http://127.0.0.1/page.html"), &store);
            first.setFilter(filter);
        }
        // The same page opened again, as in a later session, reads back what the first window
        // left.
        PickerWindow second(QStringLiteral("http://127.0.0.1/page.html"), &store);
        const PickerFilter& again = second.filter();
        QCOMPARE(again.videos, false);
        QCOMPARE(again.minWidth, 120);
        QCOMPARE(again.maxBytes, qint64(2048) * 1024);
        QCOMPARE(again.text, filter.text);
        QCOMPARE(again.largestOnly, true);
        QCOMPARE(again.hiddenExtensions, filter.hiddenExtensions);
        QCOMPARE(again.sort, PickerFilter::Sort::Bytes);
    }

    void selectionLine() {
        // Three files; only the first two get byte counts, so c.wav's size stays unknown.
        PickerWindow picker(QStringLiteral("http://127.0.0.1/page.html"), nullptr);
        QList<zamuro::PlannedFile> files;
        for (const char* name : {"a.png", "b.png", "c.wav"}) {
            const QString n = QString::fromLatin1(name);
            files.append({n, QStringLiteral("http://127.0.0.1/") + n, n, QString()});
        }
        picker.setFiles(QStringLiteral("http://127.0.0.1/page.html"), files);
        for (qsizetype i : {0, 1}) {
            zamuro::PreviewedFile file;
            file.index = i;
            file.bytes = i == 0 ? 1024 : 2048;
            // Stands in for the preview's report of a finished fetch: a.png at 1024 bytes, b.png
            // at 2048.
            picker.FileFetched(file);
        }
        // Shown and exposed, so the key clicks below reach the list view.
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QLabel* line = picker.selectionLine();
        QCOMPARE(line->text(), QStringLiteral("3件中0件を選択（合計 0 B）"));
        // The harvest button is off while nothing is selected.
        QVERIFY(!picker.harvestButton()->isEnabled());

        QTest::keyClick(picker.view(), Qt::Key_A, Qt::ControlModifier);
        // Ctrl+A selects all three: 1024 + 2048 = 3072 bytes = 3.0 KiB. The unknown size adds
        // nothing.
        QCOMPARE(line->text(), QStringLiteral("3件中3件を選択（合計 3.0 KiB）"));
        picker.SelectNone();
        QCOMPARE(line->text(), QStringLiteral("3件中0件を選択（合計 0 B）"));

        // Space toggles the current file only.
        picker.view()->setCurrentIndex(picker.shown()->index(1, 0));
        picker.SelectNone();
        QTest::keyClick(picker.view(), Qt::Key_Space);
        // One file selected, b.png, at 2048 bytes = 2.0 KiB.
        QCOMPARE(line->text(), QStringLiteral("3件中1件を選択（合計 2.0 KiB）"));
        picker.InvertSelection();
        // Inverting leaves a.png and c.wav: 1024 bytes plus an unknown size gives 1.0 KiB.
        QCOMPARE(line->text(), QStringLiteral("3件中2件を選択（合計 1.0 KiB）"));
        // Addresses come in page order.
        QCOMPARE(picker.SelectedAddresses(),
                 (QStringList{"http://127.0.0.1/a.png", "http://127.0.0.1/c.wav"}));

        // Hiding a file counts only what is shown.
        PickerFilter noSound;
        noSound.sounds = false;
        picker.setFilter(noSound);
        // With sounds hidden, c.wav leaves both counts: 2 shown and 1 selected (a.png). Only that
        // prefix is compared.
        QCOMPARE(line->text().left(5), QStringLiteral("2件中1件"));
    }

    // A stream is one video, its size, length, bit rate and kind read from
    // its playlists alone, no segment fetched; its thumbnail is the poster
    // of its <video>, else a strip of film. Streams made by ffmpeg.
    void streamsShowWhatTheirPlaylistsTell() {
        // Skips rather than fails where the program cannot be found on the path.
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
            QSKIP("the ffmpeg program is not installed (tools/setup.sh)");
        }
        QTemporaryDir media;
        // A generated 96×64 test pattern at 10 frames per second for 3 seconds, with a keyframe
        // every 10 frames. This lets the 1-second segments below cut on keyframes.
        const QStringList source = {QStringLiteral("-nostdin"),
                                    QStringLiteral("-v"),
                                    QStringLiteral("error"),
                                    QStringLiteral("-f"),
                                    QStringLiteral("lavfi"),
                                    QStringLiteral("-i"),
                                    QStringLiteral("testsrc=size=96x64:rate=10:duration=3"),
                                    QStringLiteral("-c:v"),
                                    QStringLiteral("libx264"),
                                    QStringLiteral("-preset"),
                                    QStringLiteral("ultrafast"),
                                    QStringLiteral("-g"),
                                    QStringLiteral("10")};
        // Runs in the media folder, so every output lands there. Success needs the process to
        // finish within 60 s and exit with 0.
        const auto ffmpeg = [&media](const QStringList& args) {
            QProcess process;
            process.setWorkingDirectory(media.path());
            process.start(QStringLiteral("ffmpeg"), args);
            return process.waitForFinished(60000) && process.exitCode() == 0;
        };
        // An HLS video-on-demand playlist, v.m3u8, with 1-second segments.
        QVERIFY(ffmpeg(source + QStringList{QStringLiteral("-f"), QStringLiteral("hls"),
                                            QStringLiteral("-hls_time"), QStringLiteral("1"),
                                            QStringLiteral("-hls_playlist_type"),
                                            QStringLiteral("vod"), QStringLiteral("v.m3u8")}));
        // A DASH manifest, s.mpd, of the same source.
        QVERIFY(ffmpeg(source + QStringList{QStringLiteral("-f"), QStringLiteral("dash"),
                                            QStringLiteral("-seg_duration"), QStringLiteral("1"),
                                            QStringLiteral("s.mpd")}));
        QFile master(media.filePath(QStringLiteral("master.m3u8")));
        QVERIFY(master.open(QIODevice::WriteOnly));
        // A master playlist written by hand. Its BANDWIDTH of 64000 is the "64 kbps" expected
        // below, and its RESOLUTION is the 96×64.
        master.write("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=64000,RESOLUTION=96x64\nv.m3u8\n");
        master.close();

        LocalServer server;
        // The media folder is served under /m, so the page's "m/…" sources resolve to it.
        server.server().set_mount_point("/m", media.path().toStdString());
        // The first video has a poster and the HLS master; the second has only the DASH manifest;
        // the img gives an ordinary picture for comparison.
        server.Serve("/page.html",
                     "<video poster=\"poster.png\"><source src=\"m/master.m3u8\"></video>"
                     "<video src=\"m/s.mpd\"></video><img src=\"other.png\">",
                     "text/html");
        server.Serve("/poster.png", Png(320, 180, 7), "image/png");
        server.Serve("/other.png", Png(50, 50, 8), "image/png");
        Form1 form;
        form.setTitleHold(std::chrono::milliseconds(0));
        auto* picker = OpenPicker(form, server.Url(QStringLiteral("/page.html")));
        QVERIFY(picker != nullptr);
        const PickerModel* model = picker->model();
        // Finds a file's row by name, or -1 if the picker did not list it.
        const auto row = [model](const QString& name) {
            for (int r = 0; r < model->rowCount(); ++r) {
                if (model->item(r).name == name) {
                    return r;
                }
            }
            return -1;
        };
        // Streams are listed under their playlist's base name with an .mp4 extension.
        const int hls = row(QStringLiteral("master.mp4"));
        const int dash = row(QStringLiteral("s.mp4"));
        const int poster = row(QStringLiteral("poster.png"));
        QVERIFY(hls >= 0 && dash >= 0 && poster >= 0);
        // Waits for both streams to be read and for both pictures to have thumbnails before
        // anything is compared.
        QTRY_VERIFY_WITH_TIMEOUT(
            model->item(hls).fetched && model->item(dash).fetched &&
                !model->item(hls).thumbnail.isNull() &&
                !model->item(row(QStringLiteral("other.png"))).thumbnail.isNull(),
            kWaitMs);
        const auto text = [model](int r) {
            return model->data(model->index(r), Qt::DisplayRole).toString();
        };
        QCOMPARE(model->item(hls).group, PickerItem::Group::Video);
        // The name, then size, length, bit rate and kind, separated by full-width spaces.
        QCOMPARE(text(hls), QStringLiteral("master.mp4\n96×64　0:03　64 kbps　HLS"));
        QCOMPARE(model->item(dash).group, PickerItem::Group::Video);
        QCOMPARE(model->item(dash).size, QSize(96, 64));
        // The length is rounded before comparing, so a fraction of a second does not matter.
        QCOMPARE(qRound(model->item(dash).seconds), 3);
        QVERIFY(model->item(dash).bitsPerSecond > 0);
        QVERIFY(text(dash).endsWith(QStringLiteral("　DASH")));
        QVERIFY(model->item(dash).failure.isEmpty());

        // The poster's picture for the HLS stream; film for the other.
        QCOMPARE(model->item(hls).thumbnail.size(), model->item(poster).thumbnail.size());
        QVERIFY(model->item(dash).thumbnail.isNull());
        // With no thumbnail, the decoration is still an icon. Its cache key differs from the
        // picture's icon, so it is not that picture.
        const QVariant film = model->data(model->index(dash), Qt::DecorationRole);
        QCOMPARE(film.metaType(), QMetaType::fromType<QIcon>());
        QVERIFY(!film.value<QIcon>().isNull());
        QVERIFY(film.value<QIcon>().cacheKey() !=
                model->data(model->index(row(QStringLiteral("other.png"))), Qt::DecorationRole)
                    .value<QIcon>()
                    .cacheKey());

        // The playlists were read; not one segment.
        for (const auto& seen : server.Requests()) {
            const QString path = QString::fromStdString(seen.path);
            QVERIFY2(
                !path.endsWith(QStringLiteral(".ts")) && !path.endsWith(QStringLiteral(".m4s")),
                qPrintable(path));
        }
        // Each playlist is fetched exactly once.
        QCOMPARE(server.Hits("/m/v.m3u8"), 1);
        QCOMPARE(server.Hits("/m/s.mpd"), 1);
    }

    // Ctrl+Return in the address box opens the picker on the page; 取得
    // harvests the chosen files only, the pictures from what the preview
    // fetched: the server sees each of them once.
    void harvestOfTheChosenFiles() {
        LocalServer server;
        const QByteArray big = Png(400, 300, 1);
        const QByteArray small = Png(40, 30, 2);
        // 100 KiB, more than the 64 KiB a preview asks for, so harvesting the sound needs a second
        // request.
        const QByteArray sound(100 * 1024, 's');
        // Page order, which sets the model rows: big.png 0, small.png 1, song.wav 2, more.png 3.
        server.Serve("/site/page.html",
                     "<html><body><img src=\"big.png\"><img src=\"small.png\">"
                     "<audio src=\"song.wav\"></audio><img src=\"more.png\"></body></html>",
                     "text/html");
        server.Serve("/site/big.png", big, "image/png");
        server.Serve("/site/small.png", small, "image/png");
        server.Serve("/site/more.png", Png(20, 20, 3), "image/png");
        server.Serve("/site/song.wav", sound, "audio/wav");
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Cleaned, so the destination compares equal to the folder list's path.
        const QString base = QDir::cleanPath(folder.path());

        Form1 form;
        form.setTitleHold(std::chrono::milliseconds(0));
        // The harvest destination; it must be accepted.
        QVERIFY(form.folderList->setPath(base));
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.wholePageBox->setChecked(true);
        const QString address = server.Url(QStringLiteral("/site/page.html"));
        form.addressBox->setText(address);
        // Focus goes to the address box, so Ctrl+Return is delivered there.
        form.addressBox->setFocus();
        QSignalSpy opened(&form, &Form1::PickerOpened);
        QTest::keyClick(form.addressBox, Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, kWaitMs);
        QVERIFY(!form.IsHarvestRunning());  // Ctrl+Return is not ザムロ！
        auto* picker = form.findChild<PickerWindow*>();
        QVERIFY(picker);
        QVERIFY(picker->isVisible());
        QCOMPARE(picker->windowTitle(), QStringLiteral("選んで取得 — ") + address);
        QCOMPARE(picker->shown()->rowCount(), 4);
        // One preview folder exists for this picker's session.
        const QStringList sessions = PreviewFolders();
        QCOMPARE(sessions.size(), 1);

        // Every size read off the window's thread: pixels and bytes.
        QTRY_VERIFY_WITH_TIMEOUT(picker->model()->item(0).size == QSize(400, 300), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(picker->model()->item(1).size == QSize(40, 30), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!picker->model()->item(0).thumbnail.isNull(), kWaitMs);
        // 400×300 is scaled to 160×120, keeping the 4:3 shape.
        QCOMPARE(picker->model()->item(0).thumbnail.size(), QSize(160, 120));
        QCOMPARE(picker->model()->item(0).bytes, qint64(big.size()));
        // Row 2 is the sound, fetched in part.
        QTRY_VERIFY_WITH_TIMEOUT(picker->model()->item(2).fetched, kWaitMs);
        // A picture whose size is not known yet passes every size filter, so
        // the last one is awaited too before filtering by width.
        QTRY_VERIFY_WITH_TIMEOUT(picker->model()->item(3).size == QSize(20, 20), kWaitMs);
        // Only the first 64 KiB of the sound were asked for.
        const auto seen = server.Requests();
        bool ranged = false;
        for (const auto& request : seen) {
            if (request.path == "/site/song.wav") {
                // bytes=0-65535 is 65536 bytes, exactly 64 KiB.
                ranged = request.headers.count("Range") == 1 &&
                         request.headers.find("Range")->second == "bytes=0-65535";
            }
        }
        QVERIFY(ranged);

        // The large picture and the sound: the small one is left out.
        PickerFilter atLeast100;
        atLeast100.minWidth = 100;
        picker->setFilter(atLeast100);
        // small.png (40 wide) and more.png (20 wide) drop. big.png (400) stays, and so does the
        // sound, which has no width.
        QCOMPARE(picker->shown()->rowCount(), 2);
        picker->SelectAll();
        QCOMPARE(picker->SelectedAddresses(),
                 (QStringList{server.Url("/site/big.png"), server.Url("/site/song.wav")}));
        QSignalSpy ended(&form, &Form1::HarvestEnded);
        picker->view()->setFocus();
        // Return in the list starts the harvest of the selection.
        QTest::keyClick(picker->view(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWaitMs);
        QCOMPARE(ended.at(0).at(0).toInt(), int(HarvestOutcome::Finished));
        // Exactly the two chosen files, under their page names.
        QCOMPARE(Entries(base), (QStringList{"big.png", "song.wav"}));
        QCOMPARE(ReadFile(base + QStringLiteral("/big.png")), big);
        QCOMPARE(ReadFile(base + QStringLiteral("/song.wav")), sound);
        QCOMPARE(server.Hits("/site/big.png"), 1);   // the preview's copy was stored
        // The small picture was fetched only by the preview, not harvested.
        QCOMPARE(server.Hits("/site/song.wav"), 2);  // its beginning, then all of it
        QCOMPARE(server.Hits("/site/small.png"), 1);
        QCOMPARE(form.statusLine->currentMessage(), QStringLiteral("終了．"));

        // Esc closes the picker; its files go with it.
        QTest::keyClick(picker->view(), Qt::Key_Escape);
        QTRY_VERIFY(!form.findChild<PickerWindow*>());
        // Closing also removes the session's preview folder.
        QTRY_COMPARE(PreviewFolders(), QStringList{});
    }

    // A video is previewed by its first 64 KiB; the picker shows the whole
    // file's size, from the answer's Content-Range.
    void rangePreviewShowsTheWholeSize() {
        // 5 MiB, the size the server announces for the whole video.
        constexpr size_t kVideo = size_t(5) << 20;
        LocalServer server;
        server.Serve("/page.html", "<video src=\"clip.mp4\"></video>", "text/html");
        // Shared with the handler, which runs on the server's thread, so the count is atomic.
        auto sent = std::make_shared<std::atomic<size_t>>(0);
        server.Route("/clip.mp4", [sent](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                kVideo, "video/mp4", [sent](size_t, size_t length, httplib::DataSink& sink) {
                    // Chunks of at most 16 KiB, so the count reflects how far the transfer got.
                    const std::string bytes(std::min<size_t>(length, 16 * 1024), 'v');
                    *sent += bytes.size();
                    return sink.write(bytes.data(), bytes.size());
                });
        });
        Form1 form;
        form.setTitleHold(std::chrono::milliseconds(0));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* picker = OpenPicker(form, server.Url(QStringLiteral("/page.html")));
        QVERIFY(picker);
        QTRY_VERIFY_WITH_TIMEOUT(picker->model()->item(0).fetched, kWaitMs);
        QCOMPARE(picker->model()->item(0).failure, QString());
        // The whole 5 MiB, although only the beginning was fetched.
        QCOMPARE(picker->model()->item(0).bytes, qint64(kVideo));
        QCOMPARE(server.Hits("/clip.mp4"), 1);
        // At most 64 KiB left the server; the count is printed on failure.
        QVERIFY2(sent->load() <= size_t(64) << 10, std::to_string(sent->load()).c_str());
        picker->close();
    }

    // The main window may go with the picker still open, its preview under
    // way: the picker and its files go with it.
    void mainWindowGoesWithThePickerOpen() {
        LocalServer server;
        server.Serve("/page.html", "<img src=\"a.png\"><img src=\"b.png\">", "text/html");
        server.Serve("/a.png", Png(300, 200, 4), "image/png");
        // b.png is stalled, so its preview is still under way when the form goes.
        server.Stall("/b.png", "\x89PNG", 100000);
        auto form = std::make_unique<Form1>();
        form->setTitleHold(std::chrono::milliseconds(0));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(OpenPicker(*form, server.Url(QStringLiteral("/page.html"))));
        // Waits until b.png has been asked for, so the form is deleted mid-fetch.
        QTRY_COMPARE_WITH_TIMEOUT(server.Hits("/b.png"), 1, kWaitMs);
        QCOMPARE(PreviewFolders().size(), 1);
        // Deletes the form, and with it the picker, while the fetch is open.
        form.reset();
        // The preview folder is gone from view as soon as the form is.
        QCOMPARE(PreviewFolders(), QStringList{});
        // After pending removals finish, the whole cache root is empty, hidden entries included.
        zamuro::PreviewCache::WaitForRemovals();
        QCOMPARE(QDir(cacheRoot_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{});
    }

private:
    // Names of the session folders, matched by the "preview-" prefix under `cacheRoot_`, hidden
    // ones included.
    QStringList PreviewFolders() const {
        return QDir(cacheRoot_)
            .entryList({QStringLiteral("preview-*")},
                       QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Set once in `initTestCase` and read by `PreviewFolders` and the last test.
    QString cacheRoot_;
};

// Builds the application object and runs the private slots in declaration order.
QTEST_MAIN(PickerTest)
#include "picker_test.moc"
