#pragma once
// File-operation events: code that is about to create, or has created, saved, copied or
// previewed a file broadcasts an event; objects that show files listen and refresh, and
// a listener can veto an announced creation.

#include "foundation/Broadcaster.h"
#include "mfc/CList.h"
#include "mfc/CObject.h"
#include "mfc/CString.h"

enum FileOpsEventID
{
    kFileOpsEvent0 = 0,
    kFileOpsEvent1 = 1,
    kFileOpsMove2 = 2,
    kFileOpsMove3 = 3,
    kFileOpsWillCreate = 4,
    kFileOpsCreated = 5,
    kFileOpsSaved = 6,
    kFileOpsSavedAs = 7,
    kFileOpsWillLiveData = 8,
    kFileOpsLiveDataDone = 9,
    kFileOpsPreviewInBrowser = 10,
    kFileOpsPreviewInBrowser11 = 11,
    kFileOpsCopyOf = 12,
};

class FileOpsEvent : public CObject
{
    DECLARE_DYNAMIC(FileOpsEvent)
public:
    CStringList m_paths;
    void* m_context = nullptr;
    int m_value = 0;
};

class CreateFileOpsEvent : public FileOpsEvent
{
    DECLARE_DYNAMIC(CreateFileOpsEvent)
public:
    CString m_text1;
    CString m_text2;
    int m_flag = 0;
};

class FileCopyOfOpsEvent : public FileOpsEvent
{
    DECLARE_DYNAMIC(FileCopyOfOpsEvent)
public:
    CString m_firstPath;
    CString m_secondPath;
};

class FileSaveAsOpsEvent : public FileOpsEvent
{
    DECLARE_DYNAMIC(FileSaveAsOpsEvent)
public:
    CString m_newPath;
    CString m_oldPath;
};

class LiveDataOpsEvent : public FileOpsEvent
{
    DECLARE_DYNAMIC(LiveDataOpsEvent)
public:
    void* m_pointer = nullptr;
};

class PIBOpsEvent : public FileOpsEvent
{
    DECLARE_DYNAMIC(PIBOpsEvent)
public:
    void* m_pointer = nullptr;
    int m_integer = 0;
    int m_flag = 0;
};

class MoveFileOpsEvent : public FileOpsEvent
{
    DECLARE_DYNAMIC(MoveFileOpsEvent)
};

class FileOpsListener : public Listener<FileOpsEvent*, const FileOpsEventID&>
{
public:
    // Registers with the process-wide list.
    FileOpsListener();

    bool ListenToMessage(FileOpsEvent* event, const FileOpsEventID& kind) override
    {
        return OnFileOpsEvent(event, kind);
    }
    virtual bool OnFileOpsEvent(FileOpsEvent* event, const FileOpsEventID& kind);

    virtual bool OnEvent0(FileOpsEvent*) { return false; }
    virtual bool OnEvent1(FileOpsEvent*) { return false; }
    virtual bool OnMove2(MoveFileOpsEvent*) { return false; }
    virtual bool OnMove3(MoveFileOpsEvent*) { return false; }
    virtual bool OnWillCreate(CreateFileOpsEvent*) { return false; }
    virtual bool OnCreated(CreateFileOpsEvent*) { return false; }
    virtual bool OnSaved(FileOpsEvent*) { return false; }
    virtual bool OnSavedAs(FileSaveAsOpsEvent*) { return false; }
    virtual bool OnWillLiveData(LiveDataOpsEvent*) { return false; }
    virtual bool OnLiveDataDone(LiveDataOpsEvent*) { return false; }
    virtual bool OnPreviewInBrowser(PIBOpsEvent*) { return false; }
    virtual bool OnPreviewInBrowser11(PIBOpsEvent*) { return false; }
    virtual bool OnCopyOf(FileCopyOfOpsEvent*) { return false; }
};

class FileOpsManager : public CObject
{
    DECLARE_DYNAMIC(FileOpsManager)
public:
    void FireWillCreate(CString a, CString b, CString c, int flag, int value, void* context);
    void FireCreated(CString a, CString b, CString c, int flag, int value, void* context);
    void FireSaved(CString unused, CString path, int value, void* context);
    void FireSavedAs(CString newPath, CString oldPath, int value, void* context);
    void FireWillLiveData(CString path, void* pointer, int value, void* context);
    void FireLiveDataDone(CString path, void* pointer, int value, void* context);
    void FirePreviewInBrowser(CString path, void* pointer, int integer, int flag, int value, void* context);
    void FireCopyOf(CString firstPath, CString secondPath, int value, void* context);

    // A listener vetoes the announced operation; the firer reads it after the broadcast.
    static void CancelOperation();
    static bool WasCancelled();
    static int CountListeners();
};
