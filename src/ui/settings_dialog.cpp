#include "settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <optional>

#include "file_types.h"
#include "settings_schema.h"

namespace zamuro::ui {

namespace {

QSpinBox* MakeSpinBox(const QString& name, const IntSetting& setting, int value, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(setting.minimum, setting.maximum);
    box->setValue(value);
    box->setAccelerated(true);
    return box;
}

}  // namespace

SettingsDialog::SettingsDialog(const HarvestSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowTitle(QStringLiteral("設定"));

    parallelBox = MakeSpinBox(QStringLiteral("parallelBox"), setting::kParallelTransfers,
                              settings.parallelTransfers, this);
    retriesBox =
        MakeSpinBox(QStringLiteral("retriesBox"), setting::kRetries, settings.retries, this);

    typesBox = new QComboBox(this);
    typesBox->setObjectName(QStringLiteral("typesBox"));
    typesBox->addItem(QStringLiteral("読み取り方に合わせる"), int(TypeChoice::ModeDefault));
    typesBox->addItem(QStringLiteral("従来の１３種類"), int(TypeChoice::Classic));
    typesBox->addItem(QStringLiteral("画像・動画・音声"), int(TypeChoice::Media));
    typesBox->addItem(QStringLiteral("自分で指定する"), int(TypeChoice::Custom));
    typesBox->setCurrentIndex(typesBox->findData(int(settings.types)));

    customTypesEdit = new QLineEdit(settings.customTypes.join(QStringLiteral(", ")), this);
    customTypesEdit->setObjectName(QStringLiteral("customTypesEdit"));
    customTypesEdit->setPlaceholderText(QStringLiteral("例：jpg, png, webp"));
    customTypesEdit->setToolTip(QStringLiteral("拡張子をカンマか空白で区切って入力します"));
    customTypesEdit->setEnabled(settings.types == TypeChoice::Custom);
    connect(typesBox, &QComboBox::currentIndexChanged, this, [this] {
        customTypesEdit->setEnabled(typesBox->currentData().toInt() == int(TypeChoice::Custom));
    });

    wholePageDefaultBox =
        new QCheckBox(QStringLiteral("「ページ全体から取得」を最初から選ぶ"), this);
    wholePageDefaultBox->setObjectName(QStringLiteral("wholePageDefaultBox"));
    wholePageDefaultBox->setChecked(settings.mode == ReadingMode::WholePage);

    existingBox = new QComboBox(this);
    existingBox->setObjectName(QStringLiteral("existingBox"));
    existingBox->addItem(QStringLiteral("置き換える"), int(ExistingFiles::Replace));
    existingBox->addItem(QStringLiteral("取得しない"), int(ExistingFiles::Skip));
    existingBox->addItem(QStringLiteral("両方残す（新しい方に番号を付ける）"),
                         int(ExistingFiles::KeepBoth));
    existingBox->setCurrentIndex(existingBox->findData(int(settings.existingFiles)));

    refererBox = new QCheckBox(QStringLiteral("ページのアドレスをRefererとして送る"), this);
    refererBox->setObjectName(QStringLiteral("refererBox"));
    refererBox->setChecked(settings.sendReferer);

    connectTimeoutBox = MakeSpinBox(
        QStringLiteral("connectTimeoutBox"), setting::kConnectTimeoutSeconds,
        ToSeconds(settings.transfer.connectTimeout, setting::kConnectTimeoutSeconds), this);
    stallTimeoutBox =
        MakeSpinBox(QStringLiteral("stallTimeoutBox"), setting::kStallTimeoutSeconds,
                    ToSeconds(settings.transfer.stallTimeout, setting::kStallTimeoutSeconds), this);
    pageSizeBox = MakeSpinBox(QStringLiteral("pageSizeBox"), setting::kMaxPageMiB,
                              ToMiB(settings.transfer.maxPageBytes, setting::kMaxPageMiB), this);
    for (QSpinBox* box :
         {parallelBox, retriesBox, connectTimeoutBox, stallTimeoutBox, pageSizeBox}) {
        // Keys and focus reach the box or its line edit, as Qt routes them.
        box->installEventFilter(this);
        if (auto* edit = box->findChild<QLineEdit*>()) {
            edit->installEventFilter(this);
            // Typing again is a new answer; the box putting its value back
            // is not typing.
            connect(edit, &QLineEdit::textEdited, this, [this, box] {
                if (box->hasAcceptableInput()) {
                    unreadable_.remove(box);
                }
            });
        }
    }
    for (QSpinBox* box : {connectTimeoutBox, stallTimeoutBox}) {
        box->setSuffix(QStringLiteral(" 秒"));
    }
    pageSizeBox->setSuffix(QStringLiteral(" MiB"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("同時に取得するファイル数："), parallelBox);
    form->addRow(QStringLiteral("失敗したときの再試行の回数："), retriesBox);
    form->addRow(QStringLiteral("取得するファイルの種類："), typesBox);
    form->addRow(QStringLiteral("指定する拡張子："), customTypesEdit);
    form->addRow(QString(), wholePageDefaultBox);
    form->addRow(QStringLiteral("同じ名前のファイルがあるとき："), existingBox);
    form->addRow(QString(), refererBox);
    form->addRow(QStringLiteral("接続を待つ時間："), connectTimeoutBox);
    form->addRow(QStringLiteral("受信が止まってから待つ時間："), stallTimeoutBox);
    form->addRow(QStringLiteral("ページの大きさの上限："), pageSizeBox);

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

QString SettingsDialog::Check() {
    struct Bounded {
        QSpinBox* box;
        const char* label;
    };
    const Bounded bounded[] = {
        {parallelBox, "同時に取得するファイル数"}, {retriesBox, "再試行の回数"},
        {connectTimeoutBox, "接続を待つ時間"},     {stallTimeoutBox, "受信が止まってから待つ時間"},
        {pageSizeBox, "ページの大きさの上限"},
    };
    for (const Bounded& each : bounded) {
        if (unreadable_.contains(each.box) || !each.box->hasAcceptableInput()) {
            // Once told, the value the box put back stands as its proposal.
            unreadable_.remove(each.box);
            each.box->setFocus();
            each.box->selectAll();
            return QStringLiteral("「%1」は%2から%3までの数で入力してください．")
                .arg(QString::fromUtf8(each.label))
                .arg(each.box->minimum())
                .arg(each.box->maximum());
        }
    }

    HarvestSettings value = settings_;
    value.types = TypeChoice(typesBox->currentData().toInt());
    if (value.types == TypeChoice::Custom) {
        const std::optional<QStringList> types = ParseTypeList(customTypesEdit->text());
        if (!types) {
            customTypesEdit->setFocus();
            return QStringLiteral(
                       "指定する拡張子を正しく入力してください．\n\n"
                       "拡張子をカンマか空白で区切って入力します（例：jpg, png, webp）．"
                       "使える文字は英数字と「_」「-」で，１つ%1文字まで，%2個までです．")
                .arg(setting::kCustomTypes.maxLength)
                .arg(setting::kCustomTypes.maxCount);
        }
        value.customTypes = *types;
    }
    value.parallelTransfers = parallelBox->value();
    value.retries = retriesBox->value();
    value.mode = wholePageDefaultBox->isChecked() ? ReadingMode::WholePage : ReadingMode::Keyword;
    value.existingFiles = ExistingFiles(existingBox->currentData().toInt());
    value.sendReferer = refererBox->isChecked();
    value.transfer.connectTimeout = std::chrono::seconds(connectTimeoutBox->value());
    value.transfer.stallTimeout = std::chrono::seconds(stallTimeoutBox->value());
    value.transfer.maxPageBytes = qint64(pageSizeBox->value()) << 20;
    settings_ = value;
    return {};
}

bool SettingsDialog::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QSpinBox*>(watched);
    if (box == nullptr && qobject_cast<QLineEdit*>(watched) != nullptr) {
        box = qobject_cast<QSpinBox*>(watched->parent());
    }
    if (box != nullptr) {
        const bool leaving = event->type() == QEvent::FocusOut ||
                             (event->type() == QEvent::KeyPress &&
                              (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter));
        if (leaving && !box->hasAcceptableInput()) {
            unreadable_.insert(box);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SettingsDialog::accept() {
    const QString problem = Check();
    if (!problem.isEmpty()) {
        auto* box =
            new QMessageBox(QMessageBox::Warning, windowTitle(), problem, QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("settingsProblemBox"));
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return;
    }
    QDialog::accept();
}

}  // namespace zamuro::ui
