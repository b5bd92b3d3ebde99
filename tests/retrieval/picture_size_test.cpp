// Picture sizes through the picture module, as the size checks and the
// JSON lines read them.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "picture_module.h"
#include "picture_size.h"
#include "private_module.h"
#include "test_pictures.h"

namespace zamuro {
namespace {

using testing::Picture;

// Each case hands raw bytes to ReadPictureHead and expects both the size and the picture flag. The
// bmp case keeps only the first 64 bytes of a 7×300 bitmap, yet still expects 7×300, so the size
// must come from the header and not from pixel data. HTML text and an empty array give no size and
// are not pictures.
TEST(PictureSize, IsReadFromTheHeaderAlone) {
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<QSize> size;
        bool picture;
    };
    const QByteArray png = Picture(120, 80, "png");
    const QByteArray bmp = Picture(7, 300, "bmp");
    const Case cases[] = {
        {"png", png, QSize(120, 80), true},
        {"bmp_header", bmp.left(64), QSize(7, 300), true},
        {"text", "<html>not a picture</html>", std::nullopt, false},
        {"nothing", QByteArray(), std::nullopt, false},
    };
    // The case name is streamed into both expectations, so a failure report says which input
    // broke.
    for (const Case& c : cases) {
        const PictureHead head = ReadPictureHead(c.bytes);
        EXPECT_EQ(head.size, c.size) << c.name;
        EXPECT_EQ(head.picture, c.picture) << c.name;
    }
}

// A real PNG and a text file both get a .png name in a temporary folder, so the extension alone
// cannot make a file a picture. A path that was never written also gives nullopt, not an error.
TEST(PictureSize, OfAFileOrNoneWhenItIsNoPicture) {
    QTemporaryDir folder;
    QFile png(folder.filePath("a.png"));
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    png.write(Picture(33, 44, "png"));
    // close flushes the written bytes before ReadPictureFileSize opens the file again by name.
    png.close();
    QFile text(folder.filePath("b.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("no picture");
    text.close();

    EXPECT_EQ(ReadPictureFileSize(png.fileName()), QSize(33, 44));
    EXPECT_EQ(ReadPictureFileSize(text.fileName()), std::nullopt);
    EXPECT_EQ(ReadPictureFileSize(folder.filePath("missing.png")), std::nullopt);
}

// A missing module gives null and a problem text that names the file. The second load asks for
// ZAMURO_PICTURE_SIZE and for one more symbol that the module lacks. That load must fail as a
// whole, leave function null and fill the problem text. The third load asks only for
// ZAMURO_PICTURE_SIZE, so it must succeed and set function.
TEST(PrivateModule, ThatIsMissingSaysSo) {
    QString problem;
    QFunctionPointer function = nullptr;
    EXPECT_EQ(LoadPrivateModule(QStringLiteral("zamuro-none.so"), {}, &problem), nullptr);
    EXPECT_EQ(problem, QStringLiteral("zamuro-none.so was not found"));
    // A module without a function asked for is no module.
    EXPECT_EQ(
        LoadPrivateModule(QStringLiteral("zamuro-picture.so"),
                          {{ZAMURO_PICTURE_SIZE, &function}, {"zamuro_none", &function}}, &problem),
        nullptr);
    EXPECT_EQ(function, nullptr);
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_NE(LoadPrivateModule(QStringLiteral("zamuro-picture.so"),
                                {{ZAMURO_PICTURE_SIZE, &function}}, &problem),
              nullptr);
    EXPECT_NE(function, nullptr);
}

}  // namespace
}  // namespace zamuro
