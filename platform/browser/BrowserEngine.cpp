#include "browser/BrowserEngine.h"

#include "win/DebugLog.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QWebEngineUrlScheme>
#include <cstdlib>
#include <unistd.h>

namespace zv::browser
{
namespace
{
bool g_prepared = false;
bool g_sandboxOff = false;
} // namespace

void prepareBrowserEngine(const EngineSettings& settings)
{
    if (g_prepared)
        return;
    g_prepared = true;
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
    {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        g_sandboxOff = true;
        ZVLogWarning("running as root: the embedded browser's sandbox is switched off");
    }
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    flags += " --disable-gpu --disable-spell-checking --disable-pdf-extension";
    if (settings.remoteDebuggingPort > 0)
        flags += " --remote-debugging-port=" + QByteArray::number(settings.remoteDebuggingPort);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    for (const std::string& name : settings.schemes)
    {
        QWebEngineUrlScheme scheme(QByteArray::fromStdString(name));
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                        QWebEngineUrlScheme::CorsEnabled);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
}

bool browserEnginePrepared()
{
    return g_prepared;
}

bool sandboxDisabledForRoot()
{
    return g_sandboxOff;
}
} // namespace zv::browser
