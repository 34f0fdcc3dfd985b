#include "foundationui/ZVImageList.h"

#include "DrawingTestSupport.h"
#include "mfc/ui/DialogTemplate.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <memory>

namespace
{
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(200, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 200);
constexpr COLORREF kMask = RGB(0, 255, 0);
constexpr int kHeight = 5;

// Bitmap resources written into a scratch resources folder; a white context to draw on.
class ZVImageListTest : public uitest::MemoryDCTest
{
protected:
    void SetUp() override
    {
        MemoryDCTest::SetUp();
        const QString base = QString::fromLocal8Bit(qgetenv("ZV_TEST_TMP"));
        scratch = std::make_unique<QTemporaryDir>((base.isEmpty() ? QDir::tempPath() : base) +
                                                  QStringLiteral("/zvimagelist-XXXXXX"));
        ASSERT_TRUE(scratch->isValid());
        previousFolder = zv::ui::resourceFolder();
        zv::ui::setResourceFolder(scratch->path().toStdString());
        ASSERT_TRUE(QDir().mkpath(scratch->path() + QStringLiteral("/en_US/images")));
    }
    void TearDown() override
    {
        zv::ui::setResourceFolder(previousFolder);
        MemoryDCTest::TearDown();
    }

    // A strip of images `width` wide, alternately red and blue, each with a mask-coloured
    // first column.
    void SaveStrip(UINT id, int images, int width)
    {
        QImage strip(images * width, kHeight, QImage::Format_RGB32);
        for (int x = 0; x < strip.width(); ++x)
        {
            const COLORREF c = x % width == 0 ? kMask : (x / width) % 2 ? kBlue : kRed;
            for (int y = 0; y < kHeight; ++y)
                strip.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
        }
        ASSERT_TRUE(strip.save(scratch->path() + QStringLiteral("/en_US/images/%1.png").arg(id)));
    }

    std::unique_ptr<QTemporaryDir> scratch;
    std::string previousFolder;
};

TEST_F(ZVImageListTest, CutsTheBitmapIntoMaskedImagesOfTheWidth)
{
    SaveStrip(27057, 3, 4);
    ZVImageList list;
    ASSERT_TRUE(list.CreateFromBitmap(27057, 4, 0, kMask));
    ASSERT_EQ(list.GetImageCount(), 3);
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
    EXPECT_EQ(cx, 4);
    EXPECT_EQ(cy, kHeight);

    const COLORREF expected[] = {kRed, kBlue, kRed};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        FillAll(kWhite);
        ASSERT_TRUE(list.Draw(&dc, i, POINT{2, 3}, ILD_NORMAL));
        EXPECT_EQ(dc.GetPixel(2, 3), kWhite) << "the mask colour shows what lies beneath";
        EXPECT_EQ(dc.GetPixel(2, 3 + kHeight - 1), kWhite);
        EXPECT_EQ(dc.GetPixel(3, 3), expected[i]);
        EXPECT_EQ(dc.GetPixel(5, 3 + kHeight - 1), expected[i]);
        EXPECT_EQ(dc.GetPixel(6, 3), kWhite) << "one image wide";
    }

    // More bitmaps can join the list later.
    CBitmap more;
    ASSERT_TRUE(more.LoadBitmap(27057));
    EXPECT_EQ(list.Add(&more, kMask), 3);
    EXPECT_EQ(list.GetImageCount(), 6);
}

TEST_F(ZVImageListTest, FailsCleanlyWithoutAUsableBitmap)
{
    SaveStrip(18093, 2, 14);
    struct Case
    {
        const char* name;
        UINT id;
        int cx;
    };
    const Case cases[] = {
        {"missing resource", 18094, 14},
        {"images wider than the bitmap", 18093, 29},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CImageList list;
        EXPECT_FALSE(ZVImageList::CreateFromBitmap(&list, c.id, c.cx, 0, kWhite));
        EXPECT_EQ(list.GetImageCount(), 0);
    }
    EXPECT_FALSE(ZVImageList::CreateFromBitmap(nullptr, 18093, 14, 0, kWhite));

    CImageList list;
    EXPECT_TRUE(ZVImageList::CreateFromBitmap(&list, 18093, 14, 0, kWhite));
    EXPECT_EQ(list.GetImageCount(), 2);
}
} // namespace
