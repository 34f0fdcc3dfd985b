#pragma once
// A depth-first walk over every run below a list, iterative because pages may nest deeper
// than the stack allows: enter(run) as each run is reached, leave(run) as its subtree ends.

#include "runmodel/Run.h"

template <class Enter, class Leave> void WalkRunTree(RunList* root, Enter&& enter, Leave&& leave)
{
    Run* r = Run::GetFirstChild(root);
    while (r)
    {
        enter(r);
        if (Run* child = Run::GetFirstChild(r))
        {
            r = child;
            continue;
        }
        while (r && r != root)
        {
            leave(r);
            if (Run* next = Run::GetNextSibling(r))
            {
                r = next;
                break;
            }
            r = Run::GetParent(r);
        }
        if (r == root)
            break;
    }
}
