#include "css/StyleEditabilityHandler.h"

#include "css/StyleFolder.h"
#include "mfc/CString.h"

#include <filesystem>
#include <unistd.h>

namespace css
{

bool StyleEditabilityHandler::CanEditStyleSheet(const std::u16string& url, bool ask)
{
    if (url.empty())
        return true;
    std::u16string path = url.rfind(u"file:", 0) == 0 ? StyleFileURLToPath(url) : url;
    if (path.find(u"://") != std::u16string::npos || path.empty())
        return false; // a server's sheet is never written here
    const std::string local = Utf16ToUtf8(path);
    std::error_code error;
    if (!std::filesystem::exists(local, error))
    {
        if (!ask)
            return true;
        size_t slash = path.find_last_of(u"/\\");
        return m_prompt && m_prompt(slash == std::u16string::npos ? path : path.substr(slash + 1));
    }
    return ::access(local.c_str(), W_OK) == 0;
}

} // namespace css
