#pragma once
// Clipboard formats and OLE drag and drop over QMimeData and QDrag. A registered format travels as
// the MIME type "application/x-zelvane-<format name>" with its bytes as they are; the text formats
// travel as "text/plain" and the registered "HTML Format" as "text/html".

#include "mfc/ui/CRect.h"
#include "win/GlobalMemory.h"
#include "win/WinTypes.h"

#include <QString>
#include <map>
#include <memory>
#include <vector>

class CWnd;
class QMimeData;

using CLIPFORMAT = WORD;
using DROPEFFECT = DWORD;

#ifndef CF_TEXT
#define CF_TEXT 1
#define CF_UNICODETEXT 13
#endif

#ifndef DROPEFFECT_NONE
#define DROPEFFECT_NONE 0u
#define DROPEFFECT_COPY 1u
#define DROPEFFECT_MOVE 2u
#define DROPEFFECT_LINK 4u
#define DROPEFFECT_SCROLL 0x80000000u
#endif

// Ids from 0xC000, one per name (names compare without case); 0 for an empty name.
UINT RegisterClipboardFormatW(LPCTSTR lpszFormat);
inline UINT RegisterClipboardFormat(LPCTSTR lpszFormat)
{
    return RegisterClipboardFormatW(lpszFormat);
}
// Copies the registered name with its terminator (cut to cchMaxCount); the length, or 0.
int GetClipboardFormatNameW(UINT format, LPTSTR lpszFormatName, int cchMaxCount);

namespace zv::ui
{
// The MIME type a clipboard format travels as; empty for formats without one.
QString mimeTypeOfClipboardFormat(UINT format);
} // namespace zv::ui

// Data offered for a drag (or the clipboard): one global memory block per format.
class COleDataSource
{
public:
    COleDataSource() = default;
    ~COleDataSource();
    COleDataSource(const COleDataSource&) = delete;
    COleDataSource& operator=(const COleDataSource&) = delete;

    // Takes ownership of the block; it replaces earlier data of the format.
    void CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal);
    void Empty();
    // Runs the drag from the widget of the window under the pointer's button; the effect chosen by
    // the drop target, DROPEFFECT_NONE when cancelled.
    DROPEFFECT DoDragDrop(DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                          CWnd* pSource = nullptr);
    // The data as Qt carries it; the caller owns the result.
    QMimeData* CreateMimeData() const;

private:
    std::map<CLIPFORMAT, HGLOBAL> m_data;
};

// Data received by a drop target: a view of the dragged QMimeData.
class COleDataObject
{
public:
    COleDataObject() = default;
    void Attach(const QMimeData* pData) { m_data = pData; }
    void Release() { m_data = nullptr; }
    BOOL IsDataAvailable(CLIPFORMAT cfFormat) const;
    // A new global memory block with the data (text formats end with a terminator); the caller frees it.
    HGLOBAL GetGlobalData(CLIPFORMAT cfFormat) const;

private:
    const QMimeData* m_data = nullptr;
};

// Turns Qt's drag events on a window into the overridable calls below.
class COleDropTarget
{
public:
    COleDropTarget() = default;
    virtual ~COleDropTarget();
    COleDropTarget(const COleDropTarget&) = delete;
    COleDropTarget& operator=(const COleDropTarget&) = delete;

    BOOL Register(CWnd* pWnd);
    void Revoke();

    virtual DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual void OnDragLeave(CWnd* pWnd);
    virtual BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);

private:
    class Filter;
    friend class Filter;
    CWnd* m_wnd = nullptr;
    Filter* m_filter = nullptr;
};
