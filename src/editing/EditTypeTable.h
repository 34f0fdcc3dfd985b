#pragma once
// The edit-type table: everything fixed per kind of undo step (label, replay template,
// merge mode, History icon, behaviour flags, symbolic name). Rows are kept in the
// order they were written, not by type; lookups scan linearly up to the end row.

#include <cstdint>

// Merge modes of consecutive steps of one type.
enum EditMergeMode : std::int32_t
{
    kMergeNever = 0,
    kMergeText = 1,  // join the text argument
    kMergeCount = 2, // add the count argument
};

// Behaviour bits of the flags column (bit numbers as the readers use them).
enum EditTypeFlagBits : std::uint32_t
{
    kEditFlagBit0 = 0x1,
    kEditFlagBit1 = 0x2,
    kEditFlagAttributes = 0x4,
    kEditFlagCancel = 0x8,
    kEditFlagDeleting = 0x10,
    kEditFlagDrag = 0x20,
    kEditFlagDragOut = 0x40,
    kEditFlagLoad = 0x80,
    kEditFlagReformat = 0x100,
    kEditFlagWholeDocument = 0x200,
    kEditFlagSelectionOnly = 0x400,
    kEditFlagSource = 0x800,
    kEditFlagUndoRedo = 0x1000,
    kEditFlagWhiteSpace = 0x2000,
    kEditFlagBit14 = 0x4000,
    kEditFlagReplaceRange = 0x8000,
    kEditFlagBit16 = 0x10000,
    kEditFlagBit17 = 0x20000,
    kEditFlagBit18 = 0x40000,
    kEditFlagBit19 = 0x80000,
    kEditFlagLiveForm = 0x100000,
    kEditFlagRunsCommand = 0x200000,    // the step takes over the descriptor of its first nested edit
    kEditFlagKeepsArguments = 0x400000, // optional arguments stay unresolved when the step is made
    kEditFlagTableStructure = 0x800000,
    kEditFlagServerAction = 0x1000000,
};

struct EditTypeRow
{
    std::int32_t editType;
    std::int32_t labelId;
    const char16_t* replayTemplate; // empty when the step cannot be replayed
    std::int32_t mergeMode;
    std::int32_t iconId; // 0 none, -1 the descriptor's own image
    std::uint32_t flags;
    std::uint32_t reserved;
    const char16_t* name;
};

// Edit types named in code.
enum EditTypeId : std::int32_t
{
    ET_NONE = 0,
    ET_NONE_RENDERONLY = 1,
    ET_APPLY_ATTRIBUTES = 4,
    ET_BACKSPACE = 7,
    ET_CANCEL_EDIT = 16,
    ET_CHAR_MARKUP_APPLY = 18,
    ET_CHAR_MARKUP_REMOVE = 19,
    ET_CLONE_DOCUMENT = 20,
    ET_COMMENT_UPDATE = 21,
    ET_CONVERT_TO_XHTML = 22,
    ET_CUT = 23,
    ET_DELETE_KEY = 24,
    ET_DIRECTIVE_UPDATE = 25,
    ET_DOCUMENT_LOAD = 26,
    ET_DOCUMENT_SAVE = 27,
    ET_EDIT_SOURCE = 28,
    ET_EDIT_SOURCE_NO_REFORMAT = 29,
    ET_FONT_MARKUP_APPLY = 32,
    ET_FONT_MARKUP_REMOVE = 33,
    ET_INSERT = 42,
    ET_LAYER_MOVE = 50,
    ET_LAYER_REORDER = 52,
    ET_PASTE = 89,
    ET_REDO = 92,
    ET_REFORMAT_SOURCE = 93,
    ET_REPLACE_RANGE = 95,
    ET_SCRIPT_BEHAVIOR_EDIT = 102,
    ET_SCRIPT_COMMAND = 106,
    ET_SET_ENCODING = 109,
    ET_SET_DOCTYPE_DECL = 110,
    ET_SPAN_MARKUP_APPLY = 113,
    ET_TYPING = 126,
    ET_UNDO = 127,
    ET_UNPARSE_STYLES = 128,
    ET_CHAR_MARKUP_APPLY_B = 131,
    ET_CHAR_MARKUP_APPLY_I = 132,
    ET_CHAR_MARKUP_REMOVE_B = 134,
    ET_CHAR_MARKUP_REMOVE_I = 135,
    ET_FONT_MARKUP_APPLY_FACE = 138,
    ET_FONT_MARKUP_APPLY_SIZE = 139,
    ET_FONT_MARKUP_APPLY_COLOR = 140,
    ET_FONT_MARKUP_REMOVE_FACE = 141,
    ET_FONT_MARKUP_REMOVE_SIZE = 142,
    ET_FONT_MARKUP_REMOVE_COLOR = 143,
    ET_INSERT_INLINE = 148,
    ET_LAYER_SET_WIDTH = 158,
    ET_LAYER_SET_HEIGHT = 159,
    ET_LAYER_SET_LEFT = 160,
    ET_LAYER_SET_TOP = 161,
    ET_LAYER_SET_VISIBILITY = 162,
    ET_INSERT_OBJECT = 169,
    ET_INSERT_OBJECT_INSIDE_LAYER = 170,
    ET_DOCUMENT_NEW = 179,
    ET_DOCUMENT_OPEN = 180,
    ET_VIEWITEM_RESIZE = 183,
    ET_VIEWITEM_CROP = 185,
    ET_VIEWITEM_SET_ATTRIBUTE = 192,
    ET_VIEWITEM_CLEAR_ATTRIBUTE = 193,
    ET_VIEWITEM_SET_ATTRIBUTE_KEEP_CACHE = 194,
    ET_VIEWITEM_CLEAR_ATTRIBUTE_KEEP_CACHE = 195,
    ET_VIEWITEM_SET_BORDER = 196,
    ET_VIEWITEM_CLEAR_BORDER = 197,
    ET_VIEWITEM_SET_ALIGN = 198,
    ET_VIEWITEM_CLEAR_ALIGN = 199,
    ET_VIEWITEM_SET_BG_COLOR = 200,
    ET_VIEWITEM_CLEAR_BG_COLOR = 201,
    ET_VIEWITEM_SET_BG_IMAGE = 202,
    ET_VIEWITEM_CLEAR_BG_IMAGE = 203,
    ET_VIEWITEM_SET_SRC = 204,
    ET_VIEWITEM_CLEAR_SRC = 205,
    ET_VIEWITEM_SET_ALT = 206,
    ET_VIEWITEM_CLEAR_ALT = 207,
    ET_VIEWITEM_SET_NAME = 208,
    ET_VIEWITEM_CLEAR_NAME = 209,
    ET_VIEWITEM_SET_ID = 210,
    ET_VIEWITEM_CLEAR_ID = 211,
    ET_VIEWITEM_SET_HEIGHT = 212,
    ET_VIEWITEM_CLEAR_HEIGHT = 213,
    ET_VIEWITEM_SET_WIDTH = 214,
    ET_VIEWITEM_CLEAR_WIDTH = 215,
    ET_SCRIPT_PLAY = 233,
    ET_SCRIPT_PASTE = 234,
    ET_SCRIPT_CONTINUE = 235,
    ET_SCRIPT_RUN_COMMAND_FILE = 240,
    ET_LAYOUT_DRAW_LAYOUT_OBJECT = 262,
    ET_FIND = 290,
    ET_DUMMY_FLUIDEDIT = 321,
};

constexpr int kEditTypeRowCount = 332;

// The rows followed by the end row (edit type -1).
const EditTypeRow* GetEditTypeTable();
// The row of a type, or null.
const EditTypeRow* FindEditTypeRow(std::int32_t editType);
// The flags of the row of a type; 0 when no row has it.
std::uint32_t GetEditTypeFlags(std::int32_t editType);
