/*
 * Sends the end-of-harvest desktop notice and decides when one is due. DesktopNotifier first tries
 * the freedesktop Notifications service over D-Bus through DBusNotifier. When the bus is not
 * connected or the call comes back with an error, the failure callback hands the same title and
 * text to the fallback notifier, for example TrayNotifier's balloon. HarvestEndNotice decides from
 * the run time and window focus whether a notice is wanted, and builds its text from the closing
 * text and the counts.
 */
#include "harvest_notice.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QIcon>
#include <QSystemTrayIcon>
#include <QVariantMap>

#include "desktop_names.h"

namespace zamuro::ui {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

}  // namespace

DBusNotifier::DBusNotifier(QDBusConnection bus) : bus_(std::move(bus)) {}

void DBusNotifier::Show(const QString& title, const QString& text) {
    Show(title, text, {});
}

void DBusNotifier::Show(const QString& title, const QString& text, std::function<void()> failed) {
    if (!bus_.isConnected()) {
        if (failed) {
            // This is queued even though the failure is already known, so `failed` runs later from
            // the event loop, just as it does for a refused call, and never inside Show.
            QMetaObject::invokeMethod(qApp, std::move(failed), Qt::QueuedConnection);
        }
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), kDesktopFileName);
    // The texts are the program's own closing texts and numbers, free of the
    // markup some servers read in a body.
    call << QStringLiteral("ZAMURO") << 0u << kIconName << title << text << QStringList() << hints
         << -1;
    // Never waited for: the answer, or the bus's "no such service", comes back
    // through the event loop.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call));
    // The watcher is its own context and deletes itself once the reply is in; `failed` runs only
    // on an error reply.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [failed = std::move(failed)](QDBusPendingCallWatcher* self) {
                         if (self->isError() && failed) {
                             failed();
                         }
                         self->deleteLater();
                     });
}

TrayNotifier::TrayNotifier(const QIcon& icon) : icon_(icon) {}

TrayNotifier::~TrayNotifier() = default;

void TrayNotifier::Show(const QString& title, const QString& text) {
    // Checked at every notice, so no icon is ever made on a desktop without a tray.
    if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages()) {
        return;
    }
    if (!tray_) {
        tray_ = std::make_unique<QSystemTrayIcon>(icon_);
    }
    // The balloon needs a visible icon; it stays for the next notice.
    tray_->show();
    tray_->showMessage(title, text, QSystemTrayIcon::Information);
}

DesktopNotifier::DesktopNotifier(QDBusConnection bus, std::unique_ptr<Notifier> fallback)
    : dbus_(std::move(bus)), fallback_(std::move(fallback)) {}

DesktopNotifier::~DesktopNotifier() = default;

void DesktopNotifier::Show(const QString& title, const QString& text) {
    // The callback holds only a weak pointer, so a reply arriving after this notifier is gone
    // finds it expired. A fallback that was never given also locks to null, and a failure then
    // shows nothing.
    dbus_.Show(title, text, [title, text, fallback = std::weak_ptr<Notifier>(fallback_)] {
        // Nothing when this notifier has gone in the meantime.
        if (const std::shared_ptr<Notifier> other = fallback.lock()) {
            other->Show(title, text);
        }
    });
}

bool HarvestEndNotice::Wanted(std::chrono::milliseconds ran, bool windowActive,
                              std::chrono::milliseconds threshold) {
    // The threshold is strict: with the default, 10 000 ms gives no notice and 10 001 ms does, and
    // only while the window is inactive.
    return !windowActive && ran > threshold;
}

QString HarvestEndNotice::Text(const QString& closingText, const HarvestCounts& counts) {
    return QCoreApplication::translate("Notification",
                                       "%1\n保存：%2件　失敗：%3件　既存のため省略：%4件")
        .arg(closingText)
        .arg(counts.stored)
        .arg(counts.failed)
        .arg(counts.skipped);
}

}  // namespace zamuro::ui
