/*
 * Tests the harvest at two levels. First come the pure helpers that turn a page reference into a
 * local file name, a refusal reason and a target path. Then come whole HarvestJob runs against a
 * LocalServer that serves a page of EMBED tags and the files they name. RecordingHost plays both
 * the host, answering the address, keyword and folder from fields, and the observer, recording
 * statuses, starts, stores, failures and progress so each test can check what happened in what
 * order. Runs use a temporary folder whose final listing shows that no partial or temporary file
 * is left behind. Cancellation tests run the job on another thread and cancel once a progress hook
 * signals.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "harvest_job.h"
#include "local_names.h"
#include "local_server.h"
#include "test_bytes.h"
#include "test_files.h"

// Readable QString output in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace zamuro {
namespace {

using testing::Entries;
using testing::LocalServer;
using testing::RandomBytes;
using testing::ReadFile;
namespace fs = std::filesystem;

using testing::WriteFile;

// ------------------------------------------------------------------ pure parts

struct ReferenceCase {
    // A reference as written in the page, and the file name LocalName must derive from it.
    const char* reference;
    const char* localName;
};

void PrintTo(const ReferenceCase& c, std::ostream* os) {
    *os << c.reference;
}

// The folder and the separator of this platform.
const QString kFolder = QDir::separator() == u'/' ? QStringLiteral("/x") : QStringLiteral("C:\\x");

class References : public ::testing::TestWithParam<ReferenceCase> {};

// TargetPath joins the folder and the name with exactly one platform separator and leaves the name
// as it is.
TEST_P(References, LocalNameAndTargetPath) {
    const ReferenceCase& c = GetParam();
    const QString reference = QString::fromUtf8(c.reference);
    const QString localName = QString::fromUtf8(c.localName);
    EXPECT_EQ(LocalName(reference), localName);
    EXPECT_EQ(TargetPath(kFolder, localName), kFolder + QDir::separator() + localName);
}

// LocalName keeps what follows the last '/', whatever the scheme, its case or its form (http:/,
// httpſ). A query is cut only when it holds a slash: dl.php?f=pics/c.gif gives c.gif, while
// x.php?f=a.mid stays whole. Backslashes are not separators, and non-ASCII names pass unchanged.
INSTANTIATE_TEST_SUITE_P(Table, References,
                         ::testing::Values(ReferenceCase{"a.mid", "a.mid"},
                                           ReferenceCase{"snd/a.mid", "a.mid"},
                                           ReferenceCase{"../a.mid", "a.mid"},
                                           ReferenceCase{"http://other/y/b.wav", "b.wav"},
                                           ReferenceCase{"HTTP://other/y/b.wav", "b.wav"},
                                           ReferenceCase{"https://other/y/c.wav", "c.wav"},
                                           ReferenceCase{"hTtPs://other/d.wav", "d.wav"},
                                           ReferenceCase{"httpſ://other/e.wav", "e.wav"},
                                           ReferenceCase{"http:/other/f.wav", "f.wav"},
                                           ReferenceCase{"dl.php?f=pics/c.gif", "c.gif"},
                                           ReferenceCase{"x.php?f=a.mid", "x.php?f=a.mid"},
                                           ReferenceCase{"a\\b.gif", "a\\b.gif"},
                                           ReferenceCase{"曲/歌.mid", "歌.mid"}));

// A folder already ending in the separator, the root included, gets no second one; a folder
// without one gets one.
TEST(TargetPath, FolderEndingWithTheSeparatorGetsNoSecondOne) {
    const QString sep = QDir::separator();
    EXPECT_EQ(TargetPath(sep, QStringLiteral("a.mid")), sep + QStringLiteral("a.mid"));
    EXPECT_EQ(TargetPath(kFolder + sep, QStringLiteral("a.mid")), kFolder + sep + "a.mid");
    EXPECT_EQ(TargetPath(kFolder, QStringLiteral("a.mid")), kFolder + sep + "a.mid");
}

// The cut is made on the text with no path resolution: a/ gives an empty name, / and a// give /,
// and a/b/.. gives .. as the name.
TEST(LocalName, ScanFindsTheLastSlashAsWritten) {
    EXPECT_EQ(LocalName(QStringLiteral("a/")), QString());
    EXPECT_EQ(LocalName(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(LocalName(QStringLiteral("a//")), QStringLiteral("/"));
    EXPECT_EQ(LocalName(QStringLiteral("a/b/..")), QStringLiteral(".."));
    EXPECT_EQ(LocalName(QString()), QString());
}

// A reason is returned for empty names, . and .., names holding '/', and names holding a NUL.
// Leading dots are accepted when other characters follow.
TEST(LocalNameRefusal, NamesThatWouldLeaveTheFolderOrNameNoFile) {
    for (const QString& name :
         {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("/"),
          QStringLiteral("a/b.gif"), QStringLiteral("a") + QChar(0) + QStringLiteral(".gif")}) {
        EXPECT_TRUE(LocalNameRefusal(name).has_value()) << name.toStdString();
    }
    for (const QString& name : {QStringLiteral("a.mid"), QStringLiteral("..a.gif"),
                                QStringLiteral(".hidden.gif"), QStringLiteral("歌.mid")}) {
        EXPECT_FALSE(LocalNameRefusal(name).has_value()) << name.toStdString();
    }
#ifdef Q_OS_WIN
    const bool windows = true;
#else
    const bool windows = false;
#endif
    // Where "\" or ":" would make a path, such a name is refused.
    EXPECT_EQ(LocalNameRefusal(QStringLiteral("a\\b.gif")).has_value(), windows);
    EXPECT_EQ(LocalNameRefusal(QStringLiteral("c:b.gif")).has_value(), windows);
    // The ? of a query is refused only on Windows as well; elsewhere such a name is accepted as it
    // stands.
    EXPECT_EQ(LocalNameRefusal(QStringLiteral("x.php?f=a.mid")).has_value(), windows);
}

// The count is written in plain ASCII digits with no grouping mark, as 1234 shows.
TEST(StatusSomeFailed, CountInAsciiDigits) {
    EXPECT_EQ(StatusSomeFailed(1),
              QString::fromUtf8("終了．1件のファイルを保存できませんでした．"));
    EXPECT_EQ(StatusSomeFailed(1234),
              QString::fromUtf8("終了．1234件のファイルを保存できませんでした．"));
}

// ------------------------------------------------------------------ whole runs

// A host that answers from fields and records everything it is told.
class RecordingHost : public HarvestHost, public HarvestObserver {
public:
    QString address;
    QString keyword = QStringLiteral("EMBED");
    QString folder;

    // Every SetStatusText call; each run in these tests leaves exactly one.
    QStringList statuses;
    // Counts RefreshFileList calls; in the runs shown there is one per stored file.
    int refreshes = 0;
    // Counts DownloadFolder calls: one per planned reference, and none when the page plans no
    // file.
    int folderReads = 0;
    QStringList started;  // "i/total reference fetchAddress"
    QStringList stored;
    std::vector<FileFailure> failures;
    QStringList pageFailures;
    // They start at -1 and -2, so a run that never reports file progress cannot pass a size check
    // by chance.
    qint64 lastReceived = -1;
    qint64 lastTotal = -2;
    // Hooks that let a test act mid-run: cancel or change the folder after a store, or signal that
    // a given file has begun.
    std::function<void()> onRefresh;
    std::function<void(qint64)> onProgress;

    QString AddressText() override { return address; }
    QString KeywordText() override { return keyword; }
    QString DownloadFolder() override {
        ++folderReads;
        return folder;
    }
    void SetStatusText(const QString& text) override { statuses.append(text); }
    void RefreshFileList() override {
        ++refreshes;
        if (onRefresh) {
            onRefresh();
        }
    }
    // index is zero-based and total is the number of planned files, as the 0/4 to 3/4 entries
    // show.
    void FileStarted(qsizetype index, qsizetype total, const PlannedFile& file) override {
        started.append(QStringLiteral("%1/%2 %3 %4")
                           .arg(index)
                           .arg(total)
                           .arg(file.reference, file.fetchAddress));
    }
    void ProgressChanged(const HarvestProgress& progress) override {
        // Reports without fileMoved are skipped, so the last values come from file transfers only.
        if (!progress.fileMoved) {
            return;
        }
        lastReceived = progress.fileReceived;
        lastTotal = progress.fileTotal;
        if (onProgress) {
            onProgress(progress.fileReceived);
        }
    }
    void FileStored(const QString& targetPath) override { stored.append(targetPath); }
    void FileFailed(const FileFailure& failure) override { failures.push_back(failure); }
    void PageFailed(const QString& address, const RetrievalError& error) override {
        // Keeps the address with the error's cause, for example "HTTP 404" for a missing page.
        pageFailures.append(address + QStringLiteral(" | ") + error.cause());
    }
};

// A 300 ms stall time-out lets the stalled-body case fail fast. The cancellation tests build their
// own client with default settings instead.
TransferSettings ShortStall() {
    TransferSettings settings;
    settings.stallTimeout = std::chrono::milliseconds(300);
    return settings;
}

// One file at a time and no retry: the classic run, whose order these
// tests follow step by step.
HarvestSettings OneByOne(TransferSettings transfer = ShortStall()) {
    HarvestSettings settings;
    settings.parallelTransfers = 1;
    settings.retries = 0;
    settings.transfer = transfer;
    return settings;
}

class HarvestRun : public ::testing::Test {
protected:
    // Points the host at /dir/page.html on the local server and at a fresh temporary folder for
    // downloads.
    HarvestRun() {
        host_.address = server_.Url("/dir/page.html");
        host_.folder = folder_.path();
    }

    // Serves a page whose EMBED tags name the references.
    void ServePage(const QStringList& references) {
        QString page = QStringLiteral("<html><body>\n");
        for (const QString& r : references) {
            // Each reference goes into src unchanged, so relative paths, absolute URLs and odd
            // names reach the job as written.
            page += QStringLiteral("<embed src=\"%1\" autostart=true>\n").arg(r);
        }
        server_.Serve("/dir/page.html", page.toUtf8(), "text/html; charset=utf-8");
    }

    QString InFolder(const QString& name) const { return folder_.filePath(name); }

    LocalServer server_;
    ConnectionPool pool_;
    CancelToken cancel_;
    TransferClient inet_{pool_, cancel_, ShortStall()};
    QTemporaryDir folder_;
    RecordingHost host_;
    // Declared last because it holds references to inet_ and host_, which members build in
    // declaration order. Cancelling cancel_ reaches this job through inet_.
    HarvestJob job_{inet_, host_, host_, OneByOne()};
};

// The files are 300 KiB + 5, 1000, 0 and 77 bytes, one of them at an absolute URL with an
// upper-case scheme. The run checks byte-for-byte content, names cut to their last part, an empty
// file, and the order of starts, stores and refreshes.
TEST_F(HarvestRun, StoresEveryFileWithIdenticalBytes) {
    const QByteArray a = RandomBytes(300 * 1024 + 5, 1);
    const QByteArray b = RandomBytes(1000, 2);
    const QByteArray c = RandomBytes(77, 3);
    server_.Serve("/dir/a.mid", a);
    server_.Serve("/dir/snd/b.wav", b);
    server_.Serve("/dir/zero.gif", QByteArray());
    server_.Serve("/abs/c.swf", c);
    const QString absolute = QStringLiteral("HTTP://127.0.0.1:%1/abs/c.swf").arg(server_.port());
    ServePage({"a.mid", "snd/b.wav", "zero.gif", absolute});

    EXPECT_EQ(job_.Run(), HarvestOutcome::Finished);

    EXPECT_EQ(host_.statuses, QStringList{QString::fromUtf8("終了．")});
    EXPECT_EQ(ReadFile(InFolder("a.mid")), a);
    EXPECT_EQ(ReadFile(InFolder("b.wav")), b);
    EXPECT_EQ(ReadFile(InFolder("zero.gif")), QByteArray());
    EXPECT_EQ(ReadFile(InFolder("c.swf")), c);
    // The listing must hold exactly the four names, so no temporary or partial file may remain.
    EXPECT_EQ(Entries(folder_.path()), (QStringList{"a.mid", "b.wav", "c.swf", "zero.gif"}));
    for (const FileFailure& failure : host_.failures) {
        ADD_FAILURE() << failure.reference.toStdString() << ": " << failure.cause.toStdString();
    }
    EXPECT_EQ(host_.refreshes, 4);
    EXPECT_EQ(host_.folderReads, 4) << "read once per reference";
    EXPECT_EQ(host_.stored, (QStringList{InFolder("a.mid"), InFolder("b.wav"), InFolder("zero.gif"),
                                         InFolder("c.swf")}));
    EXPECT_EQ(host_.started, (QStringList{"0/4 a.mid " + server_.Url("/dir/a.mid"),
                                          "1/4 snd/b.wav " + server_.Url("/dir/snd/b.wav"),
                                          "2/4 zero.gif " + server_.Url("/dir/zero.gif"),
                                          // Fetched as resolved: the scheme in lower case.
                                          "3/4 " + absolute + " " + server_.Url("/abs/c.swf")}));
    // The last file progress belongs to c.swf, the last file, and reports its full size both
    // received and in total.
    EXPECT_EQ(host_.lastReceived, c.size());
    EXPECT_EQ(host_.lastTotal, c.size());
}

// a/x.gif and b/x.gif share the local name x.gif, so the later file replaces the earlier one.
// y.gif overwrites a longer existing file, and no tail of the old 5000 bytes may remain.
TEST_F(HarvestRun, LaterFileOfTheSameNameAndExistingFilesAreReplacedWhole) {
    const QByteArray longer = RandomBytes(10000, 4);
    const QByteArray shorter = RandomBytes(10, 5);
    server_.Serve("/dir/a/x.gif", longer);
    server_.Serve("/dir/b/x.gif", shorter);
    server_.Serve("/dir/y.gif", "7 bytes");
    WriteFile(InFolder("y.gif"), RandomBytes(5000, 6));
    ServePage({"a/x.gif", "b/x.gif", "y.gif"});

    EXPECT_EQ(job_.Run(), HarvestOutcome::Finished);

    // The earlier x.gif is still fetched, once, before the later one replaces it.
    EXPECT_EQ(server_.Hits("/dir/a/x.gif"), 1);
    EXPECT_EQ(ReadFile(InFolder("x.gif")), shorter);
    EXPECT_EQ(ReadFile(InFolder("y.gif")), QByteArray("7 bytes"));
    EXPECT_EQ(Entries(folder_.path()), (QStringList{"x.gif", "y.gif"}));
}

// The img tag is not read because the keyword is EMBED, and notes.txt.bak has no known file
// ending. The plan is therefore empty, and the run ends before any folder read or file request.
TEST_F(HarvestRun, PageWithoutReferencesEndsWithNoFiles) {
    server_.Serve("/dir/page.html", "<html><img src=a.gif><embed src=notes.txt.bak></html>",
                  "text/html");

    EXPECT_EQ(job_.Run(), HarvestOutcome::NoFiles);

    EXPECT_EQ(host_.statuses, QStringList{QString::fromUtf8("ファイルが存在しない．")});
    EXPECT_EQ(server_.Requests().size(), 1u) << "nothing but the page is fetched";
    EXPECT_EQ(host_.refreshes, 0);
    EXPECT_EQ(host_.folderReads, 0);
    EXPECT_TRUE(Entries(folder_.path()).isEmpty());
}

// The page answers 404 even though its body has an embed, so the body is not scanned and a.mid is
// never requested.
TEST_F(HarvestRun, PageThatCannotBeFetchedEndsTheRun) {
    server_.ServeStatus("/dir/page.html", 404, "<embed src=a.mid>");
    server_.Serve("/dir/a.mid", "a");

    EXPECT_EQ(job_.Run(), HarvestOutcome::PageFailed);

    EXPECT_EQ(host_.statuses, QStringList{QString::fromUtf8("ページを取得できませんでした．")});
    EXPECT_EQ(host_.pageFailures, QStringList{host_.address + " | HTTP 404"});
    EXPECT_EQ(server_.Hits("/dir/a.mid"), 0);
    EXPECT_TRUE(Entries(folder_.path()).isEmpty());
}

// A fault at the second of three files.
struct FileFaultCase {
    const char* name;
    const char* reference;  // the faulty one, served from /dir/
    // Arranges the fault on the server or in the folder before the page is served.
    void (*setUp)(LocalServer& server, const QString& folder);
    const char* causeContains;
    QStringList leftInFolder;  // besides first.gif and last.gif
};

void PrintTo(const FileFaultCase& c, std::ostream* os) {
    *os << c.name;
}

class FileFaults : public HarvestRun, public ::testing::WithParamInterface<FileFaultCase> {};

// first.gif and last.gif surround the faulty reference. The run must report exactly one failure,
// store both neighbours, refresh twice and end SomeFailed with the status for one failure.
TEST_P(FileFaults, FailThatFileAndGoOn) {
    const FileFaultCase& c = GetParam();
    const QByteArray first = RandomBytes(20000, 7);
    const QByteArray last = RandomBytes(30000, 8);
    server_.Serve("/dir/first.gif", first);
    server_.Serve("/dir/last.gif", last);
    c.setUp(server_, folder_.path());
    ServePage({"first.gif", c.reference, "last.gif"});

    EXPECT_EQ(job_.Run(), HarvestOutcome::SomeFailed);

    EXPECT_EQ(host_.statuses, QStringList{StatusSomeFailed(1)});
    ASSERT_EQ(host_.failures.size(), 1u);
    const FileFailure& failure = host_.failures[0];
    EXPECT_EQ(failure.reference, QString::fromUtf8(c.reference));
    // The failure carries the reference resolved against /dir/.
    EXPECT_EQ(failure.fetchAddress, server_.Url("/dir/") + QString::fromUtf8(c.reference));
    // The match ignores case, so each row gives only a telling word of the message.
    EXPECT_TRUE(failure.cause.contains(QString::fromUtf8(c.causeContains), Qt::CaseInsensitive))
        << failure.cause.toStdString();
    EXPECT_EQ(ReadFile(InFolder("first.gif")), first);
    EXPECT_EQ(ReadFile(InFolder("last.gif")), last);
    QStringList expected = QStringList{"first.gif", "last.gif"} + c.leftInFolder;
    expected.sort();
    EXPECT_EQ(Entries(folder_.path()), expected) << "no temporary or partial file";
    EXPECT_EQ(host_.refreshes, 2);
    server_.Release();
}

// The faults are HTTP errors, a 302 with no Location, a body that stops after 9000 bytes by
// closing or by stalling past the time-out, a redirect to itself and a redirect to a file: URL.
// The last two are a folder already at the target name, which stays with its contents, and a name
// too long for the file system.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileFaults,
    ::testing::Values(
        FileFaultCase{"not_found",
                      "bad.gif",
                      [](LocalServer& s, const QString&) { s.ServeStatus("/dir/bad.gif", 404); },
                      "HTTP 404",
                      {}},
        FileFaultCase{"redirect_without_location",
                      "bad.gif",
                      [](LocalServer& s, const QString&) {
                          s.ServeStatus("/dir/bad.gif", 302, "moved, but nowhere");
                      },
                      "HTTP 302",
                      {}},
        FileFaultCase{"server_error",
                      "bad.gif",
                      [](LocalServer& s, const QString&) { s.ServeStatus("/dir/bad.gif", 500); },
                      "HTTP 500",
                      {}},
        FileFaultCase{"dropped_mid_body",
                      "bad.gif",
                      [](LocalServer& s, const QString&) {
                          s.DropAfter("/dir/bad.gif", RandomBytes(9000, 9), 100000);
                      },
                      "remaining",
                      {}},
        FileFaultCase{"stalled_mid_body",
                      "bad.gif",
                      [](LocalServer& s, const QString&) {
                          s.Stall("/dir/bad.gif", RandomBytes(9000, 9), 100000);
                      },
                      "no data arrived",
                      {}},
        FileFaultCase{
            "redirect_loop",
            "bad.gif",
            [](LocalServer& s, const QString&) { s.Redirect("/dir/bad.gif", "/dir/bad.gif"); },
            "redirect",
            {}},
        FileFaultCase{"redirect_to_file_scheme",
                      "bad.gif",
                      [](LocalServer& s, const QString&) {
                          s.Redirect("/dir/bad.gif", "file:///etc/hostname");
                      },
                      "file",
                      {}},
        FileFaultCase{"folder_at_target_name",
                      "sub/bad.gif",
                      [](LocalServer& s, const QString& folder) {
                          s.Serve("/dir/sub/bad.gif", "never stored");
                          QDir(folder).mkdir("bad.gif");
                          WriteFile(folder + "/bad.gif/inside.txt", "kept");
                      },
                      "folder of that name",
                      {"bad.gif"}},
        FileFaultCase{"name_too_long",
                      "n/xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                      "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                      "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                      "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                      "xxxxxxxxxxxxxxxxxxxxxxxxxxxx.gif",
                      [](LocalServer& s, const QString&) {
                          // A regex route answers any path under /dir/n/, so the long name needs
                          // no exact registration.
                          s.server().Get(R"(/dir/n/.*)",
                                         [](const httplib::Request&, httplib::Response& res) {
                                             res.set_content("long", "image/gif");
                                         });
                      },
                      "too long",
                      {}}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty folder standing at the target name is neither removed nor replaced; the file fails
// instead.
TEST_F(HarvestRun, FolderAtTargetNameIsLeftAsItWas) {
    server_.Serve("/dir/x.gif", "bytes");
    ServePage({"x.gif"});
    ASSERT_TRUE(QDir(folder_.path()).mkdir("x.gif"));

    EXPECT_EQ(job_.Run(), HarvestOutcome::SomeFailed);
    EXPECT_TRUE(QFileInfo(InFolder("x.gif")).isDir());
    EXPECT_TRUE(QDir(InFolder("x.gif")).isEmpty());
}

struct FolderCase {
    const char* name;
    // Makes the folder to use inside `base`; returns its path.
    QString (*make)(const QString& base);
};

void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.name;
}

class UnusableFolders : public HarvestRun, public ::testing::WithParamInterface<FolderCase> {};

// Both files fail with a create error, or with "Not a directory" text when a plain file stands in
// the path, and nothing is refreshed.
TEST_P(UnusableFolders, EveryFileFailsClearlyAndNothingIsWritten) {
    server_.Serve("/dir/a.gif", "a");
    server_.Serve("/dir/b.gif", "b");
    ServePage({"a.gif", "b.gif"});
    host_.folder = GetParam().make(folder_.path());
    // An empty path from make means the case cannot be shown on this system.
    if (host_.folder.isEmpty()) {
        GTEST_SKIP() << "running as root: a read-only folder is writable here";
    }

    EXPECT_EQ(job_.Run(), HarvestOutcome::SomeFailed);

    EXPECT_EQ(host_.statuses, QStringList{StatusSomeFailed(2)});
    ASSERT_EQ(host_.failures.size(), 2u);
    for (const FileFailure& failure : host_.failures) {
        EXPECT_TRUE(failure.cause.contains("cannot create a file") ||
                    failure.cause.contains("Not a directory"))
            << failure.cause.toStdString();
    }
    EXPECT_EQ(host_.refreshes, 0);
    // Gives the owner full rights back so the temporary folder can be removed after the read-only
    // case.
    QFile::setPermissions(host_.folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableFolders,
    ::testing::Values(FolderCase{"read_only",
                                 [](const QString& base) {
                                     const QString folder = base + "/ro";
                                     QDir(base).mkdir("ro");
                                     QFile::setPermissions(folder,
                                                           QFile::ReadOwner | QFile::ExeOwner);
                                     // Root writes anyway; then this case shows nothing.
                                     QFile probe(folder + "/probe");
                                     // If a probe file can be created anyway, as for root, the
                                     // case returns an empty path and is skipped.
                                     if (probe.open(QIODevice::WriteOnly)) {
                                         probe.remove();
                                         return QString();
                                     }
                                     return folder;
                                 }},
                      FolderCase{"is_a_file",
                                 [](const QString& base) {
                                     WriteFile(base + "/plain", "not a folder");
                                     return base + "/plain";
                                 }},
                      FolderCase{"missing",
                                 [](const QString& base) { return base + "/missing/deeper"; }}),
    [](const auto& info) { return std::string(info.param.name); });

// link.gif points at a real file outside the folder and dangling.gif at one that does not exist.
// After the run both are plain files with the new bytes. The outside file is unchanged, and
// nothing is created at the dangling target.
TEST_F(HarvestRun, SymbolicLinkAtTargetIsReplacedNeverFollowed) {
    QTemporaryDir outside;
    const QString secret = outside.filePath("secret.txt");
    WriteFile(secret, "outside, untouched");
    const QString absent = outside.filePath("absent.gif");
    fs::create_symlink(secret.toStdString(), InFolder("link.gif").toStdString());
    fs::create_symlink(absent.toStdString(), InFolder("dangling.gif").toStdString());
    server_.Serve("/dir/link.gif", "new picture");
    server_.Serve("/dir/dangling.gif", "other picture");
    ServePage({"link.gif", "dangling.gif"});

    EXPECT_EQ(job_.Run(), HarvestOutcome::Finished);

    EXPECT_EQ(ReadFile(secret), QByteArray("outside, untouched"));
    EXPECT_FALSE(QFileInfo::exists(absent));
    for (const char* name : {"link.gif", "dangling.gif"}) {
        EXPECT_FALSE(QFileInfo(InFolder(name)).isSymLink()) << name;
    }
    EXPECT_EQ(ReadFile(InFolder("link.gif")), QByteArray("new picture"));
    EXPECT_EQ(ReadFile(InFolder("dangling.gif")), QByteArray("other picture"));
    EXPECT_EQ(Entries(outside.path()), QStringList{"secret.txt"});
}

// Builds its own pool, token and client with default settings so no stall time-out can end
// slow.avi. The hook fulfils the promise at the first file progress while the second file is under
// way, and the main thread then cancels.
TEST_F(HarvestRun, CancelInTheMiddleOfAFileKeepsEarlierFilesOnly) {
    const QByteArray first = RandomBytes(5000, 10);
    server_.Serve("/dir/first.gif", first);
    server_.Stall("/dir/slow.avi", RandomBytes(64 * 1024, 11), 10 * 1024 * 1024);
    server_.Serve("/dir/last.gif", "never");
    ServePage({"first.gif", "slow.avi", "last.gif"});
    // A long stall time-out: only the cancellation may end the slow file.
    ConnectionPool pool;
    CancelToken cancel;
    TransferClient inet(pool, cancel);
    HarvestJob job(inet, host_, host_, OneByOne(TransferSettings{}));
    std::promise<void> slowStarted;
    // done makes the promise be set once; a second set_value would throw.
    host_.onProgress = [&, done = false](qint64) mutable {
        if (!done && host_.started.size() == 2) {
            done = true;
            slowStarted.set_value();
        }
    };

    // Run blocks until the slow file ends, so it runs on another thread while this one cancels.
    auto run = std::async(std::launch::async, [&job] { return job.Run(); });
    slowStarted.get_future().wait();
    cancel.Cancel();
    EXPECT_EQ(run.get(), HarvestOutcome::Cancelled);

    EXPECT_EQ(host_.statuses, QStringList{QString::fromUtf8("中止しました．")});
    EXPECT_TRUE(host_.failures.empty()) << "a cancelled file is no failure";
    EXPECT_EQ(ReadFile(InFolder("first.gif")), first);
    EXPECT_EQ(Entries(folder_.path()), QStringList{"first.gif"});
    EXPECT_EQ(server_.Hits("/dir/last.gif"), 0);
    // The token is clear again after a cancelled run, so the same token serves the next run.
    EXPECT_FALSE(cancel.IsCancelled()) << "ready for the next run";
    server_.Release();
}

TEST_F(HarvestRun, CancelBetweenTwoFilesIsNotLost) {
    server_.Serve("/dir/a.gif", "a");
    server_.Serve("/dir/b.gif", "b");
    ServePage({"a.gif", "b.gif"});
    host_.onRefresh = [this] { cancel_.Cancel(); };

    EXPECT_EQ(job_.Run(), HarvestOutcome::Cancelled);

    EXPECT_EQ(host_.statuses, QStringList{QString::fromUtf8("中止しました．")});
    EXPECT_EQ(server_.Hits("/dir/b.gif"), 0);
    EXPECT_EQ(Entries(folder_.path()), QStringList{"a.gif"});
}

// A token cancelled before Run stops it before any request, including the page. The token is then
// clear, so the second Run finishes normally.
TEST_F(HarvestRun, CancelBeforeTheRunEndsItBeforeThePageAndClearsForTheNext) {
    server_.Serve("/dir/a.gif", "a");
    ServePage({"a.gif"});

    cancel_.Cancel();
    EXPECT_EQ(job_.Run(), HarvestOutcome::Cancelled);
    EXPECT_TRUE(server_.Requests().empty());

    EXPECT_EQ(job_.Run(), HarvestOutcome::Finished);
    EXPECT_EQ(host_.statuses,
              (QStringList{QString::fromUtf8("中止しました．"), QString::fromUtf8("終了．")}));
}

TEST_F(HarvestRun, FolderChangedBetweenFilesTakesTheLaterFile) {
    QTemporaryDir second;
    server_.Serve("/dir/a.gif", "a");
    server_.Serve("/dir/b.gif", "b");
    ServePage({"a.gif", "b.gif"});
    host_.onRefresh = [&] { host_.folder = second.path(); };

    EXPECT_EQ(job_.Run(), HarvestOutcome::Finished);
    EXPECT_EQ(Entries(folder_.path()), QStringList{"a.gif"});
    EXPECT_EQ(Entries(second.path()), QStringList{"b.gif"});
}

// During the run, file progress goes to the observer. The handler set beforehand is back in place
// afterwards, so one direct OpenURL adds exactly one report.
TEST_F(HarvestRun, ClientProgressHandlerComesBackAfterTheRun) {
    server_.Serve("/dir/a.gif", "abc");
    ServePage({"a.gif"});
    int ownReports = 0;
    inet_.setProgressHandler([&ownReports](qint64, qint64) { ++ownReports; });

    EXPECT_EQ(job_.Run(), HarvestOutcome::Finished);
    const int duringRun = ownReports;  // the page only
    EXPECT_EQ(host_.lastReceived, 3);

    inet_.OpenURL(server_.Url("/dir/a.gif"), icByteArray, [](QByteArrayView) {});
    EXPECT_EQ(ownReports, duringRun + 1);
}

// ------------------------------------------------------- how a file is kept

// Both ways a file under way is kept: without a name (where the system
// allows it) and as a hidden named file (elsewhere, and on file systems
// without unnamed files). Either way the folder ends the same.
class PartialFiles : public HarvestRun, public ::testing::WithParamInterface<bool> {
protected:
    // The one-by-one settings, with the parameter choosing unnamed (true) or named hidden (false)
    // partial files, and the given policy for existing files.
    HarvestSettings Settings(ExistingFiles existing = ExistingFiles::Replace) const {
        HarvestSettings settings = OneByOne();
        settings.unnamedPartialFiles = GetParam();
        settings.existingFiles = existing;
        return settings;
    }
};

// One run covers a new file larger than the write buffer, an existing file replaced, and a
// symbolic link replaced by a plain file while its target stays untouched. A read-only file is
// also kept and counted as the only failure.
TEST_P(PartialFiles, StoreNewReplaceFilesAndLinksKeepReadOnlyFiles) {
    QTemporaryDir outside;
    const QString secret = outside.filePath("secret.txt");
    WriteFile(secret, "outside, untouched");
    fs::create_symlink(secret.toStdString(), InFolder("link.gif").toStdString());
    WriteFile(InFolder("old.gif"), RandomBytes(5000, 20));
    WriteFile(InFolder("ro.gif"), "kept");
    // Read-only for everyone: the job leaves it as it was and fails this file.
    fs::permissions(InFolder("ro.gif").toStdString(),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Larger than the write buffer, so written in more than one piece.
    const QByteArray large = RandomBytes(600 * 1024 + 3, 21);
    server_.Serve("/dir/new.gif", large);
    server_.Serve("/dir/old.gif", "new old");
    server_.Serve("/dir/link.gif", "no longer a link");
    server_.Serve("/dir/ro.gif", "never stored");
    ServePage({"new.gif", "old.gif", "link.gif", "ro.gif"});
    HarvestJob job(inet_, host_, host_, Settings());

    EXPECT_EQ(job.Run(), HarvestOutcome::SomeFailed);

    EXPECT_EQ(ReadFile(InFolder("new.gif")), large);
    EXPECT_EQ(ReadFile(InFolder("old.gif")), QByteArray("new old"));
    EXPECT_FALSE(QFileInfo(InFolder("link.gif")).isSymLink());
    EXPECT_EQ(ReadFile(InFolder("link.gif")), QByteArray("no longer a link"));
    EXPECT_EQ(ReadFile(secret), QByteArray("outside, untouched"));
    EXPECT_EQ(ReadFile(InFolder("ro.gif")), QByteArray("kept"));
    ASSERT_EQ(host_.failures.size(), 1u);
    EXPECT_EQ(host_.failures[0].reference, QStringLiteral("ro.gif"));
    EXPECT_EQ(Entries(folder_.path()), (QStringList{"link.gif", "new.gif", "old.gif", "ro.gif"}));
    EXPECT_EQ(Entries(outside.path()), QStringList{"secret.txt"});
}

// With KeepBoth, x.gif and x (2).gif already exist, so the new file takes x (3).gif, the first
// unused number.
TEST_P(PartialFiles, KeepBothTakesTheFirstFreeNumber) {
    WriteFile(InFolder("x.gif"), "first");
    WriteFile(InFolder("x (2).gif"), "second");
    server_.Serve("/dir/x.gif", "third");
    ServePage({"x.gif"});
    HarvestJob job(inet_, host_, host_, Settings(ExistingFiles::KeepBoth));

    EXPECT_EQ(job.Run(), HarvestOutcome::Finished);

    EXPECT_EQ(host_.stored, QStringList{InFolder("x (3).gif")});
    EXPECT_EQ(ReadFile(InFolder("x.gif")), QByteArray("first"));
    EXPECT_EQ(ReadFile(InFolder("x (2).gif")), QByteArray("second"));
    EXPECT_EQ(ReadFile(InFolder("x (3).gif")), QByteArray("third"));
    EXPECT_EQ(Entries(folder_.path()), (QStringList{"x (2).gif", "x (3).gif", "x.gif"}));
}

TEST_P(PartialFiles, FileUnderWayIsNeverSeenUnderItsNameAndGoesOnCancel) {
    server_.Serve("/dir/first.gif", "first");
    // More than the write buffer arrives, so that the file under way is made.
    server_.Stall("/dir/slow.avi", RandomBytes(384 * 1024, 22), 10 * 1024 * 1024);
    ServePage({"first.gif", "slow.avi"});
    ConnectionPool pool;
    CancelToken cancel;
    TransferClient inet(pool, cancel);
    HarvestSettings settings = Settings();
    settings.transfer = TransferSettings{};
    HarvestJob job(inet, host_, host_, settings);
    std::promise<void> slowStarted;
    // Waits for received bytes of the second file, not just its start, so the partial file has
    // been made.
    host_.onProgress = [&, done = false](qint64 received) mutable {
        if (!done && host_.started.size() == 2 && received > 0) {
            done = true;
            slowStarted.set_value();
        }
    };

    auto run = std::async(std::launch::async, [&job] { return job.Run(); });
    slowStarted.get_future().wait();
    QStringList underWay = Entries(folder_.path());
    // A named file under way appears once its first bytes are written out.
    for (int wait = 0; !GetParam() && underWay.size() < 2 && wait < 500; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        underWay = Entries(folder_.path());
    }
    cancel.Cancel();
    EXPECT_EQ(run.get(), HarvestOutcome::Cancelled);
    server_.Release();

    if (GetParam()) {
        EXPECT_EQ(underWay, QStringList{"first.gif"});
    } else {
        ASSERT_EQ(underWay.size(), 2);
        // Entries comes back sorted, so the dot-led hidden name comes before first.gif.
        EXPECT_TRUE(underWay[0].startsWith(".zamuro-") && underWay[0].endsWith(".part"))
            << underWay[0].toStdString();
        EXPECT_EQ(underWay[1], QStringLiteral("first.gif"));
    }
    EXPECT_EQ(Entries(folder_.path()), QStringList{"first.gif"});
}

// Runs every PartialFiles test twice, once with unnamed partial files and once with named hidden
// ones.
INSTANTIATE_TEST_SUITE_P(Kept, PartialFiles, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "unnamed" : "named";
                         });

}  // namespace
}  // namespace zamuro
