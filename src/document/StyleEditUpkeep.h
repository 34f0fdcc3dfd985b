#pragma once
// Keeps a page's styles in step with its edits and parses. Each changed range is classified:
// a STYLE or LINK element in HEAD makes a refresh of the sheets pending, a STYLE attribute a
// rescan of the inline styles; when the outermost edit ends the pending work runs. The parse
// host gives runs their style data while the parser builds them.

#include "runmodel/HTMLParserContext.h"

class RunStyleLookupTable;
struct RunRange;

class StyleEditUpkeep
{
public:
    explicit StyleEditUpkeep(RunStyleLookupTable* table) : m_table(table) {}

    // After the document changed the range. Every cached answer goes: selectors reach across
    // runs, so any change can change any run's styles.
    void RangeChanged(const RunRange& range);
    // The document core asks for a full refresh without classifying.
    void RequestRefresh() { m_refreshPending = true; }
    // The outermost edit ended: runs what is pending, then looks once more for what the
    // document's own end-of-edit steps made pending.
    void EditEnded();

    bool IsRefreshPending() const { return m_refreshPending; }
    bool IsRescanPending() const { return m_rescanPending; }

private:
    void runPending();

    RunStyleLookupTable* m_table;
    bool m_refreshPending = false;
    bool m_rescanPending = false;
};

// What the parser asks of the page's style table while it builds runs.
class RunStyleParseHost : public IHTMLParseHost
{
public:
    explicit RunStyleParseHost(RunStyleLookupTable* table) : m_table(table) {}

    // At the start of a parse: with the reset option the design-time lists are read again and
    // the user-interface sheets attached; otherwise changed sheets are refreshed.
    void ResetStyles(bool reload) override;
    bool SkipsStyleData() override { return false; }
    void AttachStyleData(Run* run) override;
    void StyleSheetsChanged() override;
    bool HasDocument() override { return true; }

private:
    RunStyleLookupTable* m_table;
};
