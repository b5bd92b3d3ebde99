/*
 * Builds the dialog that lists a run's unsaved files, one row per FileFailure with three columns:
 * the reference, the fetch address and the text FailureText makes from the reason, HTTP status and
 * cause. A summary label above gives their count, and a single OK button accepts the dialog.
 */
#include "failures_dialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "failure_texts.h"

namespace zamuro::ui {

FailuresDialog::FailuresDialog(const QList<FileFailure>& failures, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("fileFailuresDialog"));
    // Without a parent the title stays empty.
    if (parent != nullptr) {
        setWindowTitle(parent->windowTitle());
    }

    const QString summaryText =
        QCoreApplication::translate("FailuresDialog", "%1件のファイルを保存できませんでした．")
            .arg(failures.size());
    auto* summary = new QLabel(summaryText, this);
    summary->setTextFormat(Qt::PlainText);

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("failureList"));
    list_->setAccessibleName(
        QCoreApplication::translate("FailuresDialog", "保存できなかったファイルの一覧"));
    // The count sentence doubles as the list's accessible description, so a screen reader hears it
    // with the list.
    list_->setAccessibleDescription(summaryText);
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({QCoreApplication::translate("FailuresDialog", "参照"),
                            QCoreApplication::translate("FailuresDialog", "取得アドレス"),
                            QCoreApplication::translate("FailuresDialog", "原因")});
    // Rows keep the order of `failures`; an empty list gives a header-only table and a count of 0.
    for (const FileFailure& failure : failures) {
        new QTreeWidgetItem(list_,
                            {failure.reference, failure.fetchAddress,
                             FailureText(failure.reason, failure.httpStatus, failure.cause)});
    }
    // Columns are sized to their contents once, after every row exists; Interactive leaves them
    // free for the user to drag afterwards.
    list_->header()->setSectionResizeMode(QHeaderView::Interactive);
    for (int column = 0; column < 3; ++column) {
        list_->resizeColumnToContents(column);
    }
    summary->setBuddy(list_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary);
    layout->addWidget(list_);
    layout->addWidget(buttons);
    resize(600, 280);
}

}  // namespace zamuro::ui
