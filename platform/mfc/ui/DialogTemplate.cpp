#include "mfc/ui/DialogTemplate.h"

#include "mfc/ui/QtText.h"
#include "mfc/ui/WindowApi.h"
#include "mfc/ui/WindowLayerInternal.h"

#include <QFile>
#include <QRect>
#include <QWidget>
#include <QXmlStreamReader>
#include <map>
#include <optional>
#include <vector>

namespace zv::ui
{
namespace
{
std::string& folderSetting()
{
#ifdef ZV_DEFAULT_RESOURCE_DIR
    static std::string folder = ZV_DEFAULT_RESOURCE_DIR;
#else
    static std::string folder = "resources";
#endif
    return folder;
}

std::string& localeSetting()
{
    static std::string locale = "en_US";
    return locale;
}

struct Property
{
    QString text;
    QRect rect;
    bool boolean = false;
    long long number = 0;
    bool hasRect = false;
};

struct ControlSpec
{
    QString qtClass;
    std::map<QString, Property> props;
    QStringList items;
};

struct DialogSpec
{
    std::map<QString, Property> props;
    std::vector<ControlSpec> controls;
};

struct StyleName
{
    const char* name;
    DWORD value;
};

constexpr StyleName kStyleNames[] = {
    {"WS_GROUP", WS_GROUP},
    {"WS_TABSTOP", WS_TABSTOP},
    {"WS_DISABLED", WS_DISABLED},
    {"WS_BORDER", WS_BORDER},
    {"WS_VSCROLL", WS_VSCROLL},
    {"WS_HSCROLL", WS_HSCROLL},
    {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS},
    {"WS_CLIPCHILDREN", WS_CLIPCHILDREN},
    {"BS_PUSHBUTTON", BS_PUSHBUTTON},
    {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON},
    {"BS_CHECKBOX", BS_CHECKBOX},
    {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX},
    {"BS_RADIOBUTTON", BS_RADIOBUTTON},
    {"BS_3STATE", BS_3STATE},
    {"BS_AUTO3STATE", BS_AUTO3STATE},
    {"BS_GROUPBOX", BS_GROUPBOX},
    {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON},
    {"BS_OWNERDRAW", BS_OWNERDRAW},
    {"ES_LEFT", ES_LEFT},
    {"ES_CENTER", ES_CENTER},
    {"ES_RIGHT", ES_RIGHT},
    {"ES_MULTILINE", ES_MULTILINE},
    {"ES_UPPERCASE", ES_UPPERCASE},
    {"ES_LOWERCASE", ES_LOWERCASE},
    {"ES_AUTOVSCROLL", ES_AUTOVSCROLL},
    {"ES_NOHIDESEL", ES_NOHIDESEL},
    {"ES_PASSWORD", ES_PASSWORD},
    {"ES_AUTOHSCROLL", ES_AUTOHSCROLL},
    {"ES_READONLY", ES_READONLY},
    {"ES_NUMBER", ES_NUMBER},
    {"ES_WANTRETURN", ES_WANTRETURN},
    {"SS_LEFT", SS_LEFT},
    {"SS_CENTER", SS_CENTER},
    {"SS_RIGHT", SS_RIGHT},
    {"SS_NOTIFY", SS_NOTIFY},
    {"LBS_NOTIFY", LBS_NOTIFY},
    {"LBS_SORT", LBS_SORT},
    {"LBS_MULTIPLESEL", LBS_MULTIPLESEL},
    {"LBS_EXTENDEDSEL", LBS_EXTENDEDSEL},
    {"CBS_SIMPLE", CBS_SIMPLE},
    {"CBS_DROPDOWN", CBS_DROPDOWN},
    {"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST},
    {"CBS_SORT", CBS_SORT},
    {"SBS_HORZ", SBS_HORZ},
    {"SBS_VERT", SBS_VERT},
    {"TBS_VERT", TBS_VERT},
    {"UDS_WRAP", UDS_WRAP},
    {"UDS_SETBUDDYINT", UDS_SETBUDDYINT},
    {"UDS_ALIGNRIGHT", UDS_ALIGNRIGHT},
    {"UDS_ARROWKEYS", UDS_ARROWKEYS},
    {"UDS_HORZ", UDS_HORZ},
    {"UDS_NOTHOUSANDS", UDS_NOTHOUSANDS},
    {"LVS_REPORT", LVS_REPORT},
    {"LVS_SINGLESEL", LVS_SINGLESEL},
    {"LVS_SHOWSELALWAYS", LVS_SHOWSELALWAYS},
    {"LVS_NOCOLUMNHEADER", LVS_NOCOLUMNHEADER},
    {"TVS_HASBUTTONS", TVS_HASBUTTONS},
    {"TVS_HASLINES", TVS_HASLINES},
    {"TVS_LINESATROOT", TVS_LINESATROOT},
    {"TVS_EDITLABELS", TVS_EDITLABELS},
    {"TVS_DISABLEDRAGDROP", TVS_DISABLEDRAGDROP},
    {"TVS_SHOWSELALWAYS", TVS_SHOWSELALWAYS},
    {"TVS_CHECKBOXES", TVS_CHECKBOXES},
    {"TVS_TRACKSELECT", TVS_TRACKSELECT},
    {"TVS_SINGLEEXPAND", TVS_SINGLEEXPAND},
    {"TVS_INFOTIP", TVS_INFOTIP},
    {"TVS_FULLROWSELECT", TVS_FULLROWSELECT},
    {"TVS_NOSCROLL", TVS_NOSCROLL},
    {"TVS_NOHSCROLL", TVS_NOHSCROLL},
    {"TCS_BOTTOM", TCS_BOTTOM},
    {"TCS_MULTILINE", TCS_MULTILINE},
    {"TCS_BUTTONS", TCS_BUTTONS},
    {"TCS_FLATBUTTONS", TCS_FLATBUTTONS},
    {"TCS_FIXEDWIDTH", TCS_FIXEDWIDTH},
    {"TCS_HOTTRACK", TCS_HOTTRACK},
    {"TCS_TOOLTIPS", TCS_TOOLTIPS},
    {"TCS_FOCUSNEVER", TCS_FOCUSNEVER},
    {"PBS_SMOOTH", PBS_SMOOTH},
    {"PBS_VERTICAL", PBS_VERTICAL},
    {"PBS_MARQUEE", PBS_MARQUEE},
};

std::optional<DWORD> parseStyle(const QString& text)
{
    DWORD style = 0;
    for (const QString& part : text.split(u'|', Qt::SkipEmptyParts))
    {
        const QString name = part.trimmed();
        bool found = false;
        for (const StyleName& s : kStyleNames)
            if (name == QLatin1String(s.name))
            {
                style |= s.value;
                found = true;
            }
        if (!found)
        {
            bool ok = false;
            const uint value = name.toUInt(&ok, 0);
            if (!ok)
                return std::nullopt;
            style |= value;
        }
    }
    return style;
}

// Reads <property name="…"> up to its end; the reader is on the property's start element.
void readProperty(QXmlStreamReader& xml, std::map<QString, Property>& props)
{
    const QString name = xml.attributes().value(QLatin1String("name")).toString();
    Property p;
    int depth = 1;
    QString current;
    while (depth > 0 && !xml.atEnd())
    {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement)
        {
            ++depth;
            current = xml.name().toString();
            if (current == QLatin1String("rect"))
                p.hasRect = true;
        }
        else if (token == QXmlStreamReader::EndElement)
            --depth;
        else if (token == QXmlStreamReader::Characters && !xml.isWhitespace())
        {
            const QString t = xml.text().toString();
            if (current == QLatin1String("x"))
                p.rect.moveLeft(t.toInt());
            else if (current == QLatin1String("y"))
                p.rect.moveTop(t.toInt());
            else if (current == QLatin1String("width"))
                p.rect.setWidth(t.toInt());
            else if (current == QLatin1String("height"))
                p.rect.setHeight(t.toInt());
            else if (current == QLatin1String("bool"))
                p.boolean = t == QLatin1String("true");
            else if (current == QLatin1String("number"))
                p.number = t.toLongLong();
            else
                p.text += t;
        }
    }
    props[name] = p;
}

void readItem(QXmlStreamReader& xml, ControlSpec& control)
{
    std::map<QString, Property> props;
    while (!xml.atEnd())
    {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("property"))
            readProperty(xml, props);
        else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("item"))
            break;
    }
    control.items << props[QStringLiteral("text")].text;
}

void readControl(QXmlStreamReader& xml, ControlSpec& control, DialogSpec& dialog)
{
    control.qtClass = xml.attributes().value(QLatin1String("class")).toString();
    while (!xml.atEnd())
    {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement)
        {
            if (xml.name() == QLatin1String("property"))
                readProperty(xml, control.props);
            else if (xml.name() == QLatin1String("item"))
                readItem(xml, control);
            else if (xml.name() == QLatin1String("widget"))
            {
                // Templates are flat, as the controls of a dialog are siblings; nested ones join them.
                ControlSpec child;
                readControl(xml, child, dialog);
                dialog.controls.push_back(std::move(child));
            }
        }
        else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("widget"))
            break;
    }
}

std::optional<DialogSpec> readTemplate(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QXmlStreamReader xml(&file);
    DialogSpec dialog;
    bool inDialog = false;
    while (!xml.atEnd())
    {
        const auto token = xml.readNext();
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("widget"))
        {
            if (!inDialog)
            {
                inDialog = true;
                continue;
            }
            ControlSpec control;
            readControl(xml, control, dialog);
            dialog.controls.push_back(std::move(control));
        }
        else if (inDialog && xml.name() == QLatin1String("property"))
            readProperty(xml, dialog.props);
    }
    if (xml.hasError() || !inDialog)
        return std::nullopt;
    return dialog;
}

struct ClassChoice
{
    std::u16string windowClass;
    DWORD style;
};

std::optional<ClassChoice> classFor(const ControlSpec& c)
{
    auto prop = [&](const char* name) -> const Property* {
        auto it = c.props.find(QLatin1String(name));
        return it == c.props.end() ? nullptr : &it->second;
    };
    const QString& q = c.qtClass;
    if (q == QLatin1String("QPushButton"))
    {
        const Property* def = prop("default");
        return ClassChoice{u"Button", def && def->boolean ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON};
    }
    if (q == QLatin1String("QCheckBox"))
        return ClassChoice{u"Button", BS_AUTOCHECKBOX};
    if (q == QLatin1String("QRadioButton"))
        return ClassChoice{u"Button", BS_AUTORADIOBUTTON};
    if (q == QLatin1String("QGroupBox"))
        return ClassChoice{u"Button", BS_GROUPBOX};
    if (q == QLatin1String("QLineEdit"))
        return ClassChoice{u"Edit", ES_AUTOHSCROLL | WS_BORDER};
    if (q == QLatin1String("QPlainTextEdit") || q == QLatin1String("QTextEdit"))
        return ClassChoice{u"Edit", ES_MULTILINE | WS_BORDER};
    if (q == QLatin1String("QLabel"))
        return ClassChoice{u"Static", SS_LEFT};
    if (q == QLatin1String("QListWidget"))
        return ClassChoice{u"ListBox", LBS_NOTIFY | WS_BORDER};
    if (q == QLatin1String("QComboBox"))
    {
        const Property* editable = prop("editable");
        return ClassChoice{u"ComboBox", editable && editable->boolean ? CBS_DROPDOWN : CBS_DROPDOWNLIST};
    }
    if (q == QLatin1String("QScrollBar"))
    {
        const Property* o = prop("orientation");
        return ClassChoice{u"ScrollBar",
                           o && o->text.contains(QLatin1String("Vertical")) ? SBS_VERT : SBS_HORZ};
    }
    if (q == QLatin1String("QSlider"))
    {
        const Property* o = prop("orientation");
        return ClassChoice{u"msctls_trackbar32",
                           o && o->text.contains(QLatin1String("Vertical")) ? TBS_VERT : 0u};
    }
    if (q == QLatin1String("QProgressBar"))
        return ClassChoice{u"msctls_progress32", 0};
    return std::nullopt;
}
} // namespace

void setResourceFolder(const std::string& folder)
{
    folderSetting() = folder;
}

std::string resourceFolder()
{
    return folderSetting();
}

void setResourceLocale(const std::string& locale)
{
    localeSetting() = locale;
}

std::string templatePath(const std::u16string& templateName)
{
    const QString name = toQString(templateName);
    return (QString::fromStdString(folderSetting()) + u'/' + QString::fromStdString(localeSetting()) +
            QStringLiteral("/dialogs/") + name + QStringLiteral(".ui"))
        .toStdString();
}

bool loadDialogTemplate(const std::u16string& templateName, HWND hDlg)
{
    // Names are ids or plain names: never paths.
    for (char16_t c : templateName)
        if (c == u'/' || c == u'\\' || c == u'.')
            return false;
    QWidget* dialogWidget = widgetOf(hDlg);
    if (templateName.empty() || !dialogWidget)
        return false;
    std::optional<DialogSpec> dialogTemplate =
        readTemplate(QString::fromStdString(templatePath(templateName)));
    if (!dialogTemplate)
        return false;
    // Check every control before creating any, so a bad template leaves the dialog empty.
    std::vector<std::pair<ClassChoice, DWORD>> choices;
    for (const ControlSpec& c : dialogTemplate->controls)
    {
        std::optional<ClassChoice> choice = classFor(c);
        auto cls = c.props.find(QStringLiteral("ctrlClass"));
        if (cls != c.props.end())
            choice = ClassChoice{toU16(cls->second.text), choice ? choice->style : 0};
        if (!choice)
            return false;
        DWORD extra = 0;
        auto style = c.props.find(QStringLiteral("ctrlStyle"));
        if (style != c.props.end())
        {
            std::optional<DWORD> parsed = parseStyle(style->second.text);
            if (!parsed)
                return false;
            extra = *parsed;
        }
        choices.emplace_back(*choice, extra);
    }
    auto& dialogProps = dialogTemplate->props;
    if (auto g = dialogProps.find(QStringLiteral("geometry")); g != dialogProps.end())
        dialogWidget->resize(g->second.rect.size());
    if (auto t = dialogProps.find(QStringLiteral("windowTitle")); t != dialogProps.end())
        SetWindowText(hDlg, toU16(t->second.text).c_str());
    for (size_t i = 0; i < dialogTemplate->controls.size(); ++i)
    {
        const ControlSpec& c = dialogTemplate->controls[i];
        const auto& [choice, extra] = choices[i];
        auto get = [&](const char* name) -> const Property* {
            auto it = c.props.find(QLatin1String(name));
            return it == c.props.end() ? nullptr : &it->second;
        };
        DWORD style = WS_CHILD | WS_VISIBLE | choice.style;
        // Named styles replace the class's type bits.
        if (extra & 0xFFFF)
            style &= ~0xFFFFu;
        style |= extra;
        const Property* enabled = get("enabled");
        if (enabled && !enabled->boolean)
            style |= WS_DISABLED;
        const Property* idProp = get("ctrlId");
        const int id = idProp ? static_cast<int>(idProp->number) : IDC_STATIC;
        const Property* geometry = get("geometry");
        const QRect r = geometry ? geometry->rect : QRect();
        const Property* text = get("text");
        if (!text)
            text = get("title");
        const std::u16string caption = text ? toU16(text->text) : std::u16string();
        HWND h = CreateWindowEx(0, choice.windowClass.c_str(), caption.c_str(), style, r.x(), r.y(),
                                r.width(), r.height(), hDlg,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        if (!h)
            continue;
        if (const Property* objectName = get("objectName"))
            widgetOf(h)->setObjectName(objectName->text);
        for (const QString& item : c.items)
        {
            const std::u16string s = toU16(item);
            const UINT add = choice.windowClass == u"ComboBox" ? CB_ADDSTRING : LB_ADDSTRING;
            SendMessage(h, add, 0, reinterpret_cast<LPARAM>(s.c_str()));
        }
        if (const Property* checked = get("checked"); checked && checked->boolean)
            SendMessage(h, BM_SETCHECK, BST_CHECKED, 0);
    }
    return true;
}
} // namespace zv::ui
