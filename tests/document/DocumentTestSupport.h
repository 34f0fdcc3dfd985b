#pragma once
// Shared pieces of the document tests: a scratch folder, file helpers, a host that
// records messages, a listener that logs its notices, and a history of source splices.

#include "document/EditListener.h"
#include "document/IDocumentHistory.h"
#include "document/IDocumentHost.h"
#include "document/KernoDoc.h"
#include "editing/EditDescriptor.h"
#include "runmodel/RunPosition.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Readable failures for the framework string.
inline void PrintTo(const CString& s, std::ostream* os)
{
    *os << '"' << s.ToUtf8() << '"';
}

namespace doctest
{
inline std::filesystem::path ScratchFolder(const std::string& name)
{
    const char* root = std::getenv("ZV_TEST_TMP");
    std::filesystem::path p = std::filesystem::path(root ? root : "/tmp/zv-document-tests") / name;
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p;
}

inline std::string ReadBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

inline std::u16string PathText(const std::filesystem::path& p)
{
    return CString::FromUtf8(p.string()).GetString();
}

inline std::filesystem::path Fixture(const char* name)
{
    return std::filesystem::path(ZV_FIXTURES_DIR) / "document" / name;
}

class RecordingHost : public IDocumentHost
{
public:
    int ShowLocalizedMessage(const char16_t* key, unsigned) override
    {
        keys.emplace_back(key);
        return answer;
    }
    int ShowMessage(const std::u16string& text, unsigned) override
    {
        texts.push_back(text);
        return 1;
    }
    int answer = 1; // IDOK
    std::vector<std::u16string> keys;
    std::vector<std::u16string> texts;
};

// Logs every notice as "<name>:<notice>" into a shared log.
class LoggingListener : public EditListener
{
public:
    LoggingListener(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    HRESULT OnBeginEdit(const RunRange&, const EditDescriptor&) override { return Log("begin"); }
    HRESULT OnWillChangeDocument(const RunRange&, int) override
    {
        Log("willDoc");
        return willAnswer;
    }
    HRESULT OnWillChangeRange(const RunRange&, int) override
    {
        Log("will");
        return willAnswer;
    }
    HRESULT OnDidChangeRange(const RunRange&) override { return Log("did"); }
    HRESULT OnAfterEdit() override
    {
        Log("after");
        if (onAfterEdit)
            onAfterEdit();
        return 0;
    }
    HRESULT OnDeferredChange() override { return Log("deferred"); }

    HRESULT willAnswer = 0;
    std::function<void()> onAfterEdit;

private:
    HRESULT Log(const char* what)
    {
        m_log.push_back(m_name + ":" + what);
        return 0;
    }
    std::string m_name;
    std::vector<std::string>& m_log;
};

// A history of source splices, one step per outermost bracket.
class SpliceHistory : public IDocumentHistory
{
public:
    struct Step
    {
        int editType = 0;
        std::vector<int> nested;
        std::vector<SourceSplice> splices;
    };

    int GetStepCount() const override { return static_cast<int>(undo.size()); }
    void OpenStep(const EditDescriptor& d, bool resuming) override
    {
        if (resuming && isOpen)
            return;
        open = Step{d.GetEditType(), {}, {}};
        openDescriptor = d;
        isOpen = true;
        ++opened;
    }
    void AddNestedDescriptor(const EditDescriptor& d, bool) override
    {
        open.nested.push_back(d.GetEditType());
        ++depth;
    }
    void CloseNested(bool) override
    {
        ++nestedClosed;
        --depth;
    }
    void CloseStep(bool suspending) override
    {
        if (suspending)
            return;
        isOpen = false;
        if (!open.splices.empty())
        {
            undo.push_back(open);
            redo.clear();
        }
    }
    const EditDescriptor* GetOpenDescriptor() const override { return isOpen ? &openDescriptor : nullptr; }
    void SourceReplaced(std::u16string_view, std::u16string_view) override { ++replaced; }
    void RecordSplice(const SourceSplice& s) override { open.splices.push_back(s); }
    bool CanUndo() const override { return !undo.empty(); }
    bool CanRedo() const override { return !redo.empty(); }
    bool Undo(KernoDoc& doc) override
    {
        Step s = undo.back();
        undo.pop_back();
        for (auto it = s.splices.rbegin(); it != s.splices.rend(); ++it)
            if (!doc.ApplySplice(*it, true))
                return false;
        redo.push_back(s);
        return true;
    }
    bool Redo(KernoDoc& doc) override
    {
        Step s = redo.back();
        redo.pop_back();
        for (const auto& sp : s.splices)
            if (!doc.ApplySplice(sp, false))
                return false;
        undo.push_back(s);
        return true;
    }
    bool BeginRollback() override
    {
        // A nested level only closes.
        if (depth > 0)
        {
            --depth;
            return false;
        }
        if (isOpen && !open.splices.empty())
            return true;
        isOpen = false;
        return false;
    }
    bool RollbackNextRecord(KernoDoc& doc) override
    {
        if (open.splices.empty())
            return false;
        SourceSplice s = open.splices.back();
        open.splices.pop_back();
        return doc.ApplySplice(s, true);
    }
    void EndRollback() override { isOpen = false; }
    int GetSuspendFlag() const override { return suspendFlag; }
    void SetSavedPoint() override { ++savedPoints; }
    bool IsAtSavedPoint() const override { return false; }
    void DropSavedPoint() override {}
    void ClearAll() override
    {
        undo.clear();
        redo.clear();
    }
    void SetLimit(int) override {}

    Step open;
    EditDescriptor openDescriptor;
    bool isOpen = false;
    int depth = 0;
    int replaced = 0;
    int opened = 0;
    int nestedClosed = 0;
    int savedPoints = 0;
    int suspendFlag = 0;
    std::vector<Step> undo;
    std::vector<Step> redo;
};
} // namespace doctest
