#pragma once

#include <QDialog>
#include <QDoubleSpinBox>
#include <QSet>

#include <functional>
#include <utility>
#include <vector>

#include "harvest_settings.h"
#include "option_table.h"
#include "settings_schema.h"

class QAbstractSpinBox;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace zamuro::ui {

// Seconds with up to three decimals (whole milliseconds), written without
// trailing zeros: "0", "0.5", "1.25".
class SecondsBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit SecondsBox(QWidget* parent = nullptr);
    QString textFromValue(double value) const override;
};

// The settings window: edits a copy of the harvest settings, in tabs. OK
// checks every value and keeps the window open with a message while one is
// wrong (its tab brought forward); Cancel (or Escape, or the close box)
// leaves the caller's settings as they were.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(const HarvestSettings& settings, QWidget* parent = nullptr);

    // The values shown, valid once the dialog has been accepted.
    HarvestSettings settings() const { return settings_; }
    // The login window's cookie jar, which 「ログイン情報を消去」 empties.
    void setCookieJar(const QString& file) { cookieJar_ = file; }

    // A control of a row made from the option table, by its object name.
    template <typename Widget>
    Widget* control(const QString& objectName) const {
        return findChild<Widget*>(objectName);
    }

    QTabWidget* tabs;

    // The rows written by hand: those whose controls work together.
    QComboBox* typesBox;
    QLineEdit* customTypesEdit;
    QComboBox* existingBox;
    QComboBox* streamQualityBox;  // of a stream's variants, heights offered
    QPlainTextEdit* headersEdit;
    QLineEdit* cookiesFileEdit;
    QPushButton* cookiesBrowseButton;
    // The user's browser's cookies (the table's cookies-from-browser), and
    // the login window's jar.
    QCheckBox* browserCookiesBox;
    QComboBox* browserBox;
    QPushButton* clearLoginButton;
    QLineEdit* limitRateEdit;
    QCheckBox* wholePageDefaultBox;

    // 表示: the windows' language, a window setting kept apart from the
    // harvest's (the caller reads and writes it).
    QComboBox* languageBox;
    void setLanguage(WindowLanguage language);
    WindowLanguage language() const;

    QDialogButtonBox* buttons;

public slots:
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A tab with the table's rows of `tab`, then `extra` adds its own.
    QWidget* MakeTab(SettingsTab tab, const QString& objectName,
                     const std::function<void(QWidget*, QFormLayout*)>& extra);
    QWidget* MakeRow(const Option& option, QWidget* page);
    void AddFetchRows(QWidget* page, QFormLayout* form);
    void AddConnectionRows(QWidget* page, QFormLayout* form);
    void AddReadingRows(QWidget* page, QFormLayout* form);
    void AddStoringRows(QWidget* page, QFormLayout* form);
    QWidget* MakeDisplayTab();
    void WatchNumberBox(QAbstractSpinBox* box);
    // The first problem with a row of the table, or nothing; the value
    // goes to `value` when it is fine.
    QString CheckRow(const Option& option, QWidget* control, HarvestSettings& value);
    QString CheckHandWritten(HarvestSettings& value);
    void BrowseCookiesFile();
    // 「ブラウザーのクッキーを使う」, its browser, and 「ログイン情報を消去」.
    void AddSignInRows(QWidget* page, QFormLayout* form);
    void ClearLogin();
    // Brings the tab holding `widget` forward and gives it the focus.
    void Point(QWidget* widget);
    // The first problem with the values shown, in words for the user, or
    // nothing; on success `settings_` holds the values.
    QString Check();

    HarvestSettings settings_;
    // The rows made from the table, in order.
    std::vector<std::pair<const Option*, QWidget*>> rows_;
    QString cookieJar_;
    // A profile folder the settings file names for the browser shown, kept.
    QString browserProfile_;
    // Number boxes left empty or unreadable. A spin box puts its last value
    // back as soon as it loses focus or takes Enter, which would let OK
    // pass what the user emptied unsaid; it is noted here before that.
    QSet<QAbstractSpinBox*> unreadable_;
};

}  // namespace zamuro::ui
