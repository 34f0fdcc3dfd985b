#pragma once
// The edit types and edit-type flags that the document core names itself; the full
// edit-type table is the undo history's (editing/EditTypeTable.h).

namespace DocEditType
{
constexpr int kNone = 0;
constexpr int kApplyAttributes = 4;
constexpr int kBackspace = 7;
constexpr int kCancelEdit = 16;
constexpr int kDeleteKey = 24;
constexpr int kDocumentSave = 27;
constexpr int kEditSource = 28;
constexpr int kRedo = 92;
constexpr int kReformatSource = 93;
constexpr int kRevert = 98;
constexpr int kScriptCommand = 106;
constexpr int kSetEncoding = 109;
constexpr int kTyping = 126;
constexpr int kUndo = 127;
constexpr int kDocumentNew = 179;
constexpr int kScriptContinue = 235;
constexpr int kDummyFluidEdit = 321;
constexpr int kDocumentOpen = 180;
} // namespace DocEditType

namespace DocEditTypeFlag
{
constexpr unsigned kCancel = 0x8;
constexpr unsigned kLoad = 0x80;
constexpr unsigned kReformat = 0x100;
constexpr unsigned kReplaceDocument = 0x200;
constexpr unsigned kNoContentChange = 0x400;
} // namespace DocEditTypeFlag
