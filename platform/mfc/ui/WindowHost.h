#pragma once
// The Qt side of a window: a widget subclass that hands its events to the window layer, which
// turns them into messages for the window's procedure. Any widget class can be hosted.

#include <QEvent>
#include <QWidget>
#include <optional>

struct WindowRecord;

namespace zv::ui
{
class WindowHost
{
public:
    virtual ~WindowHost() = default;
    // Qt's own handling of the event, used as the window's default processing.
    virtual bool baseEvent(QEvent* event) = 0;
    virtual QWidget* hostWidget() = 0;

    WindowRecord* m_record = nullptr;
};

// The result of translating an event: nullopt lets Qt handle it as usual.
std::optional<bool> translateEvent(WindowHost& host, QEvent* event);
void hostDestroyed(WindowHost& host);

template <class Base> class HostedWidget : public Base, public WindowHost
{
public:
    using Base::Base;
    ~HostedWidget() override { hostDestroyed(*this); }

    bool baseEvent(QEvent* event) override { return Base::event(event); }
    QWidget* hostWidget() override { return this; }

protected:
    bool event(QEvent* event) override
    {
        if (m_record)
        {
            if (std::optional<bool> handled = translateEvent(*this, event))
                return *handled;
        }
        return Base::event(event);
    }
};
} // namespace zv::ui
