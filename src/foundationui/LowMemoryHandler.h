#pragma once
// Warns once that memory is running low. Its idler sleeps (suspended priority) until
// something wakes it by raising its priority; the next idle pass shows the warning, and the
// idler goes back to sleep.

#include "furniture/IdleProcessor.h"

#include <functional>

class LowMemoryHandler
{
public:
    // The optional warning: profile value name and message by resource id, dialog template,
    // remembered when answered.
    struct Warning
    {
        UINT profileValueNameId = 2104;
        UINT messageId = 15809;
        UINT templateId = 20504;
    };
    using ShowWarning = std::function<void(const Warning&)>;

    class Idler : public IdleHandler
    {
    public:
        Idler();
        // 1 while the warning is already up (a nested idle pass), else shows it and answers 0.
        int OnIdle() override;
    };

    // The application installs the optional-dialog presenter; without one nothing is shown.
    static void SetShowWarning(ShowWarning show);
    static Idler& GetIdler();
    static bool IsShowing();
};
