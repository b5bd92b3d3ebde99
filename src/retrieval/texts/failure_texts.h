#pragma once

#include <QString>

#include "retrieval_error.h"

namespace zamuro {

// Why something failed, in Japanese, for the window: a few words for the
// reason (an HTTP status with its number), then the technical detail in
// full-width parentheses when it adds anything: 「サーバーに接続できません
// （Failed to connect to ...）」. The command line keeps the English detail.
QString FailureText(RetrievalError::Reason reason, long httpStatus, const QString& detail);
QString FailureText(const RetrievalError& error);

// The reason's words alone.
QString FailureReasonText(RetrievalError::Reason reason, long httpStatus = 0);

}  // namespace zamuro
