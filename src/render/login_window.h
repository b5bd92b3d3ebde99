#pragma once

#include <QMap>
#include <QNetworkCookie>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <tuple>

class QWebEngineProfile;
class QWebEngineView;

namespace zamuro::render {

// A browser window in which the user signs in to a site. It starts from
// the cookies of the program's jar, keeps every cookie the sites set, and
// when it closes (or 「完了」 is pressed) writes them all back to the jar:
// a Netscape cookies file readable by its owner only, replaced in one step.
// Its profile keeps nothing on disk but that file.
class LoginWindow : public QWidget {
    Q_OBJECT
public:
    LoginWindow(const QUrl& address, QString jarFile, QWidget* parent = nullptr);
    ~LoginWindow() override;

    QWebEngineView* view() const { return view_; }
    // The cookies held now.
    QList<QNetworkCookie> cookies() const { return cookies_.values(); }

signals:
    // The jar was written (or could not be: `written` false).
    void Saved(bool written);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Writes the jar; false when it could not be written.
    bool Save();

    using Key = std::tuple<QString, QString, QByteArray>;  // domain, path, name
    static Key KeyOf(const QNetworkCookie& cookie);

    QString jarFile_;
    QWebEngineProfile* profile_;
    QWebEngineView* view_;
    QMap<Key, QNetworkCookie> cookies_;
    bool saved_ = false;
};

// The login window's language, as the window program passes it
// (--language en or ja; Japanese when empty), installed before the window is
// made; false for another code or an English translation that would not load.
bool InstallLoginLanguage(const QString& code);

}  // namespace zamuro::render
