// bench_parse_html [FILE|FOLDER...]: parse-to-run-tree speed in MB/s against libxml2's HTML
// parser and gumbo, side by side in one run, with peak heap per MB of source; the tokenizer
// alone is shown beside them.
// What is timed, the same for all three: one round starts from the page's UTF-8 bytes in memory
// and ends with the tree freed. Ours decodes the bytes to UTF-16 (the text a document holds),
// builds the run tree with the repairs off and frees it with its factory; libxml2 reads the
// bytes with htmlReadMemory and frees the document; gumbo parses them and destroys its output.
// Each parser runs in batches, each in a process of its own: a first round, cold (every page
// of memory the heap needs is new to the process), then timed warm rounds that meet the heap as
// the parser's own last round left it. Sharing one process would measure the neighbour: a heap
// another parser has just freed changes the next one's speed by up to 1.7x either way (the
// allocator first sorts the neighbour's millions of freed chunks). Batches of the three take
// turns for a few seconds, so that a busy machine weighs on all three alike; each figure is the
// median. The peak is the growth of the resident size over a cold round.
// The tokenizer figure reads already decoded text and builds nothing; it is for comparison only.
// bench_parse_html --check FILE|FOLDER...: parses every file with the repairs off, writes the
// unmodified tree back and reports each file whose text differs from its input (with the first
// differing offset), or whose written text parses into another tree.
#include "runmodel/HTMLParser.h"
#include "runmodel/ParseWriteSupport.h"

#include <gumbo.h>
#include <libxml/HTMLparser.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
// Counts what the tokenizer reports; reads like a document context (raw text in script and style).
class CountingContext : public IHTMLParserContext
{
public:
    CountingContext(const char16_t* text, std::size_t size) : m_p(text), m_end(text + size)
    {
        SetCurrentHandler(&CountingContext::Read, this);
    }
    static char16_t Read(void* self)
    {
        auto* c = static_cast<CountingContext*>(self);
        return c->m_p < c->m_end ? *c->m_p++ : kEndOfInput;
    }
    int GetCodePage() override { return 65001; }
    BOOL IsMarkupContent() override { return !m_raw; }
    BOOL IsScriptTextContent() override { return m_raw; }
    BOOL LookupEntity(const char16_t* name, char16_t* ch, const char16_t** extra) override
    {
        static const std::u16string amp = u"amp", lt = u"lt", gt = u"gt", nbsp = u"nbsp";
        const std::u16string* names[] = {&amp, &lt, &gt, &nbsp};
        const char16_t chars[] = {u'&', u'<', u'>', 0xA0};
        for (int i = 0; i < 4; ++i)
            if (*names[i] == name)
            {
                *ch = chars[i];
                *extra = names[i]->c_str();
                return 1;
            }
        return IHTMLParserContext::LookupEntity(name, ch, extra);
    }
    BOOL BeginStartTag(const char16_t* name) override
    {
        ++events;
        m_pendingRaw = IsRawName(name);
        return 1;
    }
    BOOL EndStartTag(const char16_t*) override
    {
        m_raw = m_pendingRaw;
        return 1;
    }
    BOOL BeginEndTag(const char16_t*) override
    {
        ++events;
        m_raw = false;
        return 1;
    }
    BOOL SetAttribute(const char16_t*, const char16_t*, const char16_t*, const char16_t*) override
    {
        ++events;
        return 1;
    }
    char16_t AddChar(char16_t ch) override
    {
        ++chars;
        return ch;
    }
    BOOL AddDirective(int, const char16_t*, int, BOOL) override
    {
        ++events;
        return 1;
    }
    int Report(const char*, const char16_t*) override { return 0; }
    std::size_t events = 0;
    std::size_t chars = 0;

private:
    static bool IsRawName(const char16_t* n)
    {
        std::u16string s;
        for (; *n; ++n)
            s.push_back(*n >= u'A' && *n <= u'Z' ? *n + 32 : *n);
        return s == u"script" || s == u"style";
    }
    const char16_t* m_p;
    const char16_t* m_end;
    bool m_raw = false;
    bool m_pendingRaw = false;
};

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// UTF-8 to UTF-16 without validation beyond what keeps every byte: a bad byte becomes itself.
std::u16string Widen(const std::string& bytes)
{
    // No byte gives more than one unit (four give two), so the text is written in place and
    // cut to its length: no growth checks per unit.
    std::u16string out(bytes.size(), u'\0');
    char16_t* o = out.data();
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    for (std::size_t i = 0; i < size;)
    {
        // Eight ASCII bytes at a time while they last.
        while (i + 8 <= size)
        {
            std::uint64_t word;
            std::memcpy(&word, in + i, 8);
            if (word & 0x8080808080808080ull)
                break;
            for (int k = 0; k < 8; ++k)
                o[k] = in[i + k];
            o += 8;
            i += 8;
        }
        if (i == size)
            break;
        unsigned char c = in[i];
        if (c < 0x80)
        {
            *o++ = c;
            ++i;
            continue;
        }
        int n = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        bool ok = n >= 0 && i + n < size;
        std::uint32_t cp = n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; ok && k <= n; ++k)
        {
            unsigned char d = in[i + k];
            ok = (d >> 6) == 2;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (!ok)
        {
            *o++ = c;
            ++i;
            continue;
        }
        if (cp >= 0x10000)
        {
            cp -= 0x10000;
            *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
            *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        }
        else
            *o++ = static_cast<char16_t>(cp);
        i += n + 1;
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

std::string LargePage(std::size_t targetBytes)
{
    const std::string head =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Catalogue</title>"
        "<link rel=\"stylesheet\" href=\"site.css\"><style>body{margin:0} .x>p{color:#333}</style>"
        "</head>\n<body class=\"page\">\n";
    const std::string row =
        "<div class=\"item\" id=\"i%d\"><h2><a href=\"/items/%d?ref=list&amp;page=2\" title=\"Item\">Item "
        "&#8220;%d&#8221;</a></h2>\n<p>Some <b>bold</b> and <i>italic</i> text &amp; an entity, a "
        "&lt;tag&gt; "
        "and <span style=\"color: red\">colour</span>.<br>Second line with <img src=\"img/%d.png\" alt=\"\" "
        "width=\"32\" height=\"32\"></p>\n<!-- item %d --><ul><li>One</li><li>Two<li>Three</ul>\n"
        "<table border=\"0\"><tr><td>Cell</td><td align=right>42</td></tr></table>\n"
        "<script>if (a < b && c > d) { document.write('<p>' + a + '</p>'); }</script></div>\n";
    std::string page = head;
    char buffer[2048];
    for (int i = 0; page.size() < targetBytes; ++i)
    {
        std::snprintf(buffer, sizeof buffer, row.c_str(), i, i, i, i, i);
        page += buffer;
    }
    return page + "</body></html>\n";
}

template <class Fn> double RoundSeconds(Fn&& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What one process measured of one parser: its first round (cold: every page the heap needs is
// new to the process), the growth of the resident size over that round, then `rounds` more
// (warm: the heap as the parser's own last round left it).
struct Batch
{
    double coldSeconds = 0;
    double peakGrowthMb = 0;
    std::vector<double> warmSeconds;
};

// Runs in a child process, so that every allocator (ours, libxml2's, gumbo's) is counted and
// each parser meets only its own heap. False when the child failed.
template <class Fn> bool RunBatch(Fn&& run, int rounds, Batch& out)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const std::size_t count = static_cast<std::size_t>(rounds) + 2;
    pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        std::vector<double> values;
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        values.push_back(RoundSeconds(run));
        getrusage(RUSAGE_SELF, &after);
        values.push_back(static_cast<double>(after.ru_maxrss - before.ru_maxrss) / 1024.0);
        for (int i = 0; i < rounds; ++i)
            values.push_back(RoundSeconds(run));
        const auto bytes = static_cast<ssize_t>(values.size() * sizeof(double));
        _exit(write(fds[1], values.data(), static_cast<std::size_t>(bytes)) == bytes ? 0 : 1);
    }
    close(fds[1]);
    std::vector<double> values(count);
    const auto bytes = static_cast<ssize_t>(count * sizeof(double));
    const bool ok = pid >= 0 && read(fds[0], values.data(), static_cast<std::size_t>(bytes)) == bytes;
    close(fds[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    if (!ok)
        return false;
    out.coldSeconds = values[0];
    out.peakGrowthMb = values[1];
    out.warmSeconds.assign(values.begin() + 2, values.end());
    return true;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <class Fn> double Throughput(const std::string& bytes, Fn&& run)
{
    const double mb = static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
    int rounds = 0;
    double seconds = 0;
    auto start = std::chrono::steady_clock::now();
    do
    {
        run();
        ++rounds;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (seconds < 1.0 && rounds < 1000);
    return mb * rounds / seconds;
}

void Compare(const std::string& label, const std::string& bytes)
{
    const std::u16string text = Widen(bytes);
    EntityCodec codec(65001);
    auto ours = [&] {
        const std::u16string decoded = Widen(bytes);
        RunFactory factory(u"_RunFactory_Bench", 0x10000);
        RunList root;
        zvtest::ParseWithoutRepairs(factory, root, codec, decoded);
        factory.FreeChildren(&root);
    };
    auto tokens = [&] {
        CountingContext context(text.data(), text.size());
        HTMLParser parser(&context, 0);
        parser.Parse();
    };
    auto libxml = [&] {
        htmlDocPtr doc =
            htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, "UTF-8",
                           HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
        xmlFreeDoc(doc);
    };
    auto gumbo = [&] {
        GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, bytes.data(), bytes.size());
        gumbo_destroy_output(&kGumboDefaultOptions, out);
    };
    const double mb = std::max(static_cast<double>(bytes.size()) / (1024.0 * 1024.0), 1e-9);
    // Batches of the three take turns, each in a process of its own (see the top of the file).
    struct Figures
    {
        std::vector<double> cold, warm, peak;
    } figures[3];
    const int orders[2][3] = {{0, 1, 2}, {2, 1, 0}};
    const auto begin = std::chrono::steady_clock::now();
    for (std::size_t batch = 0;
         batch < 200 &&
         (batch < 3 || std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() < 8.0);
         ++batch)
    {
        for (int which : orders[batch % 2])
        {
            Batch measured;
            const bool ok = which == 0   ? RunBatch(ours, 3, measured)
                            : which == 1 ? RunBatch(libxml, 3, measured)
                                         : RunBatch(gumbo, 3, measured);
            if (!ok)
            {
                std::fprintf(stderr, "bench_parse_html: a measuring process failed\n");
                return;
            }
            Figures& f = figures[which];
            f.cold.push_back(measured.coldSeconds);
            f.peak.push_back(measured.peakGrowthMb / mb);
            f.warm.insert(f.warm.end(), measured.warmSeconds.begin(), measured.warmSeconds.end());
        }
    }
    const auto speeds = [&](const char* name, std::vector<double> Figures::*which) {
        const double ours = mb / Median(figures[0].*which), libxml = mb / Median(figures[1].*which),
                     gumbo = mb / Median(figures[2].*which);
        std::printf("  %-5s run tree %6.1f MB/s  libxml2 %6.1f MB/s  gumbo %6.1f MB/s  ratio %.2fx libxml2, "
                    "%.2fx gumbo\n",
                    name, ours, libxml, gumbo, ours / libxml, ours / gumbo);
    };
    std::printf("%s (%.2f MB)\n", label.c_str(), bytes.size() / (1024.0 * 1024.0));
    speeds("warm", &Figures::warm);
    speeds("cold", &Figures::cold);
    std::printf("  peak heap per MB of source: run tree %.2f MB, libxml2 %.2f MB, gumbo %.2f MB; tokenizer "
                "alone %.1f MB/s\n",
                Median(figures[0].peak), Median(figures[1].peak), Median(figures[2].peak),
                Throughput(bytes, tokens));
}

void Collect(const std::filesystem::path& path, std::vector<std::filesystem::path>& files)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ec))
            if (entry.is_regular_file(ec))
                files.push_back(entry.path());
    }
    else
        files.push_back(path);
}

int Check(const std::vector<std::filesystem::path>& files)
{
    zvtest::StNoRewriting noRewriting;
    EntityCodec codec(65001);
    int bad = 0;
    for (const auto& file : files)
    {
        // Any file is accepted; bytes that are not UTF-8 are read one unit each.
        std::u16string text = Widen(ReadFile(file));
        // The document reader ends the input at U+FFFF and skips NULs before the parser.
        text.resize(std::min(text.size(), text.find(u'\xFFFF')));
        std::erase(text, u'\0');
        RunFactory factory(u"_RunFactory_Check", 0x10000);
        RunList root;
        zvtest::ParseWithoutRepairs(factory, root, codec, text);
        const std::u16string tree = zvtest::DescribeTree(&root);
        const std::u16string out = zvtest::WriteTree(root, codec, zvtest::LineEndModeOf(text));
        factory.FreeChildren(&root);
        if (out != text)
        {
            std::size_t at = 0;
            while (at < out.size() && at < text.size() && out[at] == text[at])
                ++at;
            // The writer puts every line end in the page's first form: say when that is all.
            const bool lineEndsOnly = out == zvtest::WithLineEnds(text, zvtest::LineEndModeOf(text));
            std::printf("differs: %s at offset %zu%s\n", file.string().c_str(), at,
                        lineEndsOnly ? " (line ends only: they are written in the page's first form)" : "");
            ++bad;
            continue;
        }
        zvtest::ParseWithoutRepairs(factory, root, codec, out);
        const bool sameTree = zvtest::DescribeTree(&root) == tree;
        factory.FreeChildren(&root);
        if (!sameTree)
        {
            std::printf("parses into another tree when written: %s\n", file.string().c_str());
            ++bad;
        }
    }
    std::printf("%zu files checked, %d differ\n", files.size(), bad);
    return bad ? 1 : 0;
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::filesystem::path> files;
    bool check = false;
    for (int i = 1; i < argc; ++i)
    {
        if (std::string(argv[i]) == "--check")
            check = true;
        else
            Collect(argv[i], files);
    }
    for (const auto& file : files)
    {
        if (!std::ifstream(file, std::ios::binary))
        {
            std::fprintf(stderr, "bench_parse_html: cannot read %s\n", file.string().c_str());
            return 2;
        }
    }
    if (check)
        return Check(files);
    xmlInitParser();
    Compare("generated page", LargePage(8 * 1024 * 1024));
    for (const auto& file : files)
        Compare(file.filename().string(), ReadFile(file));
    xmlCleanupParser();
    return 0;
}
