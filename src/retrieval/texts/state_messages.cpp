#include "state_messages.h"

#include <QCoreApplication>
#include <array>

namespace zamuro {

std::optional<QString> StateText(qint16 state) {
    // Translated when asked, so the window shows its language; zamuro-cli
    // installs no translation and keeps these.
    static constexpr std::array<const char*, 13> kTexts = {
        "",
        QT_TRANSLATE_NOOP("StatusLine", "ホストのIPアドレスを調べています．"),
        QT_TRANSLATE_NOOP("StatusLine", "ホストのIPアドレスを見つけました．"),
        QT_TRANSLATE_NOOP("StatusLine", "ホストとの接続処理を行っています．"),
        QT_TRANSLATE_NOOP("StatusLine", "ホストと正常に接続しました．"),
        QT_TRANSLATE_NOOP("StatusLine", "ホストに要求を送信しています．"),
        QT_TRANSLATE_NOOP("StatusLine", "正常に送信しました．"),
        QT_TRANSLATE_NOOP("StatusLine", "ホストからの応答を受信しています．"),
        QT_TRANSLATE_NOOP("StatusLine", "ホストからの応答を正常に受信しました．"),
        QT_TRANSLATE_NOOP("StatusLine", "ホストとの接続を解除しています．"),
        QT_TRANSLATE_NOOP("StatusLine", "ホストとの接続を正常に解除しました．"),
        QT_TRANSLATE_NOOP("StatusLine", "通信中にエラーが発生しました．"),
        QT_TRANSLATE_NOOP("StatusLine", "要求処理が完了し，すべてのデータが受信されました．"),
    };
    if (state < 0 || state >= qint16(kTexts.size())) {
        return std::nullopt;
    }
    if (state == 0) {
        return QString();
    }
    return QCoreApplication::translate("StatusLine", kTexts[size_t(state)]);
}

}  // namespace zamuro
