#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>

#include "request_settings.h"

class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace zamuro::render {

class GuardedPage;

// Loads one page in a view of 1280×900, scrolls a view at a time until the
// page stops growing, waits for the network to be quiet, and writes its
// report as JSON lines:
//   {"kind":"address","url":...}              the final address
//   {"kind":"dom","html":...}                 the document as it stands
//   {"kind":"resource","url":...,"initiator":...}  each resource loaded
//   {"kind":"background","url":...}           each CSS background picture
//   {"kind":"picture","url":...,"width":W,"height":H}  each <img>, natural size
//   {"kind":"playlist","url":...,"format":"hls"|"dash","names":[...]}  each
//       stream's playlist the page asked for, by its address or its answer's
//       type, with the addresses it names when its answer was read
//   {"kind":"done","steps":N,"timedOut":bool}
// or {"kind":"error","message":...} when the page could not be loaded.
class PageRenderer : public QObject {
    Q_OBJECT
public:
    PageRenderer(std::chrono::milliseconds budget, std::FILE* out, QObject* parent = nullptr);
    ~PageRenderer() override;

    // What every request of the page carries (before Start): a User-Agent,
    // headers, and cookies put into the page's cookie store.
    void SetRequest(const RequestSettings& request);

    void Start(const QUrl& address);

signals:
    // The report is written; the process may end with `exitCode`.
    void Finished(int exitCode);

private:
    void OnLoadingChanged(const QWebEngineLoadingInfo& info);
    void Loaded();
    void Step();
    // Calls `then` once no request has started and no resource has ended for
    // `quiet`, or after `longest` whatever the network does.
    void WhenQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds longest,
                   std::function<void()> then);
    void PollQuiet();
    void Collect();
    void WriteReport(const QString& json);
    void Fail(const QString& message, int exitCode);
    void WriteLine(const QByteArray& line);
    // A stream's playlist the page asked for: seen by its address as it was
    // requested, or read (`answered`: its format is the answer's) with what
    // it names.
    void AddPlaylist(const QString& address, const QString& format, const QStringList& names,
                     bool answered);
    void OnPlaylistSaid(const QString& json);

    const std::chrono::milliseconds budget_;
    std::FILE* const out_;
    QWebEngineProfile* profile_;
    QWebEngineView* view_;
    GuardedPage* page_;
    QElapsedTimer clock_;
    QTimer deadline_;  // stop scrolling and report
    QTimer hardStop_;  // the page does not answer: report what is known
    bool loaded_ = false;
    bool loading_ = false;  // a load has started and not ended
    // A download was asked for before the page loaded: the address itself,
    // or the page's own script as it loads; the load's end tells which.
    QUrl downloadBeforeLoad_;
    bool collecting_ = false;
    bool finished_ = false;
    bool timedOut_ = false;
    int steps_ = 0;
    int bottomHeight_ = -1;   // the page's height when the view last reached its end
    bool confirmed_ = false;  // the end was reached twice at that height

    // Network activity: requests seen by the interceptor (it may run on
    // another thread) and resource entries seen by the page.
    std::atomic<int> requestsStarted_{0};
    int lastRequests_ = 0;
    double lastResources_ = -1;
    qint64 lastActivityMs_ = 0;
    qint64 waitStartedMs_ = 0;
    std::chrono::milliseconds quiet_{0};
    std::chrono::milliseconds longest_{0};
    std::function<void()> whenQuiet_;
    QTimer quietPoll_;
    bool pollPending_ = false;

    // The playlists in the order first asked for.
    struct Playlist {
        QString format;
        QStringList names;
    };
    QStringList playlistOrder_;
    QHash<QString, Playlist> playlists_;
    qsizetype playlistNames_ = 0;

    class Interceptor;
    Interceptor* interceptor_;
};

}  // namespace zamuro::render
