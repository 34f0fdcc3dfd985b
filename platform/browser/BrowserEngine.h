#pragma once
// Start-up of the embedded browser engine. Custom schemes must be registered before the
// application object exists, so prepareBrowserEngine runs first thing in main (and in tests).

#include <string>
#include <vector>

namespace zv::browser
{
struct EngineSettings
{
    // Schemes whose pages our handlers serve ("zv"); they behave as secure, local origins.
    std::vector<std::string> schemes;
    // The engine's remote debugging port; 0 leaves it off.
    int remoteDebuggingPort = 0;
};

// Registers the schemes and the engine switches. Running as root, Chromium's sandbox cannot start:
// only then is it switched off, and the log says so.
void prepareBrowserEngine(const EngineSettings& settings);
bool browserEnginePrepared();
bool sandboxDisabledForRoot();
} // namespace zv::browser
