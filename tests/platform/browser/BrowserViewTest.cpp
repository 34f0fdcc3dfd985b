#include "browser/BrowserView.h"
#include "browser/BrowserEngine.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace
{
class BrowserEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        zv::browser::prepareBrowserEngine({{"zv"}, 0});
        static int argc = 1;
        static char name[] = "browser_tests";
        static char* argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
    }
    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
    }

private:
    QApplication* m_app = nullptr;
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new BrowserEnvironment);

const char kPage[] = R"(<!DOCTYPE html><html><head><title>zv page</title>
<style>body { margin: 0; background: rgb(0, 128, 255); }</style></head>
<body><p id="p">Served by the zv scheme</p>
<script>
window.answer = null;
zvHost.request('add', '20,22').then(function (r) { window.answer = 'page got ' + r; });
zvHost.onMessage = function (name, payload) { window.lastMessage = name + ':' + payload; };
</script></body></html>)";

bool serveTestPages(const zv::browser::ResourceRequest& request, zv::browser::ResourceResponse& response)
{
    if (request.url != u"zv://app/index.html")
        return false;
    response.mimeType = "text/html";
    response.data = kPage;
    return true;
}

class BrowserViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.widget()->resize(320, 200);
        view.widget()->show();
        view.setSchemeHandler("zv", &serveTestPages);
        view.setMessageHandler([this](const QString& name, const QString& payload) {
            requests << name + QLatin1Char('=') + payload;
            if (name != QLatin1String("add"))
                return QString();
            const QStringList parts = payload.split(QLatin1Char(','));
            return QString::number(parts.value(0).toInt() + parts.value(1).toInt());
        });
    }

    // Runs a script and waits (bounded) for its result.
    QVariant evaluate(const QString& code)
    {
        std::optional<QVariant> result;
        view.executeJavaScript(code, [&](const QVariant& v) { result = v; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000));
        return result.value_or(QVariant());
    }

    bool load(const QString& url)
    {
        std::optional<bool> loaded;
        view.loadUrl(url, [&](bool ok) { loaded = ok; });
        return QTest::qWaitFor([&] { return loaded.has_value(); }, 30000) && *loaded;
    }

    zv::browser::BrowserView view;
    QStringList requests;
};

TEST_F(BrowserViewTest, PageFromCustomSchemeRoundTripsThroughTheHost)
{
    ASSERT_TRUE(load(QStringLiteral("zv://app/index.html")));
    EXPECT_EQ(evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("zv page"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return evaluate(QStringLiteral("window.answer")).isValid() &&
                   !evaluate(QStringLiteral("window.answer")).isNull();
        },
        20000));
    EXPECT_EQ(evaluate(QStringLiteral("window.answer")).toString(), QStringLiteral("page got 42"));
    EXPECT_EQ(requests, QStringList{QStringLiteral("add=20,22")});

    view.sendMessage(QStringLiteral("refresh"), QStringLiteral("now"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return evaluate(QStringLiteral("window.lastMessage || ''")).toString() ==
                   QLatin1String("refresh:now");
        },
        20000));

    std::optional<QImage> image;
    view.captureImage([&](const QImage& i) { image = i; });
    ASSERT_TRUE(image && !image->isNull());
    const QString dir = QString::fromLocal8Bit(qgetenv("ZV_TEST_TMP"));
    if (!dir.isEmpty() && QDir().mkpath(dir))
        image->save(dir + QStringLiteral("/browser-view.png"));
}

TEST_F(BrowserViewTest, UnknownResourceFailsToLoad)
{
    EXPECT_FALSE(load(QStringLiteral("zv://app/missing.html")));
}

TEST(BrowserEngineTest, SandboxIsOffOnlyForRoot)
{
    EXPECT_TRUE(zv::browser::browserEnginePrepared());
    EXPECT_EQ(zv::browser::sandboxDisabledForRoot(), geteuid() == 0);
}
} // namespace

// The engine's own code (not built with the sanitizers) frees some objects through a base of a
// different size; that report is about the engine, so it is switched off for this program.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

// Allocations the engine keeps for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore\nleak:libfontconfig\nleak:libQt6Gui\nleak:libQt6Core\nleak:"
           "libdbus\nleak:libglib\n";
}
