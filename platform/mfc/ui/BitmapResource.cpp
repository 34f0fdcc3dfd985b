#include "mfc/ui/BitmapResource.h"

#include "mfc/ui/DialogTemplate.h"
#include "win/WinBitmap.h"

#include <filesystem>

namespace zv::ui
{
std::string bitmapResourcePath(LPCTSTR lpszResourceName)
{
    if (!lpszResourceName)
        return {};
    std::string name;
    if (IS_INTRESOURCE(lpszResourceName))
    {
        name = std::to_string(reinterpret_cast<ULONG_PTR>(lpszResourceName));
    }
    else
    {
        // Names are plain names, never paths; the rest of the name stays ASCII like the ids.
        for (const char16_t* c = lpszResourceName; *c; ++c)
        {
            if (*c == u'/' || *c == u'\\' || *c == u'.' || *c < 0x20 || *c > 0x7E)
                return {};
            name += static_cast<char>(*c);
        }
        if (name.empty())
            return {};
    }
    // The locale folder the dialog templates come from.
    const std::filesystem::path localeFolder =
        std::filesystem::path(templatePath(u"0")).parent_path().parent_path();
    return (localeFolder / "images" / (name + ".png")).string();
}

QImage loadBitmapResource(LPCTSTR lpszResourceName)
{
    const std::string path = bitmapResourcePath(lpszResourceName);
    QImage image;
    if (path.empty() || !image.load(QString::fromStdString(path), "PNG") || image.isNull())
        return {};
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}
} // namespace zv::ui
