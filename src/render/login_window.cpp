#include "login_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSaveFile>
#include <QTranslator>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "request_settings.h"

namespace zamuro::render {

LoginWindow::LoginWindow(const QUrl& address, QString jarFile, QWidget* parent)
    : QWidget(parent), jarFile_(std::move(jarFile)) {
    setWindowTitle(QCoreApplication::translate("LoginWindow", "ログイン — %1").arg(address.host()));
    // Off the record: the jar is the only place the cookies are kept.
    profile_ = new QWebEngineProfile(this);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    QWebEngineCookieStore* store = profile_->cookieStore();
    connect(store, &QWebEngineCookieStore::cookieAdded, this,
            [this](const QNetworkCookie& cookie) { cookies_.insert(KeyOf(cookie), cookie); });
    connect(store, &QWebEngineCookieStore::cookieRemoved, this,
            [this](const QNetworkCookie& cookie) { cookies_.remove(KeyOf(cookie)); });
    // The user stays signed in where an earlier login left them.
    QFile jar(jarFile_);
    if (jar.open(QIODevice::ReadOnly)) {
        for (QNetworkCookie cookie : ParseCookieLines(jar.readAll())) {
            const QUrl origin = CookieOrigin(cookie);
            if (!cookie.domain().startsWith(u'.')) {
                cookie.setDomain(QString());
            }
            store->setCookie(cookie, origin);
        }
    }

    view_ = new QWebEngineView(this);
    view_->setPage(new QWebEnginePage(profile_, view_));
    auto* done = new QPushButton(QCoreApplication::translate("LoginWindow", "完了"), this);
    done->setObjectName(QStringLiteral("doneButton"));
    done->setToolTip(
        QCoreApplication::translate("LoginWindow", "ログインで得たクッキーを保存して閉じます"));
    connect(done, &QPushButton::clicked, this, &QWidget::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_, 1);
    layout->addWidget(done, 0, Qt::AlignRight);
    resize(1000, 760);
    view_->load(address);
}

bool InstallLoginLanguage(const QString& code) {
    // The window program's translation, built into this program too.
    static QTranslator translator;
    QCoreApplication::removeTranslator(&translator);
    if (code.isEmpty() || code == u"ja") {
        return true;
    }
    if (code != u"en" || !translator.load(QStringLiteral(":/i18n/zamuro_en.qm"))) {
        return false;
    }
    QCoreApplication::installTranslator(&translator);
    return true;
}

LoginWindow::~LoginWindow() {
    // The page goes before its profile.
    delete view_;
}

LoginWindow::Key LoginWindow::KeyOf(const QNetworkCookie& cookie) {
    return {cookie.domain().toLower(), cookie.path(), cookie.name()};
}

void LoginWindow::closeEvent(QCloseEvent* event) {
    if (!saved_) {
        saved_ = true;
        emit Saved(Save());
    }
    event->accept();
}

bool LoginWindow::Save() {
    QList<QNetworkCookie> kept;
    for (QNetworkCookie cookie : cookies_) {
        // A cookie without a domain names no host to go to.
        if (cookie.domain().isEmpty()) {
            continue;
        }
        kept.append(cookie);
    }
    QDir().mkpath(QFileInfo(jarFile_).absolutePath());
    QSaveFile out(jarFile_);
    const QByteArray text = CookieFileText(kept);
    // Readable by its owner only before a byte is in it, and under its name
    // only once whole.
    return out.open(QIODevice::WriteOnly) &&
           out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
           out.write(text) == text.size() && out.commit();
}

}  // namespace zamuro::render
