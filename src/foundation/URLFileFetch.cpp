#include "foundation/URLFileFetch.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace fs = std::filesystem;

namespace
{
struct URLCacheLock
{
    fs::path folder;
};

// The cache file's name: the URL's last path segment, kept to safe characters.
std::string cacheFileName(const std::string& url)
{
    std::string rest = url.substr(0, url.find_first_of("?#"));
    const std::size_t scheme = rest.find("://");
    if (scheme != std::string::npos)
        rest = rest.substr(scheme + 3);
    const std::size_t slash = rest.find('/');
    std::string name = slash == std::string::npos ? std::string() : rest.substr(rest.rfind('/') + 1);
    for (char& c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_'))
            c = '_';
    if (name.empty() || name == "." || name == "..")
        name = "index";
    return name;
}

std::size_t writeToFile(char* data, std::size_t size, std::size_t count, void* file)
{
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
}

void removeFolder(const fs::path& folder)
{
    std::error_code ec;
    fs::remove_all(folder, ec);
}
} // namespace

bool FetchURLToCacheFile(const CString& url, CString& path, void** cacheLock, bool reload)
{
    path.Empty();
    if (cacheLock)
        *cacheLock = nullptr;
    static std::once_flag curlInit;
    std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    const std::string urlText = url.ToUtf8();
    std::string folderTemplate = (fs::temp_directory_path() / "zelvane-url-XXXXXX").string();
    if (!::mkdtemp(folderTemplate.data())) // 0700: the cache is this user's alone
        return false;
    auto lock = std::make_unique<URLCacheLock>();
    lock->folder = folderTemplate;
    fs::path file = lock->folder / cacheFileName(urlText);

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    std::FILE* out = curl ? std::fopen(file.c_str(), "wb") : nullptr;
    if (!out)
    {
        removeFolder(lock->folder);
        return false;
    }
    curl_slist* headers = reload ? curl_slist_append(nullptr, "Cache-Control: no-cache") : nullptr;
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, urlText.c_str());
    // A URL from a page must never reach local files or other protocols, not even by redirect.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https,ftp,ftps");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp,ftps");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 2048L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &writeToFile);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, out);
    if (headers)
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    const CURLcode result = curl_easy_perform(h);
    const bool written = std::fclose(out) == 0;
    curl_slist_free_all(headers);
    if (result != CURLE_OK || !written)
    {
        removeFolder(lock->folder);
        return false;
    }

    // Readers pick their parser by extension; a nameless download is taken as XML.
    if (file.extension().empty())
    {
        fs::path withExtension = file;
        withExtension += ".xml";
        std::error_code ec;
        fs::copy_file(file, withExtension, fs::copy_options::overwrite_existing, ec);
        if (ec)
        {
            removeFolder(lock->folder);
            return false;
        }
        file = withExtension;
    }
    path = CString::FromUtf8(file.string());
    if (cacheLock)
        *cacheLock = lock.release();
    return true;
}

void ReleaseURLCacheFile(void* cacheLock)
{
    std::unique_ptr<URLCacheLock> lock(static_cast<URLCacheLock*>(cacheLock));
    if (lock)
        removeFolder(lock->folder);
}
