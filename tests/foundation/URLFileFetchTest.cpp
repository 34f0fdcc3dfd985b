#include "foundation/MailAndCrashLogs.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{
// Answers one HTTP request on 127.0.0.1 with a fixed status and body.
class OneShotHttpServer
{
public:
    OneShotHttpServer(int status, std::string body) : m_status(status), m_body(std::move(body))
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_socket, 1) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~OneShotHttpServer()
    {
        ::shutdown(m_socket, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_socket);
    }
    std::string URL(const char* path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    int Port() const { return m_port; }

private:
    void Serve()
    {
        const int client = ::accept(m_socket, nullptr, nullptr);
        if (client < 0)
            return;
        std::string request;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos)
        {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        const std::string reply =
            "HTTP/1.1 " + std::to_string(m_status) + (m_status == 200 ? " OK" : " Not Found") +
            "\r\nContent-Length: " + std::to_string(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body;
        ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::close(client);
    }

    int m_status;
    std::string m_body;
    int m_socket = -1;
    int m_port = 0;
    std::thread m_thread;
};

// The loopback servers are reached directly, whatever proxy the environment names.
const bool g_noProxy = ::setenv("no_proxy", "127.0.0.1,localhost", 1) == 0;

std::string ReadAll(const CString& path)
{
    std::ifstream in(path.ToUtf8(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(URLFileFetchTest, WebURLsAreFetchedIntoACacheFileKeptUntilReleased)
{
    struct Case
    {
        const char* name;
        const char* urlPath;
        const char* fileName;
    };
    const Case cases[] = {
        {"named file", "/feeds/data.json?x=1", "data.json"},
        {"no extension becomes xml", "/feeds/news", "news.xml"},
        {"folder URL", "/", "index.xml"},
    };
    ASSERT_TRUE(g_noProxy);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string body(5000, 'b'); // more than one read
        OneShotHttpServer server(200, body);
        ASSERT_NE(server.Port(), 0);
        CString path;
        void* lock = nullptr;
        ASSERT_TRUE(GetLocalFileForURL(CString::FromUtf8(server.URL(c.urlPath)), path, &lock, false));
        ASSERT_NE(lock, nullptr);
        EXPECT_EQ(std::filesystem::path(path.ToUtf8()).filename().string(), c.fileName);
        EXPECT_EQ(ReadAll(path), body);
        ReleaseURLCacheLock(lock);
        EXPECT_FALSE(std::filesystem::exists(path.ToUtf8()));
    }
}

TEST(URLFileFetchTest, FailuresLeaveNoPathAndNoLock)
{
    OneShotHttpServer notFound(404, "gone");
    ASSERT_NE(notFound.Port(), 0);
    struct Case
    {
        const char* name;
        std::string url;
    };
    const Case cases[] = {
        {"server error status", notFound.URL("/missing.xml")},
        {"protocol that is never fetched", "dict://127.0.0.1/x"},
        {"nothing listening", "http://127.0.0.1:1/x.xml"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CString path = u"stale";
        void* lock = reinterpret_cast<void*>(1);
        EXPECT_FALSE(GetLocalFileForURL(CString::FromUtf8(c.url), path, &lock, true));
        EXPECT_TRUE(path.IsEmpty());
        EXPECT_EQ(lock, nullptr);
    }
}
} // namespace
