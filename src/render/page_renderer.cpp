#include "page_renderer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <algorithm>

#include "guarded_page.h"
#include "render_scripts.h"

namespace zamuro::render {

using namespace std::chrono_literals;

namespace {

// The view every page is laid out in, as a common laptop shows it.
constexpr int kViewWidth = 1280;
constexpr int kViewHeight = 900;
constexpr int kMaxSteps = 200;
// Before the first view: the page's first requests have started.
constexpr auto kStartQuiet = 150ms;
constexpr auto kStartLongest = 1500ms;
// Between views: long enough for a lazy loader to see its elements come into
// view and start their requests, which go on while the view moves further.
constexpr auto kStepDelay = 100ms;
// At the end of the page: an endless list has loaded more by then...
constexpr auto kGrowQuiet = 250ms;
constexpr auto kGrowLongest = 3000ms;
// ...and before the report, the network has been quiet this long.
constexpr auto kFinalQuiet = 500ms;
constexpr auto kPollInterval = 50ms;
// After a load stopped, how long another may take to start.
constexpr auto kStoppedWait = 300ms;
// How long a download asked for before the page loaded waits for the load
// to end: a script that starts one from onload comes just before it.
constexpr auto kDownloadWait = 2s;

QString DownloadCause() {
    return QStringLiteral("the address names a file to download, not a page");
}
// The DOM is cut beyond this: the whole-page reading takes no larger page.
constexpr qsizetype kMaxDomBytes = 32 * 1024 * 1024;

constexpr quint32 kWorld = QWebEngineScript::ApplicationWorld;

// A page cannot make the report hold more playlists, or more of their
// names, than this.
constexpr qsizetype kMaxPlaylists = 1000;
constexpr qsizetype kMaxPlaylistNames = 400000;

}  // namespace

class PageRenderer::Interceptor final : public QWebEngineUrlRequestInterceptor {
public:
    Interceptor(std::atomic<int>* started, PageRenderer* owner)
        : started_(started), owner_(owner) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        started_->fetch_add(1, std::memory_order_relaxed);
        for (const auto& [name, value] : headers_) {
            info.setHttpHeader(name, value);
        }
        // A playlist by its name, whoever asks for it: a player's script,
        // a <video>, a worker. The page itself is no stream of its own.
        const QString path = info.requestUrl().path();
        const bool hls = path.endsWith(u".m3u8", Qt::CaseInsensitive);
        if ((hls || path.endsWith(u".mpd", Qt::CaseInsensitive)) &&
            info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame) {
            const QString address = info.requestUrl().toString(QUrl::FullyEncoded);
            QMetaObject::invokeMethod(
                owner_,
                [owner = owner_, address, hls] {
                    owner->AddPlaylist(
                        address, hls ? QStringLiteral("hls") : QStringLiteral("dash"), {}, false);
                },
                Qt::QueuedConnection);
        }
    }
    // Set before the page loads; only read after (on the engine's thread).
    QList<QPair<QByteArray, QByteArray>> headers_;

private:
    std::atomic<int>* started_;
    PageRenderer* owner_;
};

PageRenderer::PageRenderer(std::chrono::milliseconds budget, std::FILE* out, QObject* parent)
    : QObject(parent), budget_(budget), out_(out) {
    // No storage name: an off-the-record profile, nothing written to disk.
    profile_ = new QWebEngineProfile(this);
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    interceptor_ = new Interceptor(&requestsStarted_, this);
    profile_->setUrlRequestInterceptor(interceptor_);

    QWebEngineScript watch;
    watch.setName(QStringLiteral("watch-resources"));
    watch.setInjectionPoint(QWebEngineScript::DocumentCreation);
    watch.setWorldId(kWorld);
    watch.setRunsOnSubFrames(false);
    watch.setSourceCode(QString::fromUtf8(kWatchResources));
    profile_->scripts()->insert(watch);
    // In the page's world, to see its own fetch() and XMLHttpRequest answers.
    QWebEngineScript playlists;
    playlists.setName(QStringLiteral("watch-playlists"));
    playlists.setInjectionPoint(QWebEngineScript::DocumentCreation);
    playlists.setWorldId(QWebEngineScript::MainWorld);
    playlists.setRunsOnSubFrames(true);
    playlists.setSourceCode(QString::fromUtf8(kWatchPlaylists));
    profile_->scripts()->insert(playlists);

    view_ = new QWebEngineView();
    page_ = new GuardedPage(profile_, view_);
    view_->setPage(page_);
    page_->onPlaylistSaid = [this](const QString& json) { OnPlaylistSaid(json); };
    page_->setAudioMuted(true);
    QWebEngineSettings* settings = page_->settings();
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    settings->setAttribute(QWebEngineSettings::WebGLEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    // The site's icon by convention (/favicon.ico) is the browser's, not the
    // page's: a page that names an icon names it in its markup.
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    // A page whose scripts crash the engine's process or exhaust its heap
    // has nothing more to report.
    connect(page_, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status) {
                if (status != QWebEnginePage::NormalTerminationStatus) {
                    Fail(QStringLiteral("the page's scripts stopped the renderer (%1)")
                             .arg(status == QWebEnginePage::KilledTerminationStatus
                                      ? QStringLiteral("killed, perhaps out of memory")
                                      : QStringLiteral("crashed")),
                         2);
                }
            });
    connect(page_, &QWebEnginePage::loadingChanged, this, &PageRenderer::OnLoadingChanged);
    // An address that answers with a file rather than a page would wait for
    // a download that is never accepted: it is no page to read.
    // Nothing is ever stored: every download is refused.
    connect(profile_, &QWebEngineProfile::downloadRequested, this,
            [this](QWebEngineDownloadRequest* download) {
                download->cancel();
                if (loaded_) {
                    return;
                }
                downloadBeforeLoad_ = download->url();
                // A load that neither ends nor goes on was the download.
                QTimer::singleShot(kDownloadWait, this, [this] {
                    if (!loaded_ && !finished_) {
                        Fail(DownloadCause(), 2);
                    }
                });
            });
    view_->resize(kViewWidth, kViewHeight);

    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        timedOut_ = true;
        Collect();
    });
    hardStop_.setSingleShot(true);
    connect(&hardStop_, &QTimer::timeout, this,
            [this] { Fail(QStringLiteral("the page did not answer within the render time"), 3); });
    quietPoll_.setInterval(kPollInterval);
    connect(&quietPoll_, &QTimer::timeout, this, &PageRenderer::PollQuiet);
}

PageRenderer::~PageRenderer() {
    // The page goes before its profile.
    delete view_;
    profile_->setUrlRequestInterceptor(nullptr);
    delete interceptor_;
}

void PageRenderer::Start(const QUrl& address) {
    clock_.start();
    // The report is collected before the render time is over, so that even a
    // slow page's report comes within it; a page that does not answer then
    // is given up at the end of it.
    const auto reserve = std::min<std::chrono::milliseconds>(2000ms, budget_ / 5);
    deadline_.start(budget_ - reserve);
    hardStop_.start(budget_);
    view_->show();
    page_->load(address);
}

void PageRenderer::SetRequest(const RequestSettings& request) {
    if (!request.userAgent.isEmpty()) {
        profile_->setHttpUserAgent(request.userAgent);
    }
    interceptor_->headers_ = request.headers;
    QWebEngineCookieStore* store = profile_->cookieStore();
    for (QNetworkCookie cookie : request.cookies) {
        const QUrl origin = CookieOrigin(cookie);
        // A host's own cookie is given without a domain, for that host only.
        if (!cookie.domain().startsWith(u'.')) {
            cookie.setDomain(QString());
        }
        store->setCookie(cookie, origin);
    }
}

void PageRenderer::OnLoadingChanged(const QWebEngineLoadingInfo& info) {
    loading_ = info.status() == QWebEngineLoadingInfo::LoadStartedStatus;
    if (loaded_ || loading_) {
        return;
    }
    // The load that ends with the download's address, or that does not
    // succeed after one, was the address naming a file.
    if (!downloadBeforeLoad_.isEmpty() &&
        (info.status() != QWebEngineLoadingInfo::LoadSucceededStatus ||
         info.url() == downloadBeforeLoad_)) {
        Fail(DownloadCause(), 2);
        return;
    }
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus &&
        info.errorDomain() != QWebEngineLoadingInfo::HttpStatusCodeDomain) {
        Fail(info.errorString().isEmpty() ? QStringLiteral("the page could not be loaded")
                                          : info.errorString(),
             2);
        return;
    }
    if (info.status() == QWebEngineLoadingInfo::LoadStoppedStatus) {
        // Stopped by a navigation of its own: the one that follows counts,
        // or, when none follows (it was refused), the document as it is.
        QTimer::singleShot(kStoppedWait, this, [this] {
            if (loaded_ || loading_ || finished_) {
                return;
            }
            if (!downloadBeforeLoad_.isEmpty()) {
                Fail(DownloadCause(), 2);  // the navigation was the download
                return;
            }
            Loaded();
        });
        return;
    }
    Loaded();
}

void PageRenderer::Loaded() {
    // Loaded, also when the server answered with an error page: that page
    // is what a browser shows. From now on it stays on its site.
    loaded_ = true;
    page_->setLoaded(page_->url());
    WhenQuiet(kStartQuiet, kStartLongest, [this] { Step(); });
}

void PageRenderer::Step() {
    if (collecting_) {
        return;
    }
    if (steps_ >= kMaxSteps) {
        WhenQuiet(kFinalQuiet, budget_, [this] { Collect(); });
        return;
    }
    ++steps_;
    page_->runJavaScript(QString::fromUtf8(kScrollOneView), kWorld, [this](const QVariant& result) {
        if (collecting_) {
            return;
        }
        const QVariantList values = result.toList();
        const double y = values.value(0).toDouble();
        const double viewHeight = values.value(1).toDouble();
        const int height = values.value(2).toInt();
        if (y + viewHeight + 2 < height) {
            QTimer::singleShot(kStepDelay, this, [this] { Step(); });
            return;
        }
        // At the end: once the network is quiet, the page either grew (an
        // endless list loaded more) or is whole, which a longer quiet
        // confirms.
        if (height > bottomHeight_) {
            bottomHeight_ = height;
            confirmed_ = false;
            WhenQuiet(kGrowQuiet, kGrowLongest, [this] { Step(); });
        } else if (!confirmed_) {
            confirmed_ = true;
            WhenQuiet(kFinalQuiet, budget_, [this] { Step(); });
        } else {
            Collect();
        }
    });
}

void PageRenderer::WhenQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds longest,
                             std::function<void()> then) {
    quiet_ = quiet;
    longest_ = longest;
    whenQuiet_ = std::move(then);
    waitStartedMs_ = clock_.elapsed();
    lastActivityMs_ = waitStartedMs_;
    lastRequests_ = requestsStarted_.load(std::memory_order_relaxed);
    lastResources_ = -1;
    quietPoll_.start();
}

void PageRenderer::PollQuiet() {
    if (pollPending_ || !whenQuiet_) {
        return;
    }
    pollPending_ = true;
    page_->runJavaScript(QString::fromUtf8(kResourceCount), kWorld, [this](const QVariant& v) {
        pollPending_ = false;
        if (!whenQuiet_) {
            return;
        }
        const qint64 now = clock_.elapsed();
        const int requests = requestsStarted_.load(std::memory_order_relaxed);
        const double resources = v.toDouble();
        if (requests != lastRequests_ || resources != lastResources_) {
            lastRequests_ = requests;
            lastResources_ = resources;
            lastActivityMs_ = now;
        }
        if (now - lastActivityMs_ >= quiet_.count() || now - waitStartedMs_ >= longest_.count()) {
            quietPoll_.stop();
            auto then = std::move(whenQuiet_);
            whenQuiet_ = nullptr;
            then();
        }
    });
}

void PageRenderer::Collect() {
    if (collecting_ || finished_) {
        return;
    }
    collecting_ = true;
    quietPoll_.stop();
    whenQuiet_ = nullptr;
    deadline_.stop();
    if (!loaded_) {
        Fail(QStringLiteral("the page did not load within the render time"), 3);
        return;
    }
    page_->runJavaScript(QString::fromUtf8(kCollect), kWorld,
                         [this](const QVariant& result) { WriteReport(result.toString()); });
}

void PageRenderer::WriteLine(const QByteArray& line) {
    std::fwrite(line.constData(), 1, size_t(line.size()), out_);
    std::fputc('\n', out_);
}

void PageRenderer::WriteReport(const QString& json) {
    if (finished_) {
        return;
    }
    const QJsonObject report = QJsonDocument::fromJson(json.toUtf8()).object();
    if (report.isEmpty()) {
        Fail(QStringLiteral("the page could not be read"), 2);
        return;
    }
    finished_ = true;
    hardStop_.stop();
    const auto line = [this](QJsonObject object) {
        WriteLine(QJsonDocument(object).toJson(QJsonDocument::Compact));
    };
    line({{"kind", "address"}, {"url", report.value(QStringLiteral("address"))}});
    QString dom = report.value(QStringLiteral("dom")).toString();
    if (dom.size() > kMaxDomBytes) {
        dom.truncate(kMaxDomBytes);
    }
    line({{"kind", "dom"}, {"html", dom}});
    for (const QJsonValue& r : report.value(QStringLiteral("resources")).toArray()) {
        const QJsonArray entry = r.toArray();
        line({{"kind", "resource"}, {"url", entry.at(0)}, {"initiator", entry.at(1)}});
    }
    for (const QJsonValue& b : report.value(QStringLiteral("backgrounds")).toArray()) {
        line({{"kind", "background"}, {"url", b}});
    }
    for (const QJsonValue& p : report.value(QStringLiteral("pictures")).toArray()) {
        const QJsonArray entry = p.toArray();
        line({{"kind", "picture"},
              {"url", entry.at(0)},
              {"width", entry.at(1)},
              {"height", entry.at(2)}});
    }
    for (const QString& address : playlistOrder_) {
        const Playlist& playlist = playlists_.value(address);
        line({{"kind", "playlist"},
              {"url", address},
              {"format", playlist.format},
              {"names", QJsonArray::fromStringList(playlist.names)}});
    }
    line({{"kind", "done"}, {"steps", steps_}, {"timedOut", timedOut_}});
    std::fflush(out_);
    emit Finished(0);
}

void PageRenderer::AddPlaylist(const QString& address, const QString& format,
                               const QStringList& names, bool answered) {
    if (finished_ || !address.startsWith(u"http", Qt::CaseInsensitive)) {
        return;
    }
    auto it = playlists_.find(address);
    if (it == playlists_.end()) {
        if (playlists_.size() >= kMaxPlaylists) {
            return;
        }
        playlistOrder_.append(address);
        it = playlists_.insert(address, Playlist{format, {}});
    } else if (answered) {
        it->format = format;  // the answer's type over the name's
    }
    for (const QString& name : names) {
        if (playlistNames_ >= kMaxPlaylistNames) {
            break;
        }
        it->names.append(name);
        ++playlistNames_;
    }
}

void PageRenderer::OnPlaylistSaid(const QString& json) {
    const QJsonObject said = QJsonDocument::fromJson(json.toUtf8()).object();
    const QString format = said.value(QStringLiteral("format")).toString();
    if (format != u"hls" && format != u"dash") {
        return;
    }
    QStringList names;
    for (const QJsonValue& name : said.value(QStringLiteral("names")).toArray()) {
        names.append(name.toString());
    }
    AddPlaylist(said.value(QStringLiteral("url")).toString(), format, names, true);
}

void PageRenderer::Fail(const QString& message, int exitCode) {
    if (finished_) {
        return;
    }
    finished_ = true;
    deadline_.stop();
    hardStop_.stop();
    quietPoll_.stop();
    WriteLine(QJsonDocument(QJsonObject{{"kind", "error"}, {"message", message}})
                  .toJson(QJsonDocument::Compact));
    std::fflush(out_);
    emit Finished(exitCode);
}

}  // namespace zamuro::render
