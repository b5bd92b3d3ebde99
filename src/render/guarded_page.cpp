#include "guarded_page.h"

#include "render_scripts.h"

#include <QAuthenticator>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>

namespace zamuro::render {

GuardedPage::GuardedPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent) {
    // Nothing is granted: no camera, microphone, location or notifications.
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::quotaRequested, this,
            [](QWebEngineQuotaRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    // No credentials are ever given: an untouched authenticator cancels.
    connect(this, &QWebEnginePage::authenticationRequired, this,
            [](const QUrl&, QAuthenticator* authenticator) { *authenticator = QAuthenticator(); });
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            [](const QUrl&, QAuthenticator* authenticator, const QString&) {
                *authenticator = QAuthenticator();
            });
}

void GuardedPage::setLoaded(const QUrl& address) {
    if (!address.host().isEmpty()) {
        host_ = address.host().toLower();
    }
    shown_ = true;
}

QWebEnginePage* GuardedPage::createWindow(WebWindowType) {
    return nullptr;  // no pop-up, whatever the page does
}

void GuardedPage::javaScriptAlert(const QUrl&, const QString&) {}

bool GuardedPage::javaScriptConfirm(const QUrl&, const QString&) {
    return false;
}

bool GuardedPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) {
    return false;
}

// The default prints every message to standard error: a page could fill
// it. Only our own words are heard: that a document was made, and the
// playlists the page's scripts fetched.
void GuardedPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message,
                                           int, const QString&) {
    if (message == QLatin1String(kDocumentCreated)) {
        shown_ = true;
    } else if (onPlaylistSaid && message.startsWith(QLatin1String(kPlaylistSaid))) {
        onPlaylistSaid(message.sliced(qsizetype(sizeof kPlaylistSaid) - 1));
    }
}

bool GuardedPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    const QString scheme = url.scheme().toLower();
    if (scheme == u"file") {
        return false;
    }
    if (!isMainFrame) {
        return true;  // frames stay inside the page's document
    }
    if (scheme != u"http" && scheme != u"https") {
        return false;
    }
    // The address asked for, and the server's redirects while it loads,
    // decide the site; scripts and links may not take the page to another.
    const QString host = url.host().toLower();
    if (host_.isEmpty() || (!shown_ && type == NavigationTypeRedirect)) {
        host_ = host;
    } else if (host != host_ && !host.endsWith(u'.' + host_) && !host_.endsWith(u'.' + host)) {
        return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

QStringList GuardedPage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) {
    return {};
}

}  // namespace zamuro::render
