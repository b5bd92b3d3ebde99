#include "failure_texts.h"

namespace zamuro {

namespace {

QString HttpStatusText(long status) {
    QString words;
    if (status == 404 || status == 410) {
        words = QStringLiteral("サーバーにファイルがありません");
    } else if (status == 401 || status == 403) {
        words = QStringLiteral("サーバーがアクセスを拒みました");
    } else if (status == 407) {
        words = QStringLiteral("プロキシの認証が必要です");
    } else if (status == 408) {
        words = QStringLiteral("サーバーが待ちきれず応答を打ち切りました");
    } else if (status == 429) {
        words = QStringLiteral("要求が多すぎるとサーバーに断られました");
    } else if (status >= 500 && status < 600) {
        words = QStringLiteral("サーバー側でエラーが起きました");
    } else if (status >= 300 && status < 400) {
        words = QStringLiteral("転送先をたどれませんでした");
    } else {
        words = QStringLiteral("サーバーが要求を受け付けませんでした");
    }
    return words + QStringLiteral("（HTTP %1）").arg(status);
}

}  // namespace

QString FailureReasonText(RetrievalError::Reason reason, long httpStatus) {
    using Reason = RetrievalError::Reason;
    switch (reason) {
        case Reason::CannotConnect:
            return QStringLiteral("サーバーに接続できません");
        case Reason::ConnectionLost:
            return QStringLiteral("接続が途中で切れました");
        case Reason::HostNotFound:
            return QStringLiteral("ホストが見つかりません");
        case Reason::TimedOut:
            return QStringLiteral("時間切れになりました");
        case Reason::Stalled:
            return QStringLiteral("データが届かなくなりました");
        case Reason::Tls:
            return QStringLiteral("サーバーの証明書を信頼できないか，暗号化通信に失敗しました");
        case Reason::HttpStatus:
            return HttpStatusText(httpStatus);
        case Reason::TooLarge:
            return QStringLiteral("大きさが上限を超えています");
        case Reason::DiskFull:
            return QStringLiteral("ディスクの空きが足りません");
        case Reason::NoPermission:
            return QStringLiteral("書き込みが許可されていません");
        case Reason::NameRefused:
            return QStringLiteral("ファイル名として使えない名前です");
        case Reason::Cancelled:
            return QStringLiteral("中止されました");
        case Reason::SandboxAsRoot:
            return QStringLiteral(
                "管理者（root）として実行しているため、スクリプトを実行する読み取りは"
                "サンドボックスなしでは動きません");
        case Reason::Sandbox:
            return QStringLiteral("スクリプトを実行する読み取りのサンドボックスを始められません");
        case Reason::Protected:
            return QStringLiteral("保護された動画のため取得できません");
        case Reason::LiveStream:
            return QStringLiteral("ライブ配信です．録画するには録画時間を設定してください");
        case Reason::BadPlaylist:
            return QStringLiteral("動画のプレイリストを読めません");
        case Reason::Other:
            break;
    }
    return QStringLiteral("エラーが起きました");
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
        text += QStringLiteral("（") + trimmed + QStringLiteral("）");
    }
    return text;
}

QString FailureText(const RetrievalError& error) {
    return FailureText(error.reason(), error.httpStatus(), error.cause());
}

}  // namespace zamuro
