#include <gtest/gtest.h>

#include <QSet>

#include "failure_texts.h"
#include "qstring_printer.h"

namespace zamuro {
namespace {

using Reason = RetrievalError::Reason;

struct TextCase {
    const char* name;
    Reason reason;
    long httpStatus;
    const char* detail;
    const char* text;  // UTF-8, exactly
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class FailureTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(FailureTexts, ReasonInJapaneseWithTheDetailAfterIt) {
    const TextCase& c = GetParam();
    EXPECT_EQ(FailureText(c.reason, c.httpStatus, QString::fromUtf8(c.detail)),
              QString::fromUtf8(c.text));
    // The same through the error itself.
    const RetrievalError error(RetrievalError::Kind::Network, c.reason,
                               QStringLiteral("http://127.0.0.1/a.gif"),
                               QString::fromUtf8(c.detail), c.httpStatus);
    EXPECT_EQ(FailureText(error), QString::fromUtf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, FailureTexts,
    ::testing::Values(
        TextCase{"cannot_connect", Reason::CannotConnect, 0,
                 "Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server",
                 "サーバーに接続できません（Failed to connect to 127.0.0.1 port 9 after 0 ms: "
                 "Couldn't connect to server）"},
        TextCase{"connection_lost", Reason::ConnectionLost, 0,
                 "transfer closed with 4000 bytes remaining to read",
                 "接続が途中で切れました（transfer closed with 4000 bytes remaining to read）"},
        TextCase{"host_not_found", Reason::HostNotFound, 0, "Could not resolve host: nowhere",
                 "ホストが見つかりません（Could not resolve host: nowhere）"},
        TextCase{"timed_out", Reason::TimedOut, 0, "the transfer took longer than 500 ms",
                 "時間切れになりました（the transfer took longer than 500 ms）"},
        TextCase{"stalled", Reason::Stalled, 0, "no data arrived for 300 ms (stalled)",
                 "データが届かなくなりました（no data arrived for 300 ms (stalled)）"},
        TextCase{"tls", Reason::Tls, 0, "SSL certificate problem: self-signed certificate",
                 "サーバーの証明書を信頼できないか，暗号化通信に失敗しました（SSL certificate "
                 "problem: self-signed certificate）"},
        // The status's number is in the words, so "HTTP 404" is not repeated.
        TextCase{"http_404", Reason::HttpStatus, 404, "HTTP 404",
                 "サーバーにファイルがありません（HTTP 404）"},
        TextCase{"http_410", Reason::HttpStatus, 410, "HTTP 410",
                 "サーバーにファイルがありません（HTTP 410）"},
        TextCase{"http_403", Reason::HttpStatus, 403, "HTTP 403",
                 "サーバーがアクセスを拒みました（HTTP 403）"},
        TextCase{"http_429", Reason::HttpStatus, 429, "HTTP 429",
                 "要求が多すぎるとサーバーに断られました（HTTP 429）"},
        TextCase{"http_503", Reason::HttpStatus, 503, "HTTP 503",
                 "サーバー側でエラーが起きました（HTTP 503）"},
        TextCase{"http_302_not_followed", Reason::HttpStatus, 302, "HTTP 302",
                 "転送先をたどれませんでした（HTTP 302）"},
        TextCase{"http_418_other_detail", Reason::HttpStatus, 418, "teapot",
                 "サーバーが要求を受け付けませんでした（HTTP 418）（teapot）"},
        TextCase{"too_large", Reason::TooLarge, 0, "the page is larger than 32 MiB",
                 "大きさが上限を超えています（the page is larger than 32 MiB）"},
        TextCase{"disk_full", Reason::DiskFull, 0, "No space left on device",
                 "ディスクの空きが足りません（No space left on device）"},
        TextCase{"no_permission", Reason::NoPermission, 0, "Permission denied",
                 "書き込みが許可されていません（Permission denied）"},
        TextCase{"name_refused", Reason::NameRefused, 0, "the name is \"..\"",
                 "ファイル名として使えない名前です（the name is \"..\"）"},
        TextCase{"cancelled_no_detail", Reason::Cancelled, 0, "", "中止されました"},
        TextCase{"protected_stream", Reason::Protected, 0, "protected stream (DRM)",
                 "保護された動画のため取得できません"},
        TextCase{"other_blank_detail", Reason::Other, 0, "  ", "エラーが起きました"},
        TextCase{"other", Reason::Other, 0, "Unsupported protocol",
                 "エラーが起きました（Unsupported protocol）"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every reason has words of its own: a reader can tell any two apart.
TEST(FailureTexts, EveryReasonHasItsOwnWords) {
    const Reason all[] = {Reason::Other,        Reason::CannotConnect, Reason::ConnectionLost,
                          Reason::HostNotFound, Reason::TimedOut,      Reason::Stalled,
                          Reason::Tls,          Reason::HttpStatus,    Reason::TooLarge,
                          Reason::DiskFull,     Reason::NoPermission,  Reason::NameRefused,
                          Reason::Cancelled,    Reason::Protected,     Reason::LiveStream,
                          Reason::BadPlaylist};
    QSet<QString> seen;
    for (const Reason reason : all) {
        const QString text = FailureReasonText(reason, 500);
        EXPECT_FALSE(text.isEmpty());
        EXPECT_FALSE(seen.contains(text)) << text.toStdString();
        seen.insert(text);
    }
}

}  // namespace
}  // namespace zamuro
