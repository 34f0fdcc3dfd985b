#pragma once
// Queries that turn a selection, caret or edit range into the element the user means,
// and that snap and align range ends.

#include "runmodel/RunPosition.h"

class TagInfoTable;

namespace RangeQueries
{
Run* FindEnclosingCell(const RunPosition& pos);
} // namespace RangeQueries
// The innermost enclosing TD or TH of a position.
inline Run* FindInnermostTableCell(const RunPosition& pos)
{
    return RangeQueries::FindEnclosingCell(pos);
}

namespace RangeQueries
{
int IsReversed(const RunRange& range);
// Snaps a start/end pair to one run when the white space around them allows it.
int SnapPairToSingleRun(RunPosition& start, RunPosition& end);
Run* CommonAncestor(const RunPosition& a, const RunPosition& b);
Run* CommonEnclosingTag(const RunPosition& start, const RunPosition& end);
Run* GetSelectedElement(const RunRange& range);
Run* GetEnclosingElement(const RunRange& range, TagInfoTable& tags);
int GetCoveredElement(const RunRange& range, Run*& out);
int ExpandToBlocks(const RunRange& range, RunRange& out);
int IsAtEndOfTextBlock(const RunPosition& pos, TagInfoTable& tags);
int IsAtStartOfTextBlock(const RunPosition& pos, TagInfoTable& tags);
Run* FindEnclosingCell(const RunPosition& pos);
Run* FindMergeableFontSibling(Run* run);
// Where a CSS class or style goes for a selection: 1 with the target range in out, or 0 when
// the selection is to be used as it is (out is then the given range).
int FindStyleTarget(const RunRange& range, RunRange& out, TagInfoTable& tags);
// Moves one end over inline markup so that both ends lie in the same list; 0 when neither can.
int AlignEndsToSameList(RunRange& range, TagInfoTable& tags);
void FindFirstContentPosition(RunPosition& out, const RunRange& range, TagInfoTable& tags);

// Word boundaries. The character classes come from the text services; until they register,
// no character has a class and every character ends a word.
using CharClassProvider = unsigned (*)(char16_t c, int mode);
void SetCharClassProvider(CharClassProvider provider);
// 1 when the character breaks the word; updates the running class.
int CharClassBreak(char16_t c, int mode, unsigned& runningClass);
void FindWordExtent(const RunPosition& endLimit, const RunPosition& startLimit, const RunPosition& pos,
                    RunPosition& outStart, RunPosition& outEnd, bool stopAtTags);
} // namespace RangeQueries
