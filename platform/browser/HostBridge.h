#pragma once
// The one object the page sees over the web channel.

#include <QObject>
#include <QString>
#include <functional>

namespace zv::browser
{
class HostBridge : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<QString(const QString&, const QString&)>;
    explicit HostBridge(QObject* parent = nullptr) : QObject(parent) {}
    void setHandler(Handler handler) { m_handler = std::move(handler); }

public slots:
    QString request(const QString& name, const QString& payload)
    {
        return m_handler ? m_handler(name, payload) : QString();
    }

signals:
    void message(const QString& name, const QString& payload);

private:
    Handler m_handler;
};
} // namespace zv::browser
