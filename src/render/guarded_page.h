#pragma once

#include <QUrl>
#include <QWebEnginePage>
#include <functional>

namespace zamuro::render {

// A page that runs strangers' scripts and grants them nothing: no new
// windows, no dialogs, no console on our output, no permissions, and once
// it has loaded, no navigation away from its site; never a file: or data:
// document in the main frame.
class GuardedPage final : public QWebEnginePage {
public:
    GuardedPage(QWebEngineProfile* profile, QObject* parent);

    // The page has loaded: from now on it stays on its site.
    void setLoaded(const QUrl& address);

    // Told what the page's playlist watch says of each playlist it saw
    // (a JSON object), the only console words of the page heard.
    std::function<void(const QString&)> onPlaylistSaid;

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl& origin, const QString& message) override;
    bool javaScriptConfirm(const QUrl& origin, const QString& message) override;
    bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& defaultValue,
                          QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int line, const QString& source) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;

private:
    // The page's site: the address asked for, then where the server
    // redirected it while loading.
    QString host_;
    // A document was made (our script said so, or it loaded): from then on
    // a "redirect" is its script's doing (location = ...), not the server's.
    bool shown_ = false;
};

}  // namespace zamuro::render
