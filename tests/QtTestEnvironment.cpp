// One QApplication for a suite of window tests, made before the first test (windows need
// it); zv_add_test(... QT_APPLICATION ...) links it in.

#include <QApplication>
#include <QFont>
#include <gtest/gtest.h>

namespace
{
class QtEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = ZV_TEST_NAME;
        static char* argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
        // A fixed font keeps text metrics and pixels stable.
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    }
    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
    }

private:
    QApplication* m_app = nullptr;
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);
} // namespace
