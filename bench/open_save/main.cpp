// bench_open_save: opens, regenerates and saves generated pages of 1 MB and 10 MB, then types
// 1,000 characters into each one edit at a time, printing the time per step, how the time
// per typed character grows from 1 MB to 10 MB, the run tree's catch-up with the edits, undo
// and redo per step, and peak memory per MB of source.
// bench_open_save --check FILE|FOLDER...: opens each file as a page (encoding detection
// included), saves it unedited to a temporary path and reports every file whose saved bytes
// differ from the original, with the first differing offset; exits 1 when any does.
#include "document/DocumentEditTypes.h"
#include "document/KernoDoc.h"
#include "editing/EditHistory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Millis(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

std::u16string PathText(const fs::path& p)
{
    return CString::FromUtf8(p.string()).GetString();
}

std::string ReadBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path ScratchFolder()
{
    fs::path p = fs::temp_directory_path() / ("bench_open_save." + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
}

// A page of about `bytes` bytes: paragraphs with links, tables and non-ASCII text.
std::string MakePage(std::size_t bytes)
{
    std::string page =
        "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>Bench</title></head>\r\n<body>\r\n";
    int n = 0;
    while (page.size() < bytes)
    {
        page += "<p class=\"c" + std::to_string(n % 7) + "\">Paragraph " + std::to_string(n) +
                " with <a href=\"page" + std::to_string(n % 50) +
                ".html\">a link</a>, caf\xc3\xa9 and \xe6\x97\xa5\xe6\x9c\xac.</p>\r\n";
        if (n % 20 == 0)
            page += "<table><tr><td>1</td><td>2</td></tr></table>\r\n";
        ++n;
    }
    page += "</body></html>\r\n";
    return page;
}

struct Figures
{
    double openMs = 0, generateMs = 0, saveMs = 0, typeUs = 0, commitUs = 0, catchUpMs = 0, undoUs = 0;
    double peakKBPerMB = 0;
};

Figures Measure(const fs::path& folder, std::size_t size)
{
    Figures f;
    const fs::path page = folder / ("page-" + std::to_string(size) + ".html");
    {
        std::ofstream out(page, std::ios::binary);
        out << MakePage(size);
    }
    KernoDoc doc;
    auto t = Clock::now();
    if (!doc.OnOpenDocument(PathText(page).c_str()))
    {
        std::fprintf(stderr, "cannot open %s\n", page.c_str());
        return f;
    }
    f.openMs = Millis(t);

    std::u16string source;
    t = Clock::now();
    doc.GenerateSource(source);
    f.generateMs = Millis(t);

    t = Clock::now();
    doc.SaveDocument(PathText(folder / "saved.html").c_str(), FALSE);
    f.saveMs = Millis(t);

    // Typing: one bracket and one inserted character per keystroke, in the middle of the page.
    const std::size_t at = source.size() / 2;
    // Opening is itself a step, one that puts the whole page back: undo stops short of it.
    const EditHistory* history = doc.GetUndoHistory();
    const int stepsBeforeEdits = history ? history->GetUndoCount() : 0;
    constexpr int kKeys = 1000;
    t = Clock::now();
    for (int i = 0; i < kKeys; ++i)
    {
        doc.BeginEdit(nullptr, DocEditType::kTyping);
        SourceSplice s{at + static_cast<std::size_t>(i), u"", u"x"};
        doc.ApplySplice(s, false);
        doc.EndEdit();
    }
    f.typeUs = Millis(t) * 1000.0 / kKeys;

    // The code view's commit: the whole text handed back after each keystroke (100 of them).
    // Only the document's part is timed; the code view's own insertion is not its cost.
    constexpr int kCommits = 100;
    doc.GenerateSource(source);
    double commitMs = 0;
    for (int i = 0; i < kCommits; ++i)
    {
        source.insert(at, 1, u'y');
        t = Clock::now();
        doc.ReplaceSourceText(source.data(), source.size(), DocEditType::kEditSource, FALSE);
        commitMs += Millis(t);
    }
    f.commitUs = commitMs * 1000.0 / kCommits;

    // The run tree catches up with all that typing when it is next asked for, changing only
    // the runs that differ.
    t = Clock::now();
    doc.GetRoot();
    f.catchUpMs = Millis(t);

    // Undo then redo the steps just made (the commits, then the typing), timed per step.
    constexpr int kMaxSteps = 200;
    const int stepsMade = history ? history->GetUndoCount() - stepsBeforeEdits : 0;
    int steps = 0;
    t = Clock::now();
    while (steps < std::min(kMaxSteps, stepsMade) && doc.CanUndo() && doc.Undo() == S_OK)
        ++steps;
    for (int i = 0; i < steps; ++i)
        doc.Redo();
    if (steps > 0)
        f.undoUs = Millis(t) * 1000.0 / (2.0 * steps);
    return f;
}

// Runs one size in a child so that its peak memory is its own.
bool MeasureInChild(const fs::path& folder, std::size_t size, Figures& f)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::close(fds[0]);
        Figures r = Measure(folder, size);
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        r.peakKBPerMB =
            static_cast<double>(usage.ru_maxrss) / (static_cast<double>(size) / (1024.0 * 1024.0));
        const bool ok = ::write(fds[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
        ::_exit(ok ? 0 : 1);
    }
    ::close(fds[1]);
    const bool ok = ::read(fds[0], &f, sizeof f) == static_cast<ssize_t>(sizeof f);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int RunBenchmark()
{
    const fs::path folder = ScratchFolder();
    const std::size_t sizes[] = {1u << 20, 10u << 20};
    Figures figures[2];
    std::printf("%-8s %10s %12s %10s %14s %16s %13s %14s %14s\n", "page", "open ms", "generate ms", "save ms",
                "type us/key", "commit us/key", "catch-up ms", "undo us/step", "peak KB/MB");
    for (int i = 0; i < 2; ++i)
    {
        if (!MeasureInChild(folder, sizes[i], figures[i]))
        {
            std::fprintf(stderr, "bench_open_save: the %zu-byte run failed\n", sizes[i]);
            fs::remove_all(folder);
            return 1;
        }
        const Figures& f = figures[i];
        std::printf("%-8s %10.1f %12.2f %10.1f %14.2f %16.1f %13.1f %14.2f %14.0f\n",
                    i == 0 ? "1 MB" : "10 MB", f.openMs, f.generateMs, f.saveMs, f.typeUs, f.commitUs,
                    f.catchUpMs, f.undoUs, f.peakKBPerMB);
    }
    std::printf(
        "growth 1 MB -> 10 MB: typing x%.2f, code-view commit x%.2f, undo/redo x%.2f (10x the source)\n",
        figures[1].typeUs / figures[0].typeUs, figures[1].commitUs / figures[0].commitUs,
        figures[1].undoUs / figures[0].undoUs);
    fs::remove_all(folder);
    return 0;
}

void CollectFiles(const fs::path& p, std::vector<fs::path>& out)
{
    std::error_code ec;
    if (fs::is_directory(p, ec))
    {
        for (const auto& e : fs::recursive_directory_iterator(p, ec))
            if (e.is_regular_file())
                out.push_back(e.path());
    }
    else
        out.push_back(p);
}

int RunCheck(int argc, char** argv)
{
    std::vector<fs::path> files;
    for (int i = 2; i < argc; ++i)
        CollectFiles(argv[i], files);
    const fs::path folder = ScratchFolder();
    const fs::path saved = folder / "saved";
    int differing = 0;
    for (const fs::path& file : files)
    {
        KernoDoc doc;
        doc.SetUserDocument(TRUE);
        if (!doc.OnOpenDocument(PathText(file).c_str()))
        {
            std::printf("%s: cannot be opened\n", file.c_str());
            ++differing;
            continue;
        }
        fs::remove(saved);
        if (!doc.SaveDocument(PathText(saved).c_str(), FALSE))
        {
            std::printf("%s: cannot be saved\n", file.c_str());
            ++differing;
            continue;
        }
        const std::string before = ReadBytes(file);
        const std::string after = ReadBytes(saved);
        if (before != after)
        {
            std::size_t at = 0;
            while (at < before.size() && at < after.size() && before[at] == after[at])
                ++at;
            std::printf("%s: differs at byte %zu (code page %d)\n", file.c_str(), at, doc.GetCodePage());
            ++differing;
        }
    }
    fs::remove_all(folder);
    std::printf("%zu files checked, %d differ\n", files.size(), differing);
    return differing ? 1 : 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::string(argv[1]) == "--check")
        return RunCheck(argc, argv);
    return RunBenchmark();
}
