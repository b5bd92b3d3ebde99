#include "state_messages.h"

#include <array>

namespace zamuro {

std::optional<QString> StateText(qint16 state) {
    static const std::array<QString, 13> kTexts = {
        QString(),
        QStringLiteral("ホストのIPアドレスを調べています．"),
        QStringLiteral("ホストのIPアドレスを見つけました．"),
        QStringLiteral("ホストとの接続処理を行っています．"),
        QStringLiteral("ホストと正常に接続しました．"),
        QStringLiteral("ホストに要求を送信しています．"),
        QStringLiteral("正常に送信しました．"),
        QStringLiteral("ホストからの応答を受信しています．"),
        QStringLiteral("ホストからの応答を正常に受信しました．"),
        QStringLiteral("ホストとの接続を解除しています．"),
        QStringLiteral("ホストとの接続を正常に解除しました．"),
        QStringLiteral("通信中にエラーが発生しました．"),
        QStringLiteral("要求処理が完了し，すべてのデータが受信されました．"),
    };
    if (state < 0 || state >= qint16(kTexts.size())) {
        return std::nullopt;
    }
    return kTexts[size_t(state)];
}

}  // namespace zamuro
