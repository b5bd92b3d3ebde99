// Files committed on the storing thread: every one handed over is stored
// whole, told back in order with its failure, and none is lost when the
// owner goes without waiting.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <numeric>
#include <vector>

#include "background_stores.h"
#include "test_bytes.h"
#include "test_files.h"

namespace zamuro {
namespace {

using testing::Entries;
using testing::RandomBytes;
using testing::ReadFile;

struct Handed {
    qsizetype id;
    QString name;
    QByteArray bytes;
};

class BackgroundStoresTest : public ::testing::TestWithParam<bool> {
protected:
    // File `id`, written whole and handed over to be stored as `name`.
    Handed HandOver(BackgroundStores& stores, qsizetype id, const QString& name, int size) {
        const QByteArray bytes = RandomBytes(size, int(id));
        auto part = std::make_unique<PartFile>(folder_.path(), folder_.filePath(name), GetParam(),
                                               PartFile::Opening::Later);
        part->Write(bytes);
        stores.Commit(id, std::move(part));
        return Handed{id, name, bytes};
    }

    QTemporaryDir folder_;
};

TEST_P(BackgroundStoresTest, EachIsStoredWholeAndToldInOrderWithItsFailure) {
    // A folder where a file is to go cannot be replaced by it.
    ASSERT_TRUE(QDir(folder_.path()).mkdir("taken.gif"));
    std::vector<Handed> handed;
    {
        BackgroundStores stores(4);
        for (int i = 0; i < 40; ++i) {
            // Sizes across the write buffer: in one piece, and in several.
            const int size = i % 10 == 3 ? 300 * 1024 : i * 97;
            handed.push_back(HandOver(stores, i, QStringLiteral("f%1.gif").arg(i), size));
        }
        handed.push_back(HandOver(stores, 40, QStringLiteral("taken.gif"), 10));
        std::vector<qsizetype> told;
        std::vector<qsizetype> failed;
        stores.SettleAll([&](qsizetype id, const std::optional<RetrievalError>& failure) {
            told.push_back(id);
            if (failure) {
                failed.push_back(id);
                EXPECT_EQ(failure->kind(), RetrievalError::Kind::Storage);
            }
        });
        EXPECT_EQ(stores.unsettled(), 0);
        std::vector<qsizetype> order(41);
        std::iota(order.begin(), order.end(), 0);
        EXPECT_EQ(told, order);
        EXPECT_EQ(failed, std::vector<qsizetype>{40});
    }
    for (const Handed& h : handed) {
        if (h.id != 40) {
            EXPECT_EQ(ReadFile(folder_.filePath(h.name)), h.bytes) << h.name.toStdString();
        }
    }
    EXPECT_EQ(Entries(folder_.path()).size(), 41) << "no file under way is left";
}

// The owner may go while files wait (a run that failed): they are stored.
TEST_P(BackgroundStoresTest, WhatWasHandedOverIsStoredWhenTheOwnerGoes) {
    std::vector<Handed> handed;
    {
        BackgroundStores stores(2);
        for (int i = 0; i < 30; ++i) {
            handed.push_back(HandOver(stores, i, QStringLiteral("g%1.gif").arg(i), 5000 + i));
        }
    }
    for (const Handed& h : handed) {
        EXPECT_EQ(ReadFile(folder_.filePath(h.name)), h.bytes) << h.name.toStdString();
    }
    EXPECT_EQ(Entries(folder_.path()).size(), 30);
}

INSTANTIATE_TEST_SUITE_P(Kept, BackgroundStoresTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "unnamed" : "named";
                         });

}  // namespace
}  // namespace zamuro
