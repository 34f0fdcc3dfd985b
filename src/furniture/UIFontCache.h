#pragma once
// The interface fonts of every window: twelve kinds (0-11) built once, style variants (1 bold,
// 2 italic, 4 antialiased, 8 underline) made on demand, one shared font per LOGFONT, and the table
// of installed faces for the font menus and pickers. Windows never delete what they get.

#include "mfc/ui/CGdiObject.h"
#include "win/WinUser.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

// The international state the fonts depend on (set at start-up from the international helpers),
// and the theme's interface font.
struct UIFontEnvironment
{
    BYTE uiCharSet = ANSI_CHARSET;
    std::u16string uiFaceName; // empty: the application's interface font
    std::u16string uiLanguage = u"enu";
    bool cjkLanguage = false;     // Japanese, Korean or Chinese interface
    std::u16string themeFaceName; // empty: the application's interface font
    int themeTextSize = 0;        // pixels; 0: the application's interface font
};

struct FontFaceInfo
{
    std::u16string faceName;
    std::u16string scriptName;
    BYTE charSet = 0;
    BYTE pitchAndFamily = 0;
    BYTE outPrecision = 0;
    int32_t fontType = 0;
};

class UIFontCache
{
public:
    static constexpr int kKinds = 12;
    static constexpr int kStyles = 16;

    explicit UIFontCache(const UIFontEnvironment& environment);
    ~UIFontCache();
    UIFontCache(const UIFontCache&) = delete;
    UIFontCache& operator=(const UIFontCache&) = delete;

    CFont* GetFont(UINT kind, UINT styleFlags);
    HFONT GetFontHandle(const LOGFONT& logFont);
    HFONT FindFont(const LOGFONT& logFont) const;
    int PointsToPixels(int points) const { return points * m_dpi / 72; }
    int PixelsToPoints(int pixels) const { return pixels * 72 / m_dpi; }
    int GetDpi() const { return m_dpi; }

    const std::vector<FontFaceInfo>* FindFaceInfo(const std::u16string& face) const;
    // The face as the installed font writes it; null when not installed.
    const std::u16string* GetInstalledFaceName(const std::u16string& face) const;
    std::u16string GetInstalledFaceNameOrEmpty(const std::u16string& face) const;
    const FontFaceInfo* FindFaceForCharset(const std::u16string& face, int charSet) const;
    void AppendScriptName(std::u16string& face, int charSet) const;
    bool ListFaces(const std::function<bool(const std::u16string&)>& callback, BYTE pitchAndFamilyMask,
                   BYTE outPrecisionMask, int charSet) const;
    bool ForEachFace(const std::function<bool(const std::u16string&)>& callback, int32_t fontTypeMask) const;
    bool IsFaceUsable(const std::u16string& face);
    bool IsSourceCodeFaceUsable() const { return m_sourceCodeFaceUsable; }

private:
    struct LogFontHash
    {
        size_t operator()(const LOGFONT& lf) const;
    };
    struct LogFontEqual
    {
        bool operator()(const LOGFONT& a, const LOGFONT& b) const;
    };

    void fill(const UIFontEnvironment& environment);
    void enumerateFaces();
    void attachKind(int kind, const LOGFONT& logFont);

    int m_dpi = 96;
    bool m_sourceCodeFaceUsable = false;
    std::unordered_map<LOGFONT, std::unique_ptr<CFont>, LogFontHash, LogFontEqual> m_fontMap;
    std::map<std::u16string, std::vector<FontFaceInfo>> m_faces;
    std::unique_ptr<CFont> m_slots[kKinds][kStyles];
};

// Set before the first GetUIFontCache; later changes apply at the next start, as the fonts are
// never rebuilt while the program runs.
void SetUIFontEnvironment(const UIFontEnvironment& environment);
UIFontCache* GetUIFontCache();
void DestroyUIFontCache();
