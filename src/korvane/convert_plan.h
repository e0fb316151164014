// What convert does with one input, in the program's terms: the library's plan
// (korvane_plan_for) for the verdict and the charset names given, with the words the line says
// when nothing is converted. Pure: nothing is read or written here.
#pragma once

#include <string>

#include "file_verdict.h"
#include "options.h"
#include "transcoder.h"

namespace korvane::cli {

enum class PlanAction { Convert, Repair, Nothing, Refuse };

struct ConvertPlan {
  PlanAction action = PlanAction::Refuse;
  Encoding from;
  Encoding to;
  std::string words;      // what the line says when nothing is converted
  bool tidyOnly = false;  // already in the target: converted only for the line ends or the mark
  bool dropMark = false;  // a UTF-8 byte order mark at the start is left out
  bool rewriteDeclaration = false;  // the output's declaration is to name the target
};

// wholeInput: the verdict saw all of the input (a file), not only its start (a pipe). The
// names in the options were checked when the command line was read.
ConvertPlan PlanFor(const Options& options, const InputVerdict& verdict, bool wholeInput);

}  // namespace korvane::cli
