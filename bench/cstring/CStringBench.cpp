// CString is the string of nearly every interface in the program, so its common
// operations are measured against the standard UTF-16 string doing the same work.
// The peer runs in the same process; compare the rows pairwise (CString/… vs u16string/…).
#include "mfc/CString.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
const char16_t* const kWord = u"attribute";

void CStringAppend(benchmark::State& state)
{
    for (auto _ : state)
    {
        CString s;
        for (int i = 0; i < state.range(0); ++i)
            s += kWord;
        benchmark::DoNotOptimize(s.GetLength());
    }
}
void U16StringAppend(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::u16string s;
        for (int i = 0; i < state.range(0); ++i)
            s += kWord;
        benchmark::DoNotOptimize(s.size());
    }
}

void CStringFind(benchmark::State& state)
{
    CString s;
    for (int i = 0; i < state.range(0); ++i)
        s += kWord;
    s += u"needle";
    for (auto _ : state)
        benchmark::DoNotOptimize(s.Find(u"needle"));
}
void U16StringFind(benchmark::State& state)
{
    std::u16string s;
    for (int i = 0; i < state.range(0); ++i)
        s += kWord;
    s += u"needle";
    for (auto _ : state)
        benchmark::DoNotOptimize(s.find(u"needle"));
}

void CStringFormat(benchmark::State& state)
{
    for (auto _ : state)
    {
        CString s;
        s.Format(u"%s=\"%d\" (%.2f)", u"width", 640, 1.5);
        benchmark::DoNotOptimize(s.GetLength());
    }
}
void U16StringFormat(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::u16string s = u"width";
        s += u"=\"";
        for (char c : std::to_string(640))
            s += static_cast<char16_t>(c);
        s += u"\" (";
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f", 1.5);
        for (const char* p = buf; *p; ++p)
            s += static_cast<char16_t>(*p);
        s += u")";
        benchmark::DoNotOptimize(s.size());
    }
}

void CStringCompareNoCase(benchmark::State& state)
{
    CString a(u"Content-Type-Of-The-Document"), b(u"content-type-of-the-document");
    for (auto _ : state)
        benchmark::DoNotOptimize(a.CompareNoCase(b));
}
} // namespace

BENCHMARK(CStringAppend)->Arg(16)->Arg(4096);
BENCHMARK(U16StringAppend)->Arg(16)->Arg(4096);
BENCHMARK(CStringFind)->Arg(4096);
BENCHMARK(U16StringFind)->Arg(4096);
BENCHMARK(CStringFormat);
BENCHMARK(U16StringFormat);
BENCHMARK(CStringCompareNoCase);

// Prints, after the usual table, CString's time over the standard string's for each pair.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            m_times[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }
    void printRatios() const
    {
        for (const auto& [name, time] : m_times)
        {
            if (name.rfind("CString", 0) != 0)
                continue;
            auto peer = m_times.find("U16String" + name.substr(7));
            if (peer != m_times.end() && time > 0)
                std::printf("ratio %-28s CString is %.2fx the speed of std::u16string\n", name.c_str(),
                            peer->second / time);
        }
    }

private:
    std::map<std::string, double> m_times;
};

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
