#pragma once

#include <QDialog>
#include <QDoubleSpinBox>
#include <QSet>

#include "harvest_settings.h"

class QAbstractSpinBox;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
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

    QTabWidget* tabs;

    // 取得
    QSpinBox* parallelBox;
    QSpinBox* streamsBox;
    QSpinBox* retriesBox;
    QComboBox* typesBox;
    QLineEdit* customTypesEdit;
    QComboBox* existingBox;
    QCheckBox* continueBox;
    QCheckBox* serverTimesBox;
    QCheckBox* contentDispositionBox;
    QCheckBox* largestOnlyBox;

    // 接続
    QSpinBox* connectTimeoutBox;
    QSpinBox* stallTimeoutBox;
    QSpinBox* pageSizeBox;
    QCheckBox* refererBox;
    QLineEdit* userAgentEdit;
    QPlainTextEdit* headersEdit;
    QLineEdit* cookiesFileEdit;
    QPushButton* cookiesBrowseButton;
    SecondsBox* waitBox;
    QCheckBox* randomWaitBox;
    QLineEdit* limitRateEdit;

    // 読み取り
    QCheckBox* wholePageDefaultBox;
    QCheckBox* followBox;
    QCheckBox* followOtherSitesBox;
    QLineEdit* followPatternEdit;
    QSpinBox* maxPagesBox;
    QSpinBox* nextPagesBox;
    QCheckBox* ignoreRobotsBox;

    // 保存
    QCheckBox* archiveBox;
    QLineEdit* folderTemplateEdit;

    // 表示: the windows' language, kept apart from the harvest settings
    QComboBox* languageBox;
    void setLanguage(WindowLanguage language);
    WindowLanguage language() const;

    QDialogButtonBox* buttons;

public slots:
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* MakeFetchTab(const HarvestSettings& settings);
    QWidget* MakeConnectionTab(const HarvestSettings& settings);
    QWidget* MakeReadingTab(const HarvestSettings& settings);
    QWidget* MakeStoringTab(const HarvestSettings& settings);
    QWidget* MakeDisplayTab();
    void WatchNumberBoxes();
    void BrowseCookiesFile();
    // Brings the tab holding `widget` forward and gives it the focus.
    void Point(QWidget* widget);
    // The first problem with the values shown, in words for the user, or
    // nothing; on success `settings_` holds the values.
    QString Check();

    HarvestSettings settings_;
    // Number boxes left empty or unreadable. A spin box puts its last value
    // back as soon as it loses focus or takes Enter, which would let OK
    // pass what the user emptied unsaid; it is noted here before that.
    QSet<QAbstractSpinBox*> unreadable_;
};

}  // namespace zamuro::ui
