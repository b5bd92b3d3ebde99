#pragma once

#include <QDialog>
#include <QSet>

#include "harvest_settings.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QSpinBox;

namespace zamuro::ui {

// The settings window: edits a copy of the harvest settings. OK checks every
// value and keeps the window open with a message while one is wrong; Cancel
// (or Escape, or the close box) leaves the caller's settings as they were.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(const HarvestSettings& settings, QWidget* parent = nullptr);

    // The values shown, valid once the dialog has been accepted.
    HarvestSettings settings() const { return settings_; }

    QSpinBox* parallelBox;
    QSpinBox* retriesBox;
    QComboBox* typesBox;
    QLineEdit* customTypesEdit;
    QCheckBox* wholePageDefaultBox;
    QComboBox* existingBox;
    QCheckBox* refererBox;
    QSpinBox* connectTimeoutBox;
    QSpinBox* stallTimeoutBox;
    QSpinBox* pageSizeBox;
    QDialogButtonBox* buttons;

public slots:
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The first problem with the values shown, in words for the user, or
    // nothing; on success `settings_` holds the values.
    QString Check();

    HarvestSettings settings_;
    // Number boxes left empty or unreadable. A spin box puts its last value
    // back as soon as it loses focus or takes Enter, which would let OK
    // pass what the user emptied unsaid; it is noted here before that.
    QSet<QSpinBox*> unreadable_;
};

}  // namespace zamuro::ui
