// Linked into every test program: tests run windowless, with a scratch folder of their
// own, and under the sanitizer settings of the project, whether they are started by
// ctest or by hand.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

extern "C" const char* __lsan_default_options()
{
    return "suppressions=" ZV_SOURCE_DIR "/tests/lsan.supp:print_suppressions=0";
}

extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

namespace
{
struct TestEnvironment
{
    TestEnvironment()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // ctest runs the cases of one program in parallel processes: one folder each.
        const std::string scratch = ZV_TEST_TMP_DEFAULT "/" + std::to_string(getpid());
        setenv("ZV_TEST_TMP", scratch.c_str(), 0);
        std::error_code ignored;
        std::filesystem::create_directories(std::getenv("ZV_TEST_TMP"), ignored);
    }
} const testEnvironment;
} // namespace
