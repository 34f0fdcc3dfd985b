#include "document/StyleEditUpkeep.h"

#include "document/IStyleDocument.h"
#include "document/RunStyleLookupTable.h"
#include "document/StyleRunData.h"

void StyleEditUpkeep::RangeChanged(const RunRange& range)
{
    if (!m_table)
        return;
    m_table->InvalidateAnswers();
    if (m_refreshPending)
        return;
    switch (ClassifyStyleChange(range))
    {
    case 1:
        m_table->SetSheetsChanged(true);
        m_refreshPending = true;
        break;
    case 2:
        m_rescanPending = true;
        break;
    default:
        break;
    }
}

void StyleEditUpkeep::runPending()
{
    if (m_refreshPending)
    {
        m_refreshPending = m_rescanPending = false;
        m_table->Refresh();
    }
    else if (m_rescanPending)
    {
        m_rescanPending = false;
        m_table->RescanInlineStyles();
    }
}

void StyleEditUpkeep::EditEnded()
{
    if (!m_table)
        return;
    runPending();
    runPending();
}

void RunStyleParseHost::ResetStyles(bool reload)
{
    if (reload)
    {
        m_table->ClearRootDesignTimeLists();
        m_table->AddUserInterfaceSheets();
    }
    else if (m_table->GetSheetsChanged())
        m_table->Refresh();
}

void RunStyleParseHost::AttachStyleData(Run* run)
{
    m_table->AttachStyleRunData(run);
}

void RunStyleParseHost::StyleSheetsChanged()
{
    m_table->MarkStale();
}
