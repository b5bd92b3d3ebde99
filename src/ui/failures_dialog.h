#pragma once

#include <QDialog>
#include <QList>

#include "harvest_job.h"

class QTreeWidget;

namespace zamuro::ui {

// The files a run could not store, listed together when it ends: the
// reference, the address fetched and the cause in Japanese.
class FailuresDialog : public QDialog {
    Q_OBJECT
public:
    FailuresDialog(const QList<FileFailure>& failures, QWidget* parent = nullptr);

    QTreeWidget* list() const { return list_; }

private:
    QTreeWidget* list_;
};

}  // namespace zamuro::ui
