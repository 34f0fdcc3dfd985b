// Program entry: answers --version without starting the window system, otherwise
// opens the main window. With no display the offscreen platform is used so the same
// binary serves tests, screenshots and automation.
#include "DocumentPreferenceBridge.h"
#include "document/DocumentEditingServices.h"
#include "prefs/KernoPreferences.h"

#include <QApplication>
#include <QMainWindow>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
bool hasDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}
} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--version") == 0)
        {
            std::printf("Zelvane %s\n", ZV_VERSION);
            return 0;
        }
    }

    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if ((!platform || !*platform) && !hasDisplay())
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelvane"));
    QApplication::setApplicationVersion(QStringLiteral(ZV_VERSION));

    KernoPreferences& preferences = GetPreferences();
    preferences.LoadAll(false, false, false);
    CopyPreferencesToDocuments(preferences);
    // Read "Active Document Undo" once, after the preferences are in place.
    DocumentEditingServices editingServices;
    SetEditingServices(&editingServices);

    QMainWindow mainWindow;
    mainWindow.setWindowTitle(QStringLiteral("Zelvane"));
    mainWindow.resize(1200, 800);
    mainWindow.show();
    const int status = app.exec();
    SetEditingServices(nullptr);
    preferences.SaveAll(false);
    return status;
}
