#include "DocumentTestSupport.h"

#include "document/KernoURLObject.h"
#include "document/KernoURLObjectStore.h"

using namespace doctest;

namespace
{
CString FileURL(const std::filesystem::path& p)
{
    return CString::FromUtf8("file://" + p.string());
}
} // namespace

TEST(KernoURLObjectStoreTest, ReadsTypeSizeAndDepth)
{
    struct Case
    {
        const char* name;
        const char* file;
        int kind;
        const char16_t* mime;
        int width, height, bits;
    };
    const Case cases[] = {
        {"png", "red-4x2.png", KernoURLObject::kPNG, u"image/png", 4, 2, 24},
        {"gif", "dot-3x5.gif", KernoURLObject::kGIF, u"image/gif", 3, 5, 1},
        {"jpeg", "tiny-7x6.jpg", KernoURLObject::kJPEG, u"image/jpeg", 7, 6, 24},
    };
    KernoURLObjectStore store;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KernoURLObject* o = store.GetFileObject(CString::FromUtf8(Fixture(c.file).string()), FALSE);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->GetImageKind(), c.kind);
        EXPECT_EQ(o->GetMimeType(), CString(c.mime));
        int w = 0, h = 0;
        EXPECT_EQ(o->GetImageSize(w, h), S_OK);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(o->GetBitsPerPixel(), c.bits);
        EXPECT_EQ(o->EstimatedSize(), static_cast<std::size_t>(c.bits * c.width * c.height / 8 + 51));
        o->Release();
    }
}

TEST(KernoURLObjectStoreTest, MissingOrUndecodableFilesGiveBrokenObjects)
{
    const auto folder = ScratchFolder("url-broken");
    WriteBytes(folder / "fake.png", "not an image at all");
    KernoURLObjectStore store;
    for (const char* name : {"missing.png", "fake.png"})
    {
        SCOPED_TRACE(name);
        KernoURLObject* o = store.GetFileObject(CString::FromUtf8((folder / name).string()), FALSE);
        ASSERT_NE(o, nullptr);
        EXPECT_TRUE(o->GetStateFlags() & KernoURLObject::kBroken);
        int w = 0, h = 0;
        EXPECT_EQ(o->GetImageSize(w, h), S_FALSE);
        EXPECT_EQ(w, 32);
        EXPECT_EQ(o->EstimatedSize(), 1u);
        o->Release();
    }
}

TEST(KernoURLObjectStoreTest, RelativeURLsResolvePerDocumentFolder)
{
    const auto folder = ScratchFolder("url-resolve");
    std::filesystem::create_directories(folder / "a");
    std::filesystem::create_directories(folder / "b");
    std::filesystem::copy_file(Fixture("red-4x2.png"), folder / "a" / "img.png");
    std::filesystem::copy_file(Fixture("dot-3x5.gif"), folder / "b" / "img.png");
    KernoURLObjectStore store;
    KernoURLObject* fromA =
        store.FindOrCreate(FileURL(folder / "a") + u"/", u"", u"img.png", FALSE, FALSE, FALSE);
    KernoURLObject* fromB =
        store.FindOrCreate(FileURL(folder / "b") + u"/", u"", u"img.png", FALSE, FALSE, FALSE);
    KernoURLObject* absolute = store.FindOrCreate(FileURL(folder / "b") + u"/", u"",
                                                  FileURL(folder / "a" / "img.png"), FALSE, FALSE, FALSE);
    EXPECT_NE(fromA, fromB);
    EXPECT_EQ(fromA, absolute);
    EXPECT_EQ(fromA->GetRefCount(), 2u);
    EXPECT_EQ(fromB->GetImageKind(), KernoURLObject::kPNG) << "the name decides over the content";
    int w = 0, h = 0;
    EXPECT_TRUE(store.GetNaturalSize(FileURL(folder / "a") + u"/", u"", u"img.png", FALSE, FALSE, w, h));
    EXPECT_EQ(w, 4);
    fromA->Release();
    fromB->Release();
    absolute->Release();
}

TEST(KernoURLObjectStoreTest, IdlePurgeFreesUnreferencedObjectsOneKeyAtATime)
{
    std::vector<bool> registrations;
    KernoURLObjectStore store;
    store.SetIdleRegistration([&](bool on) { registrations.push_back(on); });
    KernoURLObject* png = store.GetFileObject(CString::FromUtf8(Fixture("red-4x2.png").string()), FALSE);
    KernoURLObject* gif = store.GetFileObject(CString::FromUtf8(Fixture("dot-3x5.gif").string()), FALSE);
    KernoURLObject* jpg = store.GetFileObject(CString::FromUtf8(Fixture("tiny-7x6.jpg").string()), FALSE);
    jpg->SetDownloadState(KernoURLObject::kDownloading);
    png->Release();
    gif->Release();
    jpg->Release();
    ASSERT_EQ(store.CountObjects(), 3u);

    // Releasing never frees: only the idle purge does.
    EXPECT_EQ(store.RequestIdle(KernoURLObjectStore::kRequestIdle | KernoURLObjectStore::kOneKeyAtATime), 0u);
    EXPECT_TRUE(store.IsIdleRegistered());
    EXPECT_EQ(store.RequestIdle(KernoURLObjectStore::kRequestIdle), 0u) << "registered once";
    EXPECT_EQ(registrations, std::vector<bool>{true});

    EXPECT_TRUE(store.OnIdle());
    EXPECT_EQ(store.CountObjects(), 2u);
    EXPECT_TRUE(store.OnIdle());
    EXPECT_EQ(store.CountObjects(), 1u) << "a remote image still downloading survives";
    EXPECT_FALSE(store.OnIdle());
    EXPECT_FALSE(store.IsIdleRegistered());
    EXPECT_EQ(registrations, (std::vector<bool>{true, false}));

    // A referenced object is never purged; a purge at once reports what it freed.
    KernoURLObject* again = store.GetFileObject(CString::FromUtf8(Fixture("red-4x2.png").string()), FALSE);
    EXPECT_EQ(store.RequestIdle(KernoURLObjectStore::kPurgeNow), 0u);
    again->Release();
    EXPECT_EQ(store.RequestIdle(KernoURLObjectStore::kPurgeNow), 24u * 4 * 2 / 8 + 51);
}

TEST(KernoURLObjectStoreTest, ChangedFilesReloadOnLookup)
{
    const auto folder = ScratchFolder("url-changes");
    const auto image = folder / "picture"; // no extension: the content decides the type
    std::filesystem::copy_file(Fixture("red-4x2.png"), image);
    std::uint64_t now = 1000;
    KernoURLObjectStore store;
    store.SetClock([&] { return now; });
    KernoURLObject* o = store.GetFileObject(CString::FromUtf8(image.string()), FALSE);
    int w = 0, h = 0;
    o->GetImageSize(w, h);
    EXPECT_EQ(w, 4);

    WriteBytes(image, ReadBytes(Fixture("tiny-7x6.jpg")) + std::string(100, '\0'));
    // Within the interval the file is not looked at again, unless a recheck was asked for.
    now += 10;
    store.GetFileObject(CString::FromUtf8(image.string()), FALSE)->Release();
    o->GetImageSize(w, h);
    EXPECT_EQ(w, 4);
    o->RequestRecheck();
    store.GetFileObject(CString::FromUtf8(image.string()), FALSE)->Release();
    o->GetImageSize(w, h);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(o->GetMimeType(), CString(u"image/jpeg"));
    o->Release();
}
