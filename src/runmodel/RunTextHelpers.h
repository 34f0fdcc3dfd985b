#pragma once
// Text utilities that need the run model or its entity codec.

#include "mfc/CString.h"

class EntityCodec;
class Run;

// The ORIG attribute of a locked region, URL-decoded in the given code page; false when the run
// has none.
bool GetDecodedAttributeValue(const Run* run, CString& output, int codePage);

// Replaces characters by entity references through a codec made for the code page. keepASCII
// copies characters below 127 as they are; unless doNotPreserve is set, references already in
// the text are copied unchanged.
void EncodeEntities(CString& out, int codePage, const CString& input, bool keepASCII, bool doNotPreserve);
// The same on an existing codec.
void EncodeEntityText(EntityCodec& codec, const CString& input, CString& out, bool keepASCII,
                      bool doNotPreserve);
