#pragma once
// Keeps the document core's copy of the preferences in step with the preference store.

class KernoPreferences;

// Copies what documents read (general and HTML preferences) into DocumentPreferences.
void CopyPreferencesToDocuments(const KernoPreferences& store);
