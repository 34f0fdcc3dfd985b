#pragma once
// Rewrites a page copy that a browser previews from a temporary place: every linked sheet
// becomes a STYLE element before its LINK, every sheet's imports come into its text, and
// every URL in them is made relative to the page.

class IStyleDocument;
class KernoDoc;

// How embedded style text is wrapped, from "Wrap Script Tags" (or "Wrap Script Tags - XHTML"
// for an XHTML page) of "HTML Preferences": 0 none, 1 an HTML comment, 2 a CDATA section.
// Answers whether the page changed; the change is one edit.
bool ConvertStylesForPreview(KernoDoc& document, IStyleDocument& styles, int wrapKind);
