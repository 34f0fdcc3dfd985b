#pragma once
// A browser in a window: loads pages (ours through custom schemes), exchanges messages with the
// page in both directions, runs scripts with a result and captures the page as an image. The page
// side is a script injected before the page's own: window.zvHost.postMessage(name, payload) and
// window.zvHost.request(name, payload) → Promise of the host's answer; the host's messages arrive
// at window.zvHost.onMessage(name, payload) when the page sets it.

#include "browser/ResourceHandler.h"

#include <QImage>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <string>

class QWidget;
class QWebEngineView;

namespace zv::browser
{
class BrowserView
{
public:
    // Answers a page request; the returned text goes back to the page's promise.
    using MessageHandler = std::function<QString(const QString& name, const QString& payload)>;

    explicit BrowserView(QWidget* parent = nullptr);
    ~BrowserView();
    BrowserView(const BrowserView&) = delete;
    BrowserView& operator=(const BrowserView&) = delete;

    QWebEngineView* widget() const;
    // Serves a scheme (registered at engine start-up) for this browser's pages.
    void setSchemeHandler(const std::string& scheme, ResourceHandler handler);
    void setMessageHandler(MessageHandler handler);

    void loadUrl(const QString& url, std::function<void(bool ok)> loaded = {});
    void loadHtml(const QString& html, const QString& baseUrl, std::function<void(bool ok)> loaded = {});
    void executeJavaScript(const QString& code, std::function<void(const QVariant& result)> done = {});
    // Calls the page's window.zvHost.onMessage(name, payload).
    void sendMessage(const QString& name, const QString& payload);
    void captureImage(std::function<void(const QImage&)> done);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
} // namespace zv::browser
