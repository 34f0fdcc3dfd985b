// Style sheet parsing and cascade speed.
//   bench_parse_css [FILE|FOLDER...]   lex-and-build throughput (a generated large sheet when no
//                                      file is given) beside lightningcss and css-tree run on the
//                                      same files, then the cascade for 1,000 and 10,000 elements
//   bench_parse_css --check FILE|FOLDER...  reports every sheet whose re-serialised text differs
//                                      from its input; exits 1 when any does
// Peers come from bench/parse_css/setup-peers BUILD_DIR (or ZV_PEERS_DIR). Every parser is
// timed on parsing alone: ours lexes, builds and frees the tree; the peers run in one node
// process started before any timing, and peers.mjs stops lightningcss right after its parse
// (its JavaScript entry would otherwise optimise and print the whole sheet as well). The
// ratios are speeds: "ours 2.40x css-tree" means ours parses 2.4 times as fast.
#include "css/StyleLookupTable.h"
#include "css/StyleMatchElement.h"
#include "css/StyleParser.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace
{

// UTF-8 to UTF-16; a byte that is no part of a valid sequence becomes U+DC80 + byte, so
// that writing the text back as UTF-8 (the same way) gives the file's own bytes.
std::u16string decodeUtf8(const std::string& bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    size_t i = 0;
    auto cont = [&](size_t k) {
        return k < bytes.size() && (static_cast<unsigned char>(bytes[k]) & 0xC0) == 0x80;
    };
    while (i < bytes.size())
    {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        uint32_t cp = 0;
        size_t len = 0;
        if (c < 0x80)
        {
            cp = c;
            len = 1;
        }
        else if ((c & 0xE0) == 0xC0 && c >= 0xC2 && cont(i + 1))
        {
            cp = (c & 0x1Fu) << 6 | (bytes[i + 1] & 0x3F);
            len = 2;
        }
        else if ((c & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2))
        {
            cp = (c & 0x0Fu) << 12 | (bytes[i + 1] & 0x3Fu) << 6 | (bytes[i + 2] & 0x3F);
            len = (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) ? 3 : 0;
        }
        else if ((c & 0xF8) == 0xF0 && cont(i + 1) && cont(i + 2) && cont(i + 3))
        {
            cp = (c & 0x07u) << 18 | (bytes[i + 1] & 0x3Fu) << 12 | (bytes[i + 2] & 0x3Fu) << 6 |
                 (bytes[i + 3] & 0x3F);
            len = (cp >= 0x10000 && cp <= 0x10FFFF) ? 4 : 0;
        }
        if (len == 0)
        {
            out.push_back(static_cast<char16_t>(0xDC80 + c));
            ++i;
            continue;
        }
        if (cp >= 0x10000)
        {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        }
        else
            out.push_back(static_cast<char16_t>(cp));
        i += len;
    }
    return out;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<fs::path> collectFiles(const std::vector<std::string>& args)
{
    std::vector<fs::path> files;
    for (const std::string& a : args)
    {
        fs::path p(a);
        if (fs::is_directory(p))
        {
            std::vector<fs::path> found;
            for (const auto& e : fs::recursive_directory_iterator(p))
                if (e.is_regular_file() && e.path().extension() == ".css")
                    found.push_back(e.path());
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        }
        else
            files.push_back(p);
    }
    return files;
}

int check(const std::vector<fs::path>& files)
{
    int differing = 0;
    for (const fs::path& file : files)
    {
        std::ifstream probe(file, std::ios::binary);
        if (!probe)
        {
            std::printf("%s: cannot be read\n", file.c_str());
            ++differing;
            continue;
        }
        std::u16string text = decodeUtf8(readFile(file));
        css::StyleParser::UnderConstructionStack builder(text);
        std::u16string written = builder.BuildStyleSheet()->GetWholeText();
        if (written != text)
        {
            size_t at = 0;
            while (at < text.size() && at < written.size() && text[at] == written[at])
                ++at;
            std::printf("%s: differs at UTF-16 offset %zu\n", file.c_str(), at);
            ++differing;
        }
    }
    std::printf("%zu sheet(s) checked, %d differ or cannot be read\n", files.size(), differing);
    return differing ? 1 : 0;
}

// A sheet the size of a large site's, written the ways sheets in the wild are.
std::string generateSheet(size_t rules)
{
    std::mt19937 rng(7);
    const char* tags[] = {"div", "p", "a", "ul", "li", "span", "h1", "h2", "table", "td", "img", "section"};
    const char* props[] = {"color: #3a3a3a",
                           "margin: 0 auto",
                           "padding: 4px 8px 4px 8px",
                           "font: italic bold 12px/1.5 \"Helvetica Neue\", Arial, sans-serif",
                           "background: url(\"img/bg.png\") no-repeat 0 0",
                           "border: 1px solid rgba(0, 0, 0, .2)",
                           "width: calc(100% - 20px)",
                           "-webkit-transition: opacity .3s ease-in-out",
                           "display: none !important",
                           "*zoom: 1",
                           "opacity: .5",
                           "line-height: 1.42857143",
                           "text-decoration: none"};
    std::string out = "@charset \"utf-8\";\n/* generated sheet */\n";
    for (size_t r = 0; r < rules; ++r)
    {
        if (r % 200 == 0)
            out += "@media screen and (min-width: 768px) {\n";
        size_t selectors = 1 + rng() % 3;
        for (size_t s = 0; s < selectors; ++s)
        {
            if (s)
                out += ", ";
            out += tags[rng() % std::size(tags)];
            if (rng() % 2)
                out += ".c" + std::to_string(rng() % 500);
            if (rng() % 3 == 0)
                out += std::string(" > ") + tags[rng() % std::size(tags)] + ":hover";
        }
        out += r % 7 ? " {\n" : "{";
        size_t decls = 1 + rng() % 6;
        for (size_t d = 0; d < decls; ++d)
            out += std::string(r % 7 ? "  " : "") + props[rng() % std::size(props)] + (r % 7 ? ";\n" : ";");
        out += "}\n";
        if (r % 200 == 199)
            out += "}\n";
        if (r % 50 == 0)
            out += "/* section " + std::to_string(r) + " */\n";
    }
    return out;
}

// The median of the single parses of half a second or more (at least five): on a busy machine
// a mean takes in every time the process waited for a core; the peers are timed the same way.
double parseMs(const std::u16string& text)
{
    auto once = [&] {
        css::StyleParser::UnderConstructionStack builder(text);
        auto sheet = builder.BuildStyleSheet();
        return sheet->GetRules()->GetCount();
    };
    for (int i = 0; i < 2; ++i)
        once();
    std::vector<double> times;
    auto start = Clock::now();
    do
    {
        auto before = Clock::now();
        once();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
    } while (times.size() < 5 || Clock::now() - start < std::chrono::milliseconds(500));
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

std::map<std::pair<std::string, std::string>, double> runPeers(const std::vector<fs::path>& files,
                                                               const fs::path& peersDir)
{
    std::map<std::pair<std::string, std::string>, double> times;
    if (!fs::exists(peersDir / "node_modules"))
    {
        static bool told = false;
        if (!std::exchange(told, true))
            std::printf("(peers not installed: run bench/parse_css/setup-peers BUILD_DIR)\n");
        return times;
    }
    std::string command = "ZV_PEERS_DIR='" + peersDir.string() + "' node '" ZV_BENCH_SOURCE_DIR "/peers.mjs'";
    for (const fs::path& f : files)
        command += " '" + f.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return times;
    char line[4096];
    while (fgets(line, sizeof line, pipe))
    {
        std::string s(line);
        size_t a = s.find('\t'), b = s.find('\t', a + 1);
        if (a == std::string::npos || b == std::string::npos)
            continue;
        times[{s.substr(0, a), s.substr(a + 1, b - a - 1)}] = std::stod(s.substr(b + 1));
    }
    pclose(pipe);
    return times;
}

class BenchElement : public css::StyleMatchElement
{
public:
    std::u16string tag;
    std::vector<std::pair<std::u16string, std::u16string>> attributes;
    BenchElement* parent = nullptr;
    BenchElement* previous = nullptr;

    std::u16string_view GetTagName() const override { return tag; }
    bool GetAttribute(std::u16string_view name, std::u16string& value) const override
    {
        for (const auto& [n, v] : attributes)
            if (n == name)
            {
                value = v;
                return true;
            }
        return false;
    }
    size_t GetAttributeCount() const override { return attributes.size(); }
    const StyleMatchElement* GetMatchParent() const override { return parent; }
    const StyleMatchElement* GetPreviousSibling() const override { return previous; }
};

std::u16string widen(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

double cascadeMs(css::StyleLookupTable& table, size_t elements)
{
    std::mt19937 rng(11);
    const char* tags[] = {"div", "p", "a", "ul", "li", "span", "h1", "h2", "table", "td", "img", "section"};
    std::vector<std::unique_ptr<BenchElement>> page;
    page.reserve(elements);
    std::vector<BenchElement*> lastChild(elements, nullptr);
    for (size_t i = 0; i < elements; ++i)
    {
        auto e = std::make_unique<BenchElement>();
        e->tag = widen(tags[rng() % std::size(tags)]);
        if (rng() % 2)
        {
            std::string classes = "c";
            classes += std::to_string(rng() % 500);
            classes += " c";
            classes += std::to_string(rng() % 500);
            e->attributes.push_back({u"class", widen(classes)});
        }
        if (rng() % 20 == 0)
        {
            std::string id = "i";
            id += std::to_string(i);
            e->attributes.push_back({u"id", widen(id)});
        }
        if (i > 0)
        {
            // Depth stays realistic (about 10-20) whatever the page size.
            size_t parentIndex = i - 1 - rng() % std::min<size_t>(i, 8);
            e->parent = page[parentIndex].get();
            e->previous = lastChild[parentIndex];
            lastChild[parentIndex] = e.get();
        }
        page.push_back(std::move(e));
    }
    auto start = Clock::now();
    size_t entries = 0;
    for (const auto& e : page)
    {
        css::StyleSet* set = table.GetStyleSetForRun(*e, css::StyleLookupTable::kCombinators);
        entries += set->GetCount();
        set->Release();
    }
    std::chrono::duration<double, std::milli> elapsed = Clock::now() - start;
    if (entries == 0)
        std::printf("(no element matched any rule)\n");
    return elapsed.count();
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--check")
    {
        std::vector<fs::path> files = collectFiles({args.begin() + 1, args.end()});
        if (files.empty())
        {
            std::fprintf(stderr, "usage: bench_parse_css --check FILE|FOLDER...\n");
            return 2;
        }
        return check(files);
    }

    fs::path self = fs::canonical("/proc/self/exe").parent_path();
    std::vector<fs::path> files = collectFiles(args);
    if (files.empty())
    {
        fs::path generated = self / "generated-large.css";
        std::ofstream(generated, std::ios::binary) << generateSheet(12000);
        files.push_back(generated);
    }
    const char* peersEnv = std::getenv("ZV_PEERS_DIR");
    fs::path peersDir = peersEnv ? fs::path(peersEnv) : self / "peers";
    // Ours and the peers take turns, three rounds, and each keeps its median round: a load that
    // comes and goes on the machine then weighs on both sides alike.
    constexpr int kRounds = 3;
    std::vector<std::vector<double>> oursRounds(files.size());
    std::map<std::pair<std::string, std::string>, std::vector<double>> peerRounds;
    for (int round = 0; round < kRounds; ++round)
    {
        for (size_t i = 0; i < files.size(); ++i)
            oursRounds[i].push_back(parseMs(decodeUtf8(readFile(files[i]))));
        for (const auto& [key, ms] : runPeers(files, peersDir))
            peerRounds[key].push_back(ms);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? -1.0 : v[v.size() / 2];
    };

    std::printf("%-32s %8s %9s %8s %9s %9s  %s\n", "file", "KiB", "ours ms", "MB/s", "css-tree", "lightning",
                "speed ratios");
    for (size_t fileIndex = 0; fileIndex < files.size(); ++fileIndex)
    {
        const fs::path& file = files[fileIndex];
        std::string bytes = readFile(file);
        double ours = median(oursRounds[fileIndex]);
        auto peerMs = [&](const char* name) {
            auto it = peerRounds.find({name, file.string()});
            return it == peerRounds.end() ? -1.0 : median(it->second);
        };
        double tree = peerMs("css-tree"), light = peerMs("lightningcss");
        auto ratio = [&](double theirs) {
            char text[32];
            if (theirs > 0 && ours > 0)
                std::snprintf(text, sizeof text, "%.2fx", theirs / ours);
            else
                std::snprintf(text, sizeof text, "-");
            return std::string(text);
        };
        std::string name = file.filename().string();
        std::printf("%-32s %8.1f %9.2f %8.1f %9.2f %9.2f  ours %s css-tree, %s lightningcss\n",
                    name.substr(0, 32).c_str(), bytes.size() / 1024.0, ours,
                    ours > 0 ? bytes.size() / (1024.0 * 1024.0) / (ours / 1000.0) : 0.0, tree, light,
                    ratio(tree).c_str(), ratio(light).c_str());
    }

    // Cascade: 2,000 rules against pages of 1,000 and 10,000 elements.
    css::StyleParser::UnderConstructionStack builder(decodeUtf8(generateSheet(2000)));
    css::StyleLookupTable table;
    table.SetMedium(u"screen", {1024, 768}); // a desktop-sized view, so the @media rules count
    table.AddStyleSheet(builder.BuildStyleSheet().release(), 0);
    table.Rebuild();
    double small = cascadeMs(table, 1000);
    double large = cascadeMs(table, 10000);
    std::printf("cascade, %zu indexed selectors: 1,000 elements %.2f ms, 10,000 elements %.2f ms, "
                "growth %.2fx for 10x the elements (%.2f per element ratio)\n",
                table.GetIndexedSelectorCount(), small, large, large / small,
                (large / 10000) / (small / 1000));
    return 0;
}
