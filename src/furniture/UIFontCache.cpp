#include "furniture/UIFontCache.h"

#include "mfc/ui/CDC.h"
#include "mfc/ui/QtText.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <cstring>

namespace
{
UIFontCache* g_cache = nullptr;

UIFontEnvironment& environmentSetting()
{
    static UIFontEnvironment environment;
    return environment;
}

// Faces that count as installed whatever the face table holds.
bool isShellDialogFace(const std::u16string& face)
{
    return face == u"MS Shell Dlg" || face == u"MS Shell Dlg 2";
}

std::u16string lookupKey(const std::u16string& face)
{
    std::u16string key = face.substr(0, 256);
    for (char16_t c : key)
        if (c > 128)
            return key;
    for (char16_t& c : key)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return key;
}

void setFace(LOGFONT& lf, const std::u16string& face)
{
    std::memset(lf.lfFaceName, 0, sizeof(lf.lfFaceName));
    const size_t n = std::min<size_t>(face.size(), LF_FACESIZE - 1);
    std::copy_n(face.data(), n, lf.lfFaceName);
}

bool isDoubleByteCharSet(BYTE cs)
{
    return cs == SHIFTJIS_CHARSET || cs == HANGUL_CHARSET || cs == GB2312_CHARSET ||
           cs == CHINESEBIG5_CHARSET;
}

struct ScriptRow
{
    QFontDatabase::WritingSystem system;
    BYTE charSet;
    const char16_t* scriptName;
};

// The scripts a face covers, as the character sets and script names of the font enumeration.
constexpr ScriptRow kScripts[] = {
    {QFontDatabase::Latin, ANSI_CHARSET, u"Western"},
    {QFontDatabase::Greek, GREEK_CHARSET, u"Greek"},
    {QFontDatabase::Cyrillic, RUSSIAN_CHARSET, u"Cyrillic"},
    {QFontDatabase::Hebrew, HEBREW_CHARSET, u"Hebrew"},
    {QFontDatabase::Arabic, ARABIC_CHARSET, u"Arabic"},
    {QFontDatabase::Thai, THAI_CHARSET, u"Thai"},
    {QFontDatabase::Vietnamese, VIETNAMESE_CHARSET, u"Vietnamese"},
    {QFontDatabase::Japanese, SHIFTJIS_CHARSET, u"Japanese"},
    {QFontDatabase::Korean, HANGUL_CHARSET, u"Hangul"},
    {QFontDatabase::SimplifiedChinese, GB2312_CHARSET, u"CHINESE_GB2312"},
    {QFontDatabase::TraditionalChinese, CHINESEBIG5_CHARSET, u"CHINESE_BIG5"},
    {QFontDatabase::Symbol, SYMBOL_CHARSET, u"Symbol"},
};
} // namespace

size_t UIFontCache::LogFontHash::operator()(const LOGFONT& lf) const
{
    // The numeric part (28 bytes) four bytes at a time, then the face name, times 33.
    unsigned char bytes[28];
    static_assert(offsetof(LOGFONT, lfFaceName) == 28);
    std::memcpy(bytes, &lf, 28);
    uint32_t hash = 0;
    for (int group = 0; group < 7; ++group)
        for (int i = 0; i < 4; ++i)
            hash = hash * 33 + bytes[group * 4 + i];
    for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i)
        hash = hash * 33 + lf.lfFaceName[i];
    return hash;
}

bool UIFontCache::LogFontEqual::operator()(const LOGFONT& a, const LOGFONT& b) const
{
    if (std::memcmp(&a, &b, 28) != 0)
        return false;
    for (int i = 0; i < LF_FACESIZE; ++i)
    {
        if (a.lfFaceName[i] != b.lfFaceName[i])
            return false;
        if (!a.lfFaceName[i])
            return true;
    }
    return true;
}

UIFontCache::UIFontCache(const UIFontEnvironment& environment)
{
    fill(environment);
}

UIFontCache::~UIFontCache()
{
    // The slots only wrap handles of the font map or stock fonts.
    for (auto& kind : m_slots)
        for (auto& slot : kind)
            if (slot)
                slot->Detach();
}

void UIFontCache::enumerateFaces()
{
    for (const QString& family : QFontDatabase::families())
    {
        if (family.startsWith(u'@'))
            continue;
        const std::u16string face = zv::ui::toU16(family);
        const bool fixed = QFontDatabase::isFixedPitch(family);
        const bool scalable = QFontDatabase::isScalable(family);
        auto& chain = m_faces[lookupKey(face)];
        const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
        for (const ScriptRow& row : kScripts)
        {
            if (!systems.contains(row.system))
                continue;
            chain.push_back(FontFaceInfo{face, row.scriptName, row.charSet,
                                         static_cast<BYTE>(fixed ? FIXED_PITCH : VARIABLE_PITCH),
                                         static_cast<BYTE>(scalable ? OUT_STROKE_PRECIS : 0),
                                         scalable ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE});
        }
        if (chain.empty())
            m_faces.erase(lookupKey(face));
    }
}

void UIFontCache::attachKind(int kind, const LOGFONT& logFont)
{
    HFONT handle = GetFontHandle(logFont);
    m_slots[kind][0] = std::make_unique<CFont>();
    if (handle)
        m_slots[kind][0]->Attach(handle);
}

void UIFontCache::fill(const UIFontEnvironment& env)
{
    {
        CClientDC screen(nullptr);
        m_dpi = screen.GetDeviceCaps(LOGPIXELSY);
        if (m_dpi <= 0)
            m_dpi = 96;
    }
    enumerateFaces();

    const QFont appFont = QApplication::font();
    const std::u16string uiFace = env.uiFaceName.empty() ? zv::ui::toU16(appFont.family()) : env.uiFaceName;
    const std::u16string themeFace =
        env.themeFaceName.empty() ? zv::ui::toU16(appFont.family()) : env.themeFaceName;
    const int themeSize = env.themeTextSize > 0 ? env.themeTextSize : QFontInfo(appFont).pixelSize();

    LOGFONT base{};
    base.lfWeight = FW_NORMAL;
    base.lfCharSet = env.uiCharSet;
    base.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    LOGFONT theme = base;
    theme.lfHeight = -themeSize;
    setFace(theme, themeFace.substr(0, 31));
    auto interfaceFont = [&](int height, const std::u16string& face) {
        LOGFONT lf = base;
        lf.lfHeight = height;
        setFace(lf, face);
        return lf;
    };
    auto points = [&](int pt) { return -(pt * m_dpi / 72); };

    m_slots[6][0] = std::make_unique<CFont>();
    m_slots[6][0]->Attach(GetStockObject(SYSTEM_FONT));
    m_slots[7][0] = std::make_unique<CFont>();
    m_slots[7][0]->Attach(GetStockObject(SYSTEM_FIXED_FONT));
    m_slots[8][0] = std::make_unique<CFont>();
    m_slots[8][0]->Attach(GetStockObject(ANSI_FIXED_FONT));

    const bool shellDlg2 = uiFace == u"MS Shell Dlg 2";
    // The Windows-version special cases (Korean on 5.2, old GB18030 support) never apply here.
    attachKind(1, interfaceFont(points(isDoubleByteCharSet(env.uiCharSet) ? 9 : 7),
                                shellDlg2 || env.uiCharSet != ANSI_CHARSET ? uiFace : u"Small Fonts"));
    attachKind(2, theme);
    attachKind(4, theme);
    attachKind(5, theme);
    attachKind(0, theme);
    const bool cjk = env.cjkLanguage || isDoubleByteCharSet(env.uiCharSet);
    attachKind(10, interfaceFont(points(cjk ? 9 : 8) - (shellDlg2 ? 1 : 0), uiFace));
    attachKind(9, interfaceFont(points(13), uiFace));
    attachKind(3, env.uiCharSet == ANSI_CHARSET ? interfaceFont(points(10), u"Arial")
                                                : interfaceFont(points(13), uiFace));
    attachKind(11, interfaceFont(points(20), env.uiCharSet == ANSI_CHARSET ? u"Arial" : uiFace));

    m_sourceCodeFaceUsable = IsFaceUsable(u"Tarnell Mono");
}

HFONT UIFontCache::FindFont(const LOGFONT& logFont) const
{
    auto it = m_fontMap.find(logFont);
    return it == m_fontMap.end() ? nullptr : static_cast<HFONT>(it->second->GetSafeHandle());
}

HFONT UIFontCache::GetFontHandle(const LOGFONT& logFont)
{
    if (HFONT found = FindFont(logFont))
        return found;
    auto font = std::make_unique<CFont>();
    if (!font->CreateFontIndirect(&logFont))
    {
        CFont* fallback = m_slots[0][0].get();
        return fallback ? static_cast<HFONT>(fallback->GetSafeHandle()) : nullptr;
    }
    const HFONT handle = *font;
    m_fontMap.emplace(logFont, std::move(font));
    return handle;
}

CFont* UIFontCache::GetFont(UINT kind, UINT styleFlags)
{
    if (kind >= kKinds || styleFlags >= kStyles)
        return nullptr;
    if (m_slots[kind][styleFlags])
        return m_slots[kind][styleFlags].get();
    CFont* base = m_slots[kind][0].get();
    if (!base || !base->GetSafeHandle())
        return nullptr;
    LOGFONT lf{};
    base->GetLogFont(&lf);
    if (styleFlags & 1)
        lf.lfWeight = FW_BOLD;
    if (styleFlags & 2)
        lf.lfItalic = 1;
    if (styleFlags & 4)
        lf.lfQuality = ANTIALIASED_QUALITY;
    if (styleFlags & 8)
        lf.lfUnderline = 1;
    auto variant = std::make_unique<CFont>();
    if (HFONT handle = GetFontHandle(lf))
        variant->Attach(handle);
    m_slots[kind][styleFlags] = std::move(variant);
    return m_slots[kind][styleFlags].get();
}

const std::vector<FontFaceInfo>* UIFontCache::FindFaceInfo(const std::u16string& face) const
{
    auto it = m_faces.find(lookupKey(face));
    return it == m_faces.end() ? nullptr : &it->second;
}

const std::u16string* UIFontCache::GetInstalledFaceName(const std::u16string& face) const
{
    if (isShellDialogFace(face))
        return &face;
    const std::vector<FontFaceInfo>* chain = FindFaceInfo(face);
    return chain && !chain->empty() ? &chain->front().faceName : nullptr;
}

std::u16string UIFontCache::GetInstalledFaceNameOrEmpty(const std::u16string& face) const
{
    const std::u16string* name = GetInstalledFaceName(face);
    return name ? *name : std::u16string();
}

const FontFaceInfo* UIFontCache::FindFaceForCharset(const std::u16string& face, int charSet) const
{
    const std::vector<FontFaceInfo>* chain = FindFaceInfo(face);
    if (!chain || chain->empty())
        return nullptr;
    if (charSet != -1 && charSet != DEFAULT_CHARSET)
        for (const FontFaceInfo& info : *chain)
            if (info.charSet == charSet)
                return &info;
    return &chain->front();
}

void UIFontCache::AppendScriptName(std::u16string& face, int charSet) const
{
    for (char16_t& c : face)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    const std::vector<FontFaceInfo>* chain = FindFaceInfo(face);
    if (!chain)
        return;
    for (const FontFaceInfo& info : *chain)
        if (info.charSet == charSet)
        {
            face += u" (" + info.scriptName + u")";
            return;
        }
}

bool UIFontCache::ListFaces(const std::function<bool(const std::u16string&)>& callback,
                            BYTE pitchAndFamilyMask, BYTE outPrecisionMask, int charSet) const
{
    auto matches = [&](const FontFaceInfo& info) {
        return (info.pitchAndFamily & pitchAndFamilyMask) == pitchAndFamilyMask &&
               (info.outPrecision & outPrecisionMask) == outPrecisionMask;
    };
    for (const auto& [key, chain] : m_faces)
    {
        if (charSet == DEFAULT_CHARSET)
        {
            if (!chain.empty() && matches(chain.front()) && !callback(chain.front().faceName))
                return false;
            continue;
        }
        for (const FontFaceInfo& info : chain)
        {
            if (!matches(info))
                continue;
            if (charSet == -1)
            {
                if (!callback(info.faceName + u" (" + info.scriptName + u")"))
                    return false;
            }
            else if (info.charSet == charSet)
            {
                if (!callback(info.faceName))
                    return false;
                break;
            }
        }
    }
    return true;
}

bool UIFontCache::ForEachFace(const std::function<bool(const std::u16string&)>& callback,
                              int32_t fontTypeMask) const
{
    for (const auto& [key, chain] : m_faces)
        if (!chain.empty() && (fontTypeMask == 0 || (chain.front().fontType & fontTypeMask)) &&
            !callback(chain.front().faceName))
            return false;
    return true;
}

bool UIFontCache::IsFaceUsable(const std::u16string& face)
{
    const std::vector<FontFaceInfo>* chain = FindFaceInfo(face);
    if (!chain || chain->empty())
        return false;
    LOGFONT lf{};
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = ANSI_CHARSET;
    setFace(lf, face.substr(0, 31));
    CClientDC dc(nullptr);
    CFont* font = CFont::FromHandle(GetFontHandle(lf));
    if (!font)
        return false;
    CFont* old = dc.SelectObject(font);
    TEXTMETRIC tm{};
    const bool ok = dc.GetTextMetrics(&tm) != FALSE;
    dc.SelectObject(old);
    return ok;
}

void SetUIFontEnvironment(const UIFontEnvironment& environment)
{
    environmentSetting() = environment;
}

UIFontCache* GetUIFontCache()
{
    if (!g_cache)
        g_cache = new UIFontCache(environmentSetting());
    return g_cache;
}

void DestroyUIFontCache()
{
    delete g_cache;
    g_cache = nullptr;
}
