#pragma once
// Runs a dialog from the program's own templates with a script inside its modal loop,
// message boxes answered from the test queue, and saves a picture of it for review.

#include "mfc/ui/CDialog.h"
#include "mfc/ui/DialogTemplate.h"
#include "mfc/ui/MessageBox.h"

#include <QDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace uitest
{
class DialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zv::ui::setResourceFolder(ZV_SOURCE_DIR "/resources");
        zv::ui::setMessageBoxTestMode(true);
        zv::ui::clearShownMessageBoxes();
    }
    void TearDown() override { zv::ui::setMessageBoxTestMode(false); }
};

// Runs `script` once the dialog is up.
inline INT_PTR RunScripted(CDialog& dialog, std::function<void()> script)
{
    QTimer::singleShot(0, [&dialog, script] {
        if (!dialog.m_hWnd)
            return;
        script();
    });
    return dialog.DoModal();
}

inline void SavePicture(CWnd& wnd, const char* name)
{
    const QString dir = QString::fromLocal8Bit(qgetenv("ZV_TEST_TMP"));
    if (!dir.isEmpty() && QDir().mkpath(dir) && wnd.GetWidget())
        wnd.GetWidget()->grab().save(dir + QStringLiteral("/") + QString::fromLatin1(name));
}
} // namespace uitest
