#include "foundation/FileOpsManager.h"

IMPLEMENT_DYNAMIC(FileOpsEvent, CObject)
IMPLEMENT_DYNAMIC(CreateFileOpsEvent, FileOpsEvent)
IMPLEMENT_DYNAMIC(FileCopyOfOpsEvent, FileOpsEvent)
IMPLEMENT_DYNAMIC(FileSaveAsOpsEvent, FileOpsEvent)
IMPLEMENT_DYNAMIC(LiveDataOpsEvent, FileOpsEvent)
IMPLEMENT_DYNAMIC(PIBOpsEvent, FileOpsEvent)
IMPLEMENT_DYNAMIC(MoveFileOpsEvent, FileOpsEvent)
IMPLEMENT_DYNAMIC(FileOpsManager, CObject)

namespace
{
using FileOpsBroadcaster = Broadcaster<FileOpsEvent*, const FileOpsEventID&>;

FileOpsBroadcaster& listeners()
{
    static FileOpsBroadcaster broadcaster;
    return broadcaster;
}

bool g_cancelled = false;

void broadcast(FileOpsEvent& event, FileOpsEventID kind)
{
    g_cancelled = false;
    listeners().Broadcast(&event, kind);
}

template <class T> T* as(FileOpsEvent* event)
{
    return dynamic_cast<T*>(event);
}

void fillCreate(CreateFileOpsEvent& e, const CString& a, const CString& b, const CString& c, int flag,
                int value, void* context)
{
    e.m_paths.AddTail(a);
    e.m_text1 = c;
    e.m_text2 = b;
    e.m_flag = flag;
    e.m_value = value;
    e.m_context = context;
}
} // namespace

FileOpsListener::FileOpsListener()
{
    ListenTo(&listeners());
}

bool FileOpsListener::OnFileOpsEvent(FileOpsEvent* event, const FileOpsEventID& kind)
{
    switch (kind)
    {
    case kFileOpsEvent0:
        return OnEvent0(event);
    case kFileOpsEvent1:
        return OnEvent1(event);
    case kFileOpsSaved:
        return OnSaved(event);
    case kFileOpsMove2:
        return as<MoveFileOpsEvent>(event) && OnMove2(as<MoveFileOpsEvent>(event));
    case kFileOpsMove3:
        return as<MoveFileOpsEvent>(event) && OnMove3(as<MoveFileOpsEvent>(event));
    case kFileOpsWillCreate:
        return as<CreateFileOpsEvent>(event) && OnWillCreate(as<CreateFileOpsEvent>(event));
    case kFileOpsCreated:
        return as<CreateFileOpsEvent>(event) && OnCreated(as<CreateFileOpsEvent>(event));
    case kFileOpsSavedAs:
        return as<FileSaveAsOpsEvent>(event) && OnSavedAs(as<FileSaveAsOpsEvent>(event));
    case kFileOpsWillLiveData:
        return as<LiveDataOpsEvent>(event) && OnWillLiveData(as<LiveDataOpsEvent>(event));
    case kFileOpsLiveDataDone:
        return as<LiveDataOpsEvent>(event) && OnLiveDataDone(as<LiveDataOpsEvent>(event));
    case kFileOpsPreviewInBrowser:
        return as<PIBOpsEvent>(event) && OnPreviewInBrowser(as<PIBOpsEvent>(event));
    case kFileOpsPreviewInBrowser11:
        return as<PIBOpsEvent>(event) && OnPreviewInBrowser11(as<PIBOpsEvent>(event));
    case kFileOpsCopyOf:
        return as<FileCopyOfOpsEvent>(event) && OnCopyOf(as<FileCopyOfOpsEvent>(event));
    default:
        return false;
    }
}

void FileOpsManager::FireWillCreate(CString a, CString b, CString c, int flag, int value, void* context)
{
    CreateFileOpsEvent e;
    fillCreate(e, a, b, c, flag, value, context);
    broadcast(e, kFileOpsWillCreate);
}

void FileOpsManager::FireCreated(CString a, CString b, CString c, int flag, int value, void* context)
{
    CreateFileOpsEvent e;
    fillCreate(e, a, b, c, flag, value, context);
    broadcast(e, kFileOpsCreated);
}

void FileOpsManager::FireSaved(CString, CString path, int value, void* context)
{
    FileOpsEvent e;
    e.m_paths.AddTail(path);
    e.m_value = value;
    e.m_context = context;
    broadcast(e, kFileOpsSaved);
}

void FileOpsManager::FireSavedAs(CString newPath, CString oldPath, int value, void* context)
{
    FileSaveAsOpsEvent e;
    e.m_newPath = newPath;
    e.m_oldPath = oldPath;
    e.m_value = value;
    e.m_context = context;
    broadcast(e, kFileOpsSavedAs);
}

void FileOpsManager::FireWillLiveData(CString path, void* pointer, int value, void* context)
{
    LiveDataOpsEvent e;
    e.m_paths.AddTail(path);
    e.m_pointer = pointer;
    e.m_value = value;
    e.m_context = context;
    broadcast(e, kFileOpsWillLiveData);
}

void FileOpsManager::FireLiveDataDone(CString path, void* pointer, int value, void* context)
{
    LiveDataOpsEvent e;
    e.m_paths.AddTail(path);
    e.m_pointer = pointer;
    e.m_value = value;
    e.m_context = context;
    broadcast(e, kFileOpsLiveDataDone);
}

void FileOpsManager::FirePreviewInBrowser(CString path, void* pointer, int integer, int flag, int value,
                                          void* context)
{
    PIBOpsEvent e;
    e.m_paths.AddTail(path);
    e.m_pointer = pointer;
    e.m_integer = integer;
    e.m_flag = flag;
    e.m_value = value;
    e.m_context = context;
    broadcast(e, kFileOpsPreviewInBrowser);
}

void FileOpsManager::FireCopyOf(CString firstPath, CString secondPath, int value, void* context)
{
    FileCopyOfOpsEvent e;
    e.m_firstPath = firstPath;
    e.m_secondPath = secondPath;
    e.m_value = value;
    e.m_context = context;
    broadcast(e, kFileOpsCopyOf);
}

void FileOpsManager::CancelOperation()
{
    g_cancelled = true;
}

bool FileOpsManager::WasCancelled()
{
    return g_cancelled;
}

int FileOpsManager::CountListeners()
{
    return listeners().CountListeners();
}
