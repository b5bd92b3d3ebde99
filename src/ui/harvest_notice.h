#pragma once

#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class QSystemTrayIcon;

namespace zamuro::ui {

// What a finished harvest did with its files.
struct HarvestCounts {
    int stored = 0;
    int failed = 0;
    int skipped = 0;
};

// Shows one desktop notification.
class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void Show(const QString& title, const QString& text) = 0;
};

// The desktop's notification service, org.freedesktop.Notifications, on the
// given bus. The call is asynchronous: a slow service never holds up the window.
class DBusNotifier : public Notifier {
public:
    explicit DBusNotifier(QDBusConnection bus);

    void Show(const QString& title, const QString& text) override;
    // As Show; `failed` runs (later, on this thread) when the bus or the
    // service is missing or refuses the call.
    void Show(const QString& title, const QString& text, std::function<void()> failed);

private:
    QDBusConnection bus_;
};

// The tray icon's balloon message where the desktop has a tray; nothing
// elsewhere.
class TrayNotifier : public Notifier {
public:
    explicit TrayNotifier(const QIcon& icon);
    ~TrayNotifier() override;

    void Show(const QString& title, const QString& text) override;

private:
    QIcon icon_;
    std::unique_ptr<QSystemTrayIcon> tray_;  // made at the first message
};

// The notification service when the bus has one, else `fallback` (when
// given); tried at each notice, as a service may start or stop while the
// program runs.
class DesktopNotifier : public Notifier {
public:
    DesktopNotifier(QDBusConnection bus, std::unique_ptr<Notifier> fallback);
    ~DesktopNotifier() override;

    void Show(const QString& title, const QString& text) override;

private:
    DBusNotifier dbus_;
    std::shared_ptr<Notifier> fallback_;  // shared with answers still to come
};

// Decides whether a harvest's end is worth a notice, and words it.
class HarvestEndNotice {
public:
    static constexpr std::chrono::milliseconds kDefaultThreshold{10'000};

    // A harvest that ran longer than `threshold` while the user looked elsewhere.
    static bool Wanted(std::chrono::milliseconds ran, bool windowActive,
                       std::chrono::milliseconds threshold = kDefaultThreshold);
    // The closing text, then the numbers on a line of their own.
    static QString Text(const QString& closingText, const HarvestCounts& counts);
};

}  // namespace zamuro::ui
