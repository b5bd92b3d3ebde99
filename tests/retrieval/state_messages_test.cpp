/*
 * Pins the table StateText maps state codes to: codes 0 through 12 each give one exact UTF-8 text,
 * checked both as a string and by its length in UTF-16 code units, and every other qint16 gives no
 * value. Each non-empty text must end with the full-width full stop, and a second test spot-checks
 * characters that are easy to lose in re-encoding, the full-width comma and the plain ASCII
 * letters.
 */
#include <gtest/gtest.h>

#include "state_messages.h"

namespace zamuro {
namespace {

struct StateCase {
    qint16 code;
    const char* text;  // UTF-8
    qsizetype length;  // in UTF-16 code units
};

void PrintTo(const StateCase& c, std::ostream* os) {
    *os << "code " << c.code;
}

class StateTexts : public ::testing::TestWithParam<StateCase> {};

TEST_P(StateTexts, CodeGivesItsTextExactly) {
    const StateCase& c = GetParam();
    const std::optional<QString> text = StateText(c.code);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, QString::fromUtf8(c.text));
    EXPECT_EQ(text->size(), c.length);
    // Code 0 maps to an empty text, so the last-character check is skipped for it; back() is not
    // allowed on an empty QString.
    if (c.length > 0) {
        EXPECT_EQ(text->back(), QChar(0xFF0E)) << "ends with the full-width full stop";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, StateTexts,
    ::testing::Values(StateCase{0, "", 0}, StateCase{1, "ホストのIPアドレスを調べています．", 18},
                      StateCase{2, "ホストのIPアドレスを見つけました．", 18},
                      StateCase{3, "ホストとの接続処理を行っています．", 17},
                      StateCase{4, "ホストと正常に接続しました．", 14},
                      StateCase{5, "ホストに要求を送信しています．", 15},
                      StateCase{6, "正常に送信しました．", 10},
                      StateCase{7, "ホストからの応答を受信しています．", 17},
                      StateCase{8, "ホストからの応答を正常に受信しました．", 19},
                      StateCase{9, "ホストとの接続を解除しています．", 16},
                      StateCase{10, "ホストとの接続を正常に解除しました．", 18},
                      StateCase{11, "通信中にエラーが発生しました．", 15},
                      StateCase{12, "要求処理が完了し，すべてのデータが受信されました．", 25}));

TEST(StateText, EasilyLostCharacters) {
    EXPECT_EQ(StateText(12)->at(8), QChar(0xFF0C)) << "full-width comma as ninth character";
    EXPECT_EQ(StateText(1)->mid(4, 2), QStringLiteral("IP")) << "plain ASCII letters";
    EXPECT_EQ(StateText(2)->mid(4, 2), QStringLiteral("IP"));
    EXPECT_TRUE(StateText(0)->isEmpty());
}

TEST(StateText, OtherCodesGiveNothing) {
    // The neighbours on each side of the table's range and both ends of qint16, so no wrap-around
    // or sign handling can map them onto an entry.
    for (const qint16 code : {qint16(-1), qint16(13), qint16(-32768), qint16(32767)}) {
        EXPECT_FALSE(StateText(code).has_value()) << code;
    }
}

}  // namespace
}  // namespace zamuro
