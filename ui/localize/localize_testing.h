// Hooks for the engine's own tests: they replace what a test process cannot
// arrange through the program itself (its folder, its embedded resources) and
// bring the engine back to its start-up state.
#pragma once

#include <cstddef>
#include <string>

// Start-up state: empty table, no cached document, header or file search,
// language code "zh-ft", language id 0, no embedded resources, no replacements.
void ResetLocalizationForTesting();

// Use this path instead of the running program's own (GetModuleFileNameW).
void SetProgramPathForTesting(const std::wstring& path);

// Use these bytes instead of the "Xml" and "Header" resources; a null pointer
// stands for a missing resource. The bytes must outlive their use.
void SetEmbeddedResourcesForTesting(const char* xml, size_t xmlSize, const char* header, size_t headerSize);
