#pragma once
// The diagnostic log of the platform layer: one line per message on stderr and, when a log
// file was chosen, appended to that file as well.

#include <string>

void ZVLogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Empty turns the file off.
void ZVSetLogFile(const std::string& path);
