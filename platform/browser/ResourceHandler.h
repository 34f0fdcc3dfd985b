#pragma once
// What a custom scheme's handler is asked for and answers: the bytes of one resource.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zv::browser
{
struct ResourceRequest
{
    std::u16string url;
    std::string method;
};

struct ResourceResponse
{
    int status = 200;
    std::string mimeType = "text/html";
    std::string data;
};

// Fills the response and returns true, or returns false for "not found".
using ResourceHandler = std::function<bool(const ResourceRequest&, ResourceResponse&)>;
} // namespace zv::browser
