#pragma once
// What the styles of a page need of its document: its run tree, its style lookup table
// (which holds the page's root style folder) and the facts the cascade reads (document type,
// path, title). KernoDoc implements it; tests implement it over a parsed run tree.

#include "document/RunStyleLookupTable.h"

class RunList;

class IStyleDocument : public css::IStyleLookupDocument
{
public:
    ~IStyleDocument() override = default;

    // The root run list of the page, parsed when it is first asked for; may be null.
    virtual RunList* GetRootRunList() = 0;
    // The document's style lookup table (the first of its two); never null.
    virtual RunStyleLookupTable* GetStyleLookupTable() = 0;

    // The document's two-bit rendering mode (2: tables stop inherited font and text styles).
    virtual int GetRenderingMode() const { return 0; }

    // The page's root style folder, with the index rebuilt first when it is stale.
    css::StyleFolderDocRoot* GetStyleFolder(bool refresh = true)
    {
        return GetStyleLookupTable()->GetStyleFolder(refresh);
    }

    // A change in the folder tree: the table rebuilds its index before its next answer.
    void MarkStylesStale() override
    {
        if (RunStyleLookupTable* table = GetStyleLookupTable())
            table->MarkStale();
    }

    // The run walks of the table, over GetRootRunList.
    void AttachStyleRunData() override;
    bool HasStyleRunData() override;
    void AttachInlineStyleData() override;
};
