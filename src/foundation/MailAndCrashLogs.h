#pragma once
// Services that reach outside the program: handing a message to the desktop's mail
// client, writing a crash log when the program dies of a fatal signal, extracting zip
// archives and finding the local file of a URL.

#include "mfc/CString.h"

#include <string>
#include <vector>

// Mail goes through xdg-email, the desktop's mail hand-off. Message texts 61840 (no mail
// client), 61841 and 61842 (sending failed) report failures.
bool IsMapiAvailable();

class MapiMail
{
public:
    enum Error
    {
        kNoError = 0,
        kNoMailClient = 1,
        kNoSendEntry = 2,
        kOutOfMemory = 4,
    };
    enum RecipientClass
    {
        kTo = 1,
        kCc = 2,
        kBcc = 3,
    };

    MapiMail();
    bool AddRecipient(const CString& address, int recipientClass = kTo);
    void SetSubject(const CString& subject) { m_subject = subject; }
    void SetNoteText(const CString& text) { m_note = text; }
    void AddAttachment(const CString& path) { m_attachments.push_back(path); }
    // Flag 8 lets the user edit the message in the mail client (always so here).
    bool Send(unsigned flags, bool showError);
    int GetError() const { return m_error; }
    // The command line Send runs, one argument a string (no shell is involved).
    std::vector<std::string> BuildCommand() const;

private:
    struct Recipient
    {
        CString address;
        int recipientClass;
    };
    std::vector<Recipient> m_recipients;
    std::vector<CString> m_attachments;
    CString m_subject;
    CString m_note;
    int m_error = kNoError;
};

// Crash logs: "Zelvane crash log (N).mdmp" in the CrashLogs folder of the user's (else the
// shipped) Configuration folder; at most five are kept.
bool GetCrashLogFolder(CString& path);
// Writes one crash log per run; false for every later call or on failure.
bool WriteCrashDump(int signalNumber);
// Installs the fatal-signal handlers that call WriteCrashDump, then let the signal end the program.
void InstallCrashHandlers(const char* versionText);
// For tests: allows the next WriteCrashDump again.
void ResetCrashDumpOnceFlag();

// Extracts every entry into `targetFolder`. Entry names that would land outside it
// (absolute paths, "..") are skipped. Returns 0.
// `archive` is an open minizip unzFile.
int ExtractZipArchive(void* archive, const CString& targetFolder, bool withoutPaths, bool overwrite);
bool MakeDirectoryPath(const char* utf8Path);
void SetFileTimeFromDos(const char* utf8Path, unsigned long dosDateTime);

// The local file a URL names: for a file URL the file itself when it exists; for a web or
// FTP URL a downloaded cache file (".xml" added when its name has none), kept until
// ReleaseURLCacheLock.
bool GetLocalFileForURL(const CString& url, CString& path, void** cacheLock, bool reload);
void ReleaseURLCacheLock(void* cacheLock);
