#include "win/DebugLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace
{
std::mutex g_logMutex;
std::string g_logFile;
} // namespace

void ZVSetLogFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_logFile = path;
}

void ZVLogWarning(const char* format, ...)
{
    char line[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);

    std::lock_guard<std::mutex> lock(g_logMutex);
    std::fprintf(stderr, "zelvane: warning: %s\n", line);
    if (!g_logFile.empty())
    {
        if (FILE* f = std::fopen(g_logFile.c_str(), "a"))
        {
            std::fprintf(f, "warning: %s\n", line);
            std::fclose(f);
        }
    }
}
