#include "failure_texts.h"

#include <QCoreApplication>

namespace zamuro {

namespace {

QString HttpStatusText(long status) {
    QString words;
    if (status == 404 || status == 410) {
        words = QCoreApplication::translate("Failure", "サーバーにファイルがありません");
    } else if (status == 401 || status == 403) {
        words = QCoreApplication::translate("Failure", "サーバーがアクセスを拒みました");
    } else if (status == 407) {
        words = QCoreApplication::translate("Failure", "プロキシの認証が必要です");
    } else if (status == 408) {
        words = QCoreApplication::translate("Failure", "サーバーが待ちきれず応答を打ち切りました");
    } else if (status == 429) {
        words = QCoreApplication::translate("Failure", "要求が多すぎるとサーバーに断られました");
    } else if (status >= 500 && status < 600) {
        words = QCoreApplication::translate("Failure", "サーバー側でエラーが起きました");
    } else if (status >= 300 && status < 400) {
        words = QCoreApplication::translate("Failure", "転送先をたどれませんでした");
    } else {
        words = QCoreApplication::translate("Failure", "サーバーが要求を受け付けませんでした");
    }
    return QCoreApplication::translate("Failure", "%1（HTTP %2）", "cause, then the HTTP status")
        .arg(words)
        .arg(status);
}

}  // namespace

QString FailureReasonText(RetrievalError::Reason reason, long httpStatus) {
    using Reason = RetrievalError::Reason;
    switch (reason) {
        case Reason::CannotConnect:
            return QCoreApplication::translate("Failure", "サーバーに接続できません");
        case Reason::ConnectionLost:
            return QCoreApplication::translate("Failure", "接続が途中で切れました");
        case Reason::HostNotFound:
            return QCoreApplication::translate("Failure", "ホストが見つかりません");
        case Reason::TimedOut:
            return QCoreApplication::translate("Failure", "時間切れになりました");
        case Reason::Stalled:
            return QCoreApplication::translate("Failure", "データが届かなくなりました");
        case Reason::Tls:
            return QCoreApplication::translate(
                "Failure", "サーバーの証明書を信頼できないか，暗号化通信に失敗しました");
        case Reason::HttpStatus:
            return HttpStatusText(httpStatus);
        case Reason::TooLarge:
            return QCoreApplication::translate("Failure", "大きさが上限を超えています");
        case Reason::DiskFull:
            return QCoreApplication::translate("Failure", "ディスクの空きが足りません");
        case Reason::NoPermission:
            return QCoreApplication::translate("Failure", "書き込みが許可されていません");
        case Reason::NameRefused:
            return QCoreApplication::translate("Failure", "ファイル名として使えない名前です");
        case Reason::Cancelled:
            return QCoreApplication::translate("Failure", "中止されました");
        case Reason::SandboxAsRoot:
            return QCoreApplication::translate(
                "Failure",
                "管理者（root）として実行しているため、スクリプトを実行する読み取りは"
                "サンドボックスなしでは動きません");
        case Reason::Sandbox:
            return QCoreApplication::translate(
                "Failure", "スクリプトを実行する読み取りのサンドボックスを始められません");
        case Reason::Protected:
            return QCoreApplication::translate("Failure", "保護された動画のため取得できません");
        case Reason::LiveStream:
            return QCoreApplication::translate(
                "Failure", "ライブ配信です．録画するには録画時間を設定してください");
        case Reason::BadPlaylist:
            return QCoreApplication::translate("Failure", "動画のプレイリストを読めません");
        case Reason::Other:
            break;
    }
    return QCoreApplication::translate("Failure", "エラーが起きました");
}

QString FailureText(RetrievalError::Reason reason, long httpStatus, const QString& detail) {
    QString text = FailureReasonText(reason, httpStatus);
    const QString trimmed = detail.trimmed();
    // "HTTP 404" says no more than the words already do; nor does
    // "protected stream (DRM)". As root the words say what happened and the
    // way out; the English detail is the command line's.
    const bool said = (reason == RetrievalError::Reason::HttpStatus &&
                       trimmed == QStringLiteral("HTTP %1").arg(httpStatus)) ||
                      reason == RetrievalError::Reason::SandboxAsRoot ||
                      reason == RetrievalError::Reason::Protected;
    if (!trimmed.isEmpty() && !said) {
        text =
            QCoreApplication::translate("Failure", "%1（%2）", "cause, then its technical detail")
                .arg(text, trimmed);
    }
    return text;
}

QString FailureText(const RetrievalError& error) {
    return FailureText(error.reason(), error.httpStatus(), error.cause());
}

}  // namespace zamuro
