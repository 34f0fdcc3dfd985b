#pragma once
// Tag and attribute ids the run model itself tests; rows of the built-in name tables.

#include <cstdint>

namespace tagid
{
constexpr std::uint16_t A = 1, ABBR = 2, ACRONYM = 4, ADDRESS = 7, ALTERNATINGITEMTEMPLATE = 8, ARTICLE = 12,
                        ASIDE = 13, ASP_DATAGRID = 14, ASP_DATALIST = 15, B = 17, BDO = 21, BIG = 23,
                        BLOCKQUOTE = 26, BODY = 28, BQ = 29, BR = 30, BUTTON = 32, CAPTION = 33, CENTER = 34,
                        CITE = 39, CODE = 44, DD = 66, DEL = 70, DFN = 72, DIR = 73, DIV = 74, DL = 75,
                        DT = 77, EDITITEMTEMPLATE = 79, EM = 80, EMBED = 81, FIELDSET = 84, FONT = 87,
                        FOOTER = 88, FOOTERTEMPLATE = 89, FORM = 90, FRAME = 91, FRAMESET = 92, H1 = 97,
                        H2 = 98, H3 = 99, H4 = 100, H5 = 101, H6 = 102, HEAD = 103, HEADER = 104,
                        HEADERTEMPLATE = 105, HGROUP = 106, HR = 107, HTML = 109, I = 110, ILAYER = 119,
                        IMG = 120, INPUT = 123, INS = 124, ITEMTEMPLATE = 131, KBD = 132, LABEL = 135,
                        LAYER = 137, LI = 140, LINK = 141, MAIN = 142, MAP = 143, MENU = 145,
                        LX_BEGINLOCK = 151, LX_EDITABLE = 157, LX_ENDLOCK = 158, LX_LIBITEM = 160,
                        LX_TEMPLATE = 163, LX_TOGGLEVISIBILITY = 164, LXTEMPLATE_EDITABLE = 168,
                        LXTEMPLATE_IF = 170, LXTEMPLATE_IFCLAUSE = 171, LXTEMPLATE_MULTIPLEIF = 173,
                        LXTEMPLATE_PASSTHROUGHIF = 176, LXTEMPLATE_PASSTHROUGHIFCLAUSE = 177,
                        LXTEMPLATE_PASSTHROUGHMULTIPLEIF = 178, LXTEMPLATE_PASSTHROUGHREPEAT = 179,
                        LXTEMPLATE_REPEAT = 180, LXTINSTANCE_EDITABLE = 181, LXTINSTANCE_FILEINSTANCE = 182,
                        LXTINSTANCE_REPEAT = 184, LXTINSTANCE_REPEATENTRY = 185, NAV = 187, OBJECT = 197,
                        OL = 198, P = 204, PARAM = 205, PRE = 210, Q = 214, S = 221, SAMP = 222, SCRIPT = 225,
                        SECTION = 228, SELECT = 229, SELECTEDITEMTEMPLATE = 230, SEPARATORTEMPLATE = 232,
                        SMALL = 236, SPAN = 239, STRIKE = 242, STRONG = 246, STYLE = 247, SUB = 248,
                        SUP = 249, TABLE = 254, TD = 258, TEXTAREA = 260, TH = 262, TR = 267, TT = 269,
                        U = 270, UL = 271, VAR = 276, CUSTOMOBJ = 279, LIBITEM = 281, ANY = 283;
} // namespace tagid

namespace attrid
{
constexpr std::int64_t ALINK = 8, BGCOLOR = 24, BORDERCOLOR = 28, BORDERCOLORDARK = 29, BORDERCOLORLIGHT = 30,
                       CLASS = 45, COLOR = 60, DATA_LIVEEDIT_TAGID = 102, ID = 162, LINK = 193, NAME = 217,
                       SRC = 326, STYLE = 331, TEMPLATE = 339, TEXT = 340, TYPE = 352, VALUE = 361,
                       VLINK = 366, ABSOLUTELY_POSITIONED = 380, END_TAG_TRAILER = 384,
                       LIST_DUMMY_MARKER = 392, OMIT_END_TAG = 395, OMIT_START_TAG = 396,
                       ORIG_END_TAG_NAME = 397, ORIG_START_TAG_NAME = 398, PARA_COLLAPSIBLE = 399,
                       RELATIVELY_POSITIONED = 400, START_TAG_TRAILER = 401, TEXT_ENTITY_NAME = 403,
                       DBL_BYTE_NBSP = 411, SHOW_EDIT_BUTTON = 413;
} // namespace attrid
