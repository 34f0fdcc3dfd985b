#include "mfc/ui/CImageList.h"

#include "mfc/ui/BitmapResource.h"
#include "mfc/ui/CDC.h"
#include "mfc/ui/DialogTemplate.h"
#include "mfc/ui/WindowApi.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace
{
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kMagenta = RGB(255, 0, 255); // the mask colour of the test strips
constexpr COLORREF kGrey = RGB(128, 128, 128);

constexpr int kCx = 4;
constexpr int kCy = 3;

std::uint32_t argbOf(COLORREF c)
{
    return 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

// A strip of `colours.size()` images, each filled with its colour except a mask-coloured pixel at
// (1, 1).
std::vector<std::uint32_t> stripPixels(const std::vector<COLORREF>& colours)
{
    const int width = static_cast<int>(colours.size()) * kCx;
    std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * kCy);
    for (int y = 0; y < kCy; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] =
                argbOf(x % kCx == 1 && y == 1 ? kMagenta : colours[static_cast<size_t>(x / kCx)]);
    return pixels;
}

bool makeStrip(CBitmap& bitmap, const std::vector<COLORREF>& colours)
{
    const std::vector<std::uint32_t> pixels = stripPixels(colours);
    return bitmap.CreateBitmap(static_cast<int>(colours.size()) * kCx, kCy, 1, 32, pixels.data()) != FALSE;
}

QImage stripImage(const std::vector<COLORREF>& colours)
{
    const std::vector<std::uint32_t> pixels = stripPixels(colours);
    QImage image(static_cast<int>(colours.size()) * kCx, kCy, QImage::Format_RGB32);
    for (int y = 0; y < kCy; ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, pixels[static_cast<size_t>(y) * image.width() + x]);
    return image;
}

// A grey 16x8 memory DC to draw images on and read back.
class CImageListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        ASSERT_TRUE(target.CreateCompatibleBitmap(&dc, 16, 8));
        oldBitmap = dc.SelectObject(&target);
        Clear();
    }
    void TearDown() override { dc.SelectObject(oldBitmap); }

    void Clear() { dc.FillSolidRect(0, 0, 16, 8, kGrey); }
    // Draws image i at the origin and gives pixel (x, y) of it.
    COLORREF Drawn(CImageList& list, int i, int x, int y, UINT style = ILD_NORMAL)
    {
        Clear();
        EXPECT_TRUE(list.Draw(&dc, i, POINT{0, 0}, style));
        return dc.GetPixel(x, y);
    }

    CDC dc;
    CBitmap target;
    CBitmap* oldBitmap = nullptr;
};

TEST_F(CImageListTest, AddCutsTheBitmapIntoImagesAndGrowsPastTheInitialSize)
{
    CImageList list;
    ASSERT_TRUE(list.Create(kCx, kCy, ILC_COLOR24 | ILC_MASK, 1, 2));
    EXPECT_FALSE(list.Create(kCx, kCy, ILC_COLOR24, 1, 1)) << "a list is made once";
    CBitmap first, second, narrow;
    ASSERT_TRUE(makeStrip(first, {kRed, kGreen, kBlue}));
    ASSERT_TRUE(makeStrip(second, {kBlue, kWhite}));
    ASSERT_TRUE(narrow.CreateBitmap(kCx - 1, kCy, 1, 32, nullptr));

    EXPECT_EQ(list.Add(&first, kMagenta), 0);
    EXPECT_EQ(list.Add(&second, kMagenta), 3);
    EXPECT_EQ(list.Add(&narrow, kMagenta), -1) << "narrower than one image";
    ASSERT_EQ(list.GetImageCount(), 5);

    // Every image, those past the initial size included, keeps its own pixels.
    const COLORREF expected[] = {kRed, kGreen, kBlue, kBlue, kWhite};
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(Drawn(list, i, 0, 0), expected[i]);
        EXPECT_EQ(Drawn(list, i, kCx - 1, kCy - 1), expected[i]);
        EXPECT_EQ(dc.GetPixel(kCx, 0), kGrey) << "drawn no wider than one image";
        EXPECT_EQ(dc.GetPixel(0, kCy), kGrey) << "drawn no taller than one image";
    }
    int cx = 0, cy = 0;
    EXPECT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
    EXPECT_EQ(cx, kCx);
    EXPECT_EQ(cy, kCy);
}

TEST_F(CImageListTest, DrawStylesTreatTheMaskedPixels)
{
    CImageList masked, plain;
    ASSERT_TRUE(masked.Create(kCx, kCy, ILC_COLOR24 | ILC_MASK, 1, 1));
    ASSERT_TRUE(plain.Create(kCx, kCy, ILC_COLOR24, 1, 1));
    CBitmap strip;
    ASSERT_TRUE(makeStrip(strip, {kRed}));
    ASSERT_EQ(masked.Add(&strip, kMagenta), 0);
    ASSERT_EQ(plain.Add(&strip, kMagenta), 0);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF halfway =
        RGB((255 + GetRValue(highlight)) / 2, GetGValue(highlight) / 2, GetBValue(highlight) / 2);

    struct Case
    {
        const char* name;
        CImageList* list;
        COLORREF background;
        UINT style;
        COLORREF maskedPixel;
        COLORREF imagePixel;
    };
    const Case cases[] = {
        {"normal, no background: see-through", &masked, CLR_NONE, ILD_NORMAL, kGrey, kRed},
        {"transparent", &masked, kGreen, ILD_TRANSPARENT, kGrey, kRed},
        {"normal fills the background colour", &masked, kGreen, ILD_NORMAL, kGreen, kRed},
        {"mask", &masked, CLR_NONE, ILD_MASK, kWhite, RGB(0, 0, 0)},
        {"selected blends half with the highlight", &masked, CLR_NONE, ILD_SELECTED, kGrey, halfway},
        {"no mask: drawn whole", &plain, CLR_NONE, ILD_TRANSPARENT, kMagenta, kRed},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.list->SetBkColor(c.background);
        EXPECT_EQ(c.list->GetBkColor(), c.background);
        EXPECT_EQ(Drawn(*c.list, 0, 1, 1, c.style), c.maskedPixel);
        const COLORREF image = dc.GetPixel(2, 2);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(static_cast<int>((image >> shift) & 0xFF),
                        static_cast<int>((c.imagePixel >> shift) & 0xFF), 1);
    }
    // The focus tint is lighter than the selection's.
    const COLORREF focus = Drawn(masked, 0, 2, 2, ILD_FOCUS);
    EXPECT_NE(focus, kRed);
    EXPECT_NE(focus, halfway);
}

TEST_F(CImageListTest, RemoveShiftsTheLaterImages)
{
    CImageList list;
    ASSERT_TRUE(list.Create(kCx, kCy, ILC_COLOR24 | ILC_MASK, 4, 1));
    CBitmap strip, solid;
    ASSERT_TRUE(makeStrip(strip, {kRed, kGreen}));
    const std::vector<std::uint32_t> blue(static_cast<size_t>(kCx) * kCy, argbOf(kBlue));
    ASSERT_TRUE(solid.CreateBitmap(kCx, kCy, 1, 32, blue.data()));
    ASSERT_EQ(list.Add(&strip, kMagenta), 0);
    ASSERT_EQ(list.Add(&solid, kMagenta), 2);

    EXPECT_FALSE(list.Remove(3));
    EXPECT_FALSE(list.Remove(-2));
    EXPECT_TRUE(list.Remove(1));
    ASSERT_EQ(list.GetImageCount(), 2);
    EXPECT_EQ(Drawn(list, 0, 0, 0), kRed);
    EXPECT_EQ(Drawn(list, 1, 0, 0), kBlue);
    EXPECT_EQ(Drawn(list, 1, 1, 1), kBlue) << "the mask moved with its image";
    EXPECT_FALSE(list.Draw(&dc, 2, POINT{0, 0}, ILD_NORMAL));
    EXPECT_TRUE(list.Remove(-1));
    EXPECT_EQ(list.GetImageCount(), 0);
}

TEST_F(CImageListTest, ImageInfoLocatesTheImageInTheListsBitmaps)
{
    CImageList list;
    ASSERT_TRUE(list.Create(kCx, kCy, ILC_COLOR24 | ILC_MASK, 1, 1));
    CBitmap strip;
    ASSERT_TRUE(makeStrip(strip, {kRed, kGreen}));
    ASSERT_EQ(list.Add(&strip, kMagenta), 0);

    IMAGEINFO info{};
    EXPECT_FALSE(list.GetImageInfo(2, &info));
    ASSERT_TRUE(list.GetImageInfo(1, &info));
    EXPECT_EQ(info.rcImage.left, kCx);
    EXPECT_EQ(info.rcImage.right, 2 * kCx);
    EXPECT_EQ(info.rcImage.bottom, kCy);
    ASSERT_NE(info.hbmMask, nullptr);

    CDC source;
    ASSERT_TRUE(source.CreateCompatibleDC(nullptr));
    source.SelectObject(CBitmap::FromHandle(info.hbmImage));
    EXPECT_EQ(source.GetPixel(info.rcImage.left, 0), kGreen);
    source.SelectObject(CBitmap::FromHandle(info.hbmMask));
    EXPECT_EQ(source.GetPixel(info.rcImage.left + 1, 1), kWhite) << "masked";
    EXPECT_EQ(source.GetPixel(info.rcImage.left, 0), RGB(0, 0, 0)) << "shown";
    // The strip cannot grow while a context draws into it.
    EXPECT_EQ(list.Add(&strip, kMagenta), -1);
    source.DeleteDC();
    EXPECT_EQ(list.Add(&strip, kMagenta), 2);
}

TEST_F(CImageListTest, DeletedOrMissingListsFailCleanly)
{
    CImageList list;
    CBitmap strip;
    ASSERT_TRUE(makeStrip(strip, {kRed}));
    EXPECT_EQ(list.Add(&strip, kMagenta), -1);
    EXPECT_EQ(list.GetImageCount(), 0);
    EXPECT_FALSE(list.Draw(&dc, 0, POINT{0, 0}, ILD_NORMAL));
    EXPECT_FALSE(list.Create(0, kCy, ILC_COLOR24, 1, 1));

    HIMAGELIST h = ImageList_Create(kCx, kCy, ILC_COLOR24 | ILC_MASK, 1, 1);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(ImageList_AddMasked(h, strip, kMagenta), 0);
    IMAGEINFO info{};
    ASSERT_TRUE(ImageList_GetImageInfo(h, 0, &info));
    // A bitmap of the list stays usable while selected, after the list is gone.
    CDC source;
    ASSERT_TRUE(source.CreateCompatibleDC(nullptr));
    source.SelectObject(CBitmap::FromHandle(info.hbmImage));
    EXPECT_TRUE(ImageList_Destroy(h));
    EXPECT_FALSE(ImageList_Destroy(h));
    EXPECT_EQ(ImageList_AddMasked(h, strip, kMagenta), -1);
    EXPECT_EQ(ImageList_GetImageCount(h), 0);
    EXPECT_FALSE(ImageList_Draw(h, 0, dc, 0, 0, ILD_NORMAL));
    EXPECT_EQ(source.GetPixel(0, 0), kRed);
}

// Bitmap resources come from a scratch resources folder.
class BitmapResourceTest : public CImageListTest
{
protected:
    void SetUp() override
    {
        CImageListTest::SetUp();
        const QString base = QString::fromLocal8Bit(qgetenv("ZV_TEST_TMP"));
        scratch = std::make_unique<QTemporaryDir>((base.isEmpty() ? QDir::tempPath() : base) +
                                                  QStringLiteral("/imagelist-XXXXXX"));
        ASSERT_TRUE(scratch->isValid());
        previousFolder = zv::ui::resourceFolder();
        zv::ui::setResourceFolder(scratch->path().toStdString());
        ASSERT_TRUE(QDir().mkpath(scratch->path() + QStringLiteral("/en_US/images")));
    }
    void TearDown() override
    {
        zv::ui::setResourceFolder(previousFolder);
        CImageListTest::TearDown();
    }
    void Save(const QImage& image, const char* name)
    {
        ASSERT_TRUE(image.save(scratch->path() + QStringLiteral("/en_US/images/") + QLatin1String(name) +
                               QStringLiteral(".png")));
    }

    std::unique_ptr<QTemporaryDir> scratch;
    std::string previousFolder;
};

TEST_F(BitmapResourceTest, LoadsByIdOrNameAndRefusesPaths)
{
    Save(stripImage({kRed, kGreen}), "8034");
    Save(stripImage({kBlue}), "IDB_TOOLS");

    CBitmap byId, byName, missing, path;
    ASSERT_TRUE(byId.LoadBitmap(8034));
    EXPECT_FALSE(byId.LoadBitmap(8034)) << "already holds one";
    ASSERT_TRUE(byName.LoadBitmap(u"IDB_TOOLS"));
    EXPECT_EQ(byName.GetBitmapDimension(), CSize(kCx, kCy));
    EXPECT_FALSE(missing.LoadBitmap(8035));
    EXPECT_EQ(missing.GetSafeHandle(), nullptr);
    EXPECT_FALSE(path.LoadBitmap(u"../en_US/images/8034"));
    EXPECT_EQ(zv::ui::bitmapResourcePath(u"a/b"), "");

    // The header reads as a bottom-up 32-bit bitmap; the rows as the bitmap holds them.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    CClientDC screen(nullptr);
    ASSERT_EQ(GetDIBits(screen, byId, 0, 0, nullptr, &info, DIB_RGB_COLORS), kCy);
    EXPECT_EQ(info.bmiHeader.biWidth, 2 * kCx);
    EXPECT_EQ(info.bmiHeader.biHeight, kCy);
    EXPECT_EQ(info.bmiHeader.biBitCount, 32);
    EXPECT_EQ(info.bmiHeader.biSizeImage, static_cast<DWORD>(2 * kCx * 4 * kCy));
    std::vector<BYTE> bits(info.bmiHeader.biSizeImage);
    EXPECT_EQ(GetDIBits(screen, byId, 1, 5, bits.data(), &info, DIB_RGB_COLORS), kCy - 1);
    // Scan line 1 of a bottom-up bitmap is the middle row: its pixel (1, 1) has the mask colour.
    const BYTE* pixel = bits.data() + 4;
    EXPECT_EQ(RGB(pixel[2], pixel[1], pixel[0]), kMagenta);
    EXPECT_EQ(RGB(bits[2], bits[1], bits[0]), kRed);

    BITMAPINFO small{};
    small.bmiHeader.biSize = 12;
    EXPECT_EQ(GetDIBits(screen, byId, 0, 0, nullptr, &small, DIB_RGB_COLORS), 0);
    EXPECT_EQ(GetDIBits(screen, nullptr, 0, 0, nullptr, &info, DIB_RGB_COLORS), 0);
}

TEST_F(BitmapResourceTest, CreateFromResourceCutsItAtTheWidth)
{
    Save(stripImage({kRed, kGreen, kBlue}), "758");

    CImageList list;
    ASSERT_TRUE(list.Create(758, kCx, 2, kMagenta));
    ASSERT_EQ(list.GetImageCount(), 3);
    EXPECT_EQ(Drawn(list, 2, 0, 0), kBlue);
    EXPECT_EQ(Drawn(list, 2, 1, 1), kGrey);

    CImageList unmasked, missing, tooWide;
    ASSERT_TRUE(unmasked.Create(758, kCx, 2, CLR_NONE));
    EXPECT_EQ(Drawn(unmasked, 0, 1, 1), kMagenta);
    EXPECT_FALSE(missing.Create(759, kCx, 2, kMagenta));
    EXPECT_EQ(missing.GetSafeHandle(), nullptr);
    EXPECT_FALSE(tooWide.Create(758, 3 * kCx + 1, 2, kMagenta));
    EXPECT_EQ(tooWide.GetSafeHandle(), nullptr);
}
} // namespace
