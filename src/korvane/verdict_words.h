// A verdict in words: the name detect prints in its second column and the detail after it.
#pragma once

#include <string>

#include "file_verdict.h"

namespace korvane::cli {

// "ascii", "utf-8", a code page ("cp775"), "unclear", "too-short", "too-few-letters",
// "no-letters" or "binary".
std::string VerdictName(const InputVerdict& verdict);

// The confidence and the runner-up, or what the verdict rests on, in a few words: the language
// when it is not Lithuanian, the competing readings of an unclear verdict, what a too-short one
// lacks.
std::string VerdictDetail(const InputVerdict& verdict);

// VerdictDetail without what the input declares of itself.
std::string KindDetail(const InputVerdict& verdict);

// What the input declares as it wrote it ("iso-8859-1"), and what VerdictDetail adds of it:
// ", declared iso-8859-1, reads as windows-1257" where the text reads otherwise.
std::string DeclaredWords(const InputVerdict& verdict);
std::string DeclaredDetail(const InputVerdict& verdict);

// A mojibake verdict's readings, the original first: "cp775 read as cp437".
std::string ChainText(const InputVerdict& verdict);

// What to do about a verdict that names no page, never a hint that would damage the file.
std::string VerdictAdvice(const InputVerdict& verdict);

}  // namespace korvane::cli
