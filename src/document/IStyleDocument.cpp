#include "document/IStyleDocument.h"

#include "runmodel/Run.h"
#include "runmodel/RunScanner.h"

namespace
{
class StyleDataFinder : public OneMethodRunScanner
{
public:
    int ScanRun(RunScanner*, Run* run, int kind, int phase, void*) override
    {
        if (phase == 0 && (kind == kRunEmptyTag || kind == kRunTag) && run->m_styleData)
        {
            m_found = true;
            return kWalkStop;
        }
        return kWalkContinue;
    }
    bool m_found = false;
};
} // namespace

void IStyleDocument::AttachStyleRunData()
{
    GetStyleLookupTable()->ScanStyleRuns(GetRootRunList());
}

bool IStyleDocument::HasStyleRunData()
{
    RunList* root = GetRootRunList();
    if (!root)
        return false;
    StyleDataFinder finder;
    finder.Walk(ContentRange(root));
    return finder.m_found;
}

void IStyleDocument::AttachInlineStyleData()
{
    GetStyleLookupTable()->WalkInlineStyleRuns(GetRootRunList());
}
