#include "browser/BrowserView.h"

#include "browser/HostBridge.h"

#include <QBuffer>
#include <QFile>
#include <QPointer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <map>

namespace zv::browser
{
namespace
{
// The page side: the web channel's client, then our small host object over it.
const char kBridgeScript[] = R"JS(
(function () {
  if (window.zvHost) return;
  var pending = [];
  var host = {
    onMessage: null,
    postMessage: function (name, payload) { host.request(name, payload); },
    request: function (name, payload) {
      return new Promise(function (resolve) {
        var call = function (bridge) { bridge.request(String(name), String(payload === undefined ? '' : payload), resolve); };
        if (host._bridge) call(host._bridge); else pending.push(call);
      });
    }
  };
  window.zvHost = host;
  new QWebChannel(qt.webChannelTransport, function (channel) {
    host._bridge = channel.objects.zvHostBridge;
    host._bridge.message.connect(function (name, payload) {
      if (typeof host.onMessage === 'function') host.onMessage(name, payload);
    });
    pending.forEach(function (call) { call(host._bridge); });
    pending = [];
  });
})();
)JS";

class SchemeHandler : public QWebEngineUrlSchemeHandler
{
public:
    explicit SchemeHandler(ResourceHandler handler, QObject* parent)
        : QWebEngineUrlSchemeHandler(parent), m_handler(std::move(handler))
    {}

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const QString url = job->requestUrl().toString();
        ResourceRequest request{std::u16string(reinterpret_cast<const char16_t*>(url.utf16()), url.size()),
                                job->requestMethod().toStdString()};
        ResourceResponse response;
        if (!m_handler || !m_handler(request, response))
        {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* buffer = new QBuffer(job);
        buffer->setData(QByteArray::fromStdString(response.data));
        buffer->open(QIODevice::ReadOnly);
        job->reply(QByteArray::fromStdString(response.mimeType), buffer);
    }

private:
    ResourceHandler m_handler;
};

QString channelClientScript()
{
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}
} // namespace

struct BrowserView::Impl
{
    QPointer<QWebEngineView> view;
    QWebEngineProfile* profile = nullptr;
    QWebEnginePage* page = nullptr;
    QWebChannel* channel = nullptr;
    HostBridge* bridge = nullptr;
    std::map<std::string, SchemeHandler*> schemes;
};

BrowserView::BrowserView(QWidget* parent) : m_impl(std::make_unique<Impl>())
{
    m_impl->view = new QWebEngineView(parent);
    // Each browser has its own in-memory profile, so scheme handlers never cross between views.
    m_impl->profile = new QWebEngineProfile(m_impl->view);
    m_impl->page = new QWebEnginePage(m_impl->profile, m_impl->view);
    m_impl->view->setPage(m_impl->page);
    m_impl->bridge = new HostBridge(m_impl->page);
    m_impl->channel = new QWebChannel(m_impl->page);
    m_impl->channel->registerObject(QStringLiteral("zvHostBridge"), m_impl->bridge);
    m_impl->page->setWebChannel(m_impl->channel);

    QWebEngineScript script;
    script.setName(QStringLiteral("zvHostBridge"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(channelClientScript() + QString::fromUtf8(kBridgeScript));
    m_impl->page->scripts().insert(script);
}

BrowserView::~BrowserView()
{
    if (m_impl->view)
    {
        // The page must go before its profile.
        m_impl->view->setPage(nullptr);
        delete m_impl->page;
        delete m_impl->view.data();
    }
}

QWebEngineView* BrowserView::widget() const
{
    return m_impl->view;
}

void BrowserView::setSchemeHandler(const std::string& scheme, ResourceHandler handler)
{
    const QByteArray name = QByteArray::fromStdString(scheme);
    if (auto it = m_impl->schemes.find(scheme); it != m_impl->schemes.end())
    {
        m_impl->profile->removeUrlSchemeHandler(it->second);
        delete it->second;
        m_impl->schemes.erase(it);
    }
    auto* h = new SchemeHandler(std::move(handler), m_impl->profile);
    m_impl->profile->installUrlSchemeHandler(name, h);
    m_impl->schemes[scheme] = h;
}

void BrowserView::setMessageHandler(MessageHandler handler)
{
    m_impl->bridge->setHandler(std::move(handler));
}

namespace
{
void onceLoaded(QWebEnginePage* page, std::function<void(bool)> loaded)
{
    if (!loaded)
        return;
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(page, &QWebEnginePage::loadFinished, page, [connection, loaded](bool ok) {
        QObject::disconnect(*connection);
        loaded(ok);
    });
}
} // namespace

void BrowserView::loadUrl(const QString& url, std::function<void(bool)> loaded)
{
    onceLoaded(m_impl->page, std::move(loaded));
    m_impl->page->load(QUrl(url));
}

void BrowserView::loadHtml(const QString& html, const QString& baseUrl, std::function<void(bool)> loaded)
{
    onceLoaded(m_impl->page, std::move(loaded));
    m_impl->page->setHtml(html, QUrl(baseUrl));
}

void BrowserView::executeJavaScript(const QString& code, std::function<void(const QVariant&)> done)
{
    if (done)
        m_impl->page->runJavaScript(code, QWebEngineScript::MainWorld,
                                    [done](const QVariant& v) { done(v); });
    else
        m_impl->page->runJavaScript(code, QWebEngineScript::MainWorld);
}

void BrowserView::sendMessage(const QString& name, const QString& payload)
{
    emit m_impl->bridge->message(name, payload);
}

void BrowserView::captureImage(std::function<void(const QImage&)> done)
{
    if (done)
        done(m_impl->view ? m_impl->view->grab().toImage() : QImage());
}
} // namespace zv::browser
