/*
 * Turns the fields of an InputVerdict into printed phrases without changing it. VerdictDetail
 * joins two halves: KindDetail tells what the bytes show, and DeclaredDetail tells how that stands
 * against the charset the input claims for itself. The second half brings its own leading comma,
 * so an empty one leaves no trace in the line. A page number becomes a name through CodepageName,
 * and a negative runner_up or rival means there is none to name.
 */
#include "verdict_words.h"

#include <cstring>
#include <string_view>

#include "charset_names.h"

namespace korvane::cli {
namespace {

std::string Percent(unsigned value) {
  return std::to_string(value) + "%";
}

// "russian text, " where the verdict tells another language than Lithuanian.
std::string OtherLanguage(const InputVerdict& verdict) {
  const char* name = nullptr;
  // The name is used only after the lookup succeeds, so a language code the library does not know
  // adds nothing, just as Lithuanian does.
  if (korvane_language_name(verdict.language, &name) != KORVANE_OK ||
      std::string_view(verdict.language) == "lt") {
    return "";
  }
  return std::string(name) + " text, ";
}

// "cp775 read as cp437", "utf-8 read as windows-1252 twice".
std::string ChainWords(const InputVerdict& verdict) {
  return "valid UTF-8 that is " + ChainText(verdict) + " and saved again";
}

}  // namespace

std::string ChainText(const InputVerdict& verdict) {
  std::string text;
  // The separator goes before each page but the first, so one page stands alone and an empty chain
  // gives an empty string.
  for (std::size_t i = 0; i < verdict.chain_length; ++i) {
    text += std::string(i == 0 ? "" : " read as ") + std::string(CodepageName(verdict.chain[i]));
  }
  return text;
}

std::string VerdictName(const InputVerdict& verdict) {
  if (verdict.kind == KORVANE_VERDICT_CODEPAGE) {
    return std::string(CodepageName(verdict.codepage));
  }
  return korvane_verdict_kind_name(verdict.kind);
}

std::string DeclaredWords(const InputVerdict& verdict) {
  // The label as the input wrote it wins over the page it was resolved to. The length is bounded
  // by the array, so a label that fills it without a final NUL is still read within bounds.
  if (verdict.declared_label[0] != '\0') {
    return {verdict.declared_label,
            ::strnlen(verdict.declared_label, sizeof verdict.declared_label)};
  }
  return verdict.declared == KORVANE_DECLARED_NONE ? "a charset"
                                                   : std::string(CodepageName(verdict.declared));
}

std::string DeclaredDetail(const InputVerdict& verdict) {
  if (verdict.declared_source == KORVANE_DECLARED_NOWHERE ||
      verdict.declared_source == KORVANE_DECLARED_BY_MARK) {
    return "";
  }
  const bool named =
      verdict.kind == KORVANE_VERDICT_CODEPAGE || verdict.kind == KORVANE_VERDICT_UTF8;
  // This must come before the comparison below, or a followed declaration would be set against
  // itself, as in "declared cp775, reads as cp775".
  if (verdict.declared_followed != 0) {
    return verdict.kind == KORVANE_VERDICT_CODEPAGE ? ", as declared" : "";
  }
  if (named) {
    return ", declared " + DeclaredWords(verdict) + ", reads as " + VerdictName(verdict);
  }
  if (verdict.kind == KORVANE_VERDICT_UNCLEAR || verdict.kind == KORVANE_VERDICT_TOO_SHORT ||
      verdict.kind == KORVANE_VERDICT_TOO_FEW_LETTERS) {
    return ", declared " + DeclaredWords(verdict) + ", which the text does not bear out";
  }
  // The kinds left over, such as ASCII, binary and mojibake, say nothing of the declaration.
  return "";
}

std::string VerdictDetail(const InputVerdict& verdict) {
  // For a code page this may give "confidence 90%, no runner-up, as declared".
  return KindDetail(verdict) + DeclaredDetail(verdict);
}

std::string KindDetail(const InputVerdict& verdict) {
  switch (verdict.kind) {
    case KORVANE_VERDICT_ASCII:
      return "no byte above 0x7F";
    case KORVANE_VERDICT_UTF8:
      return verdict.utf8_cut != 0
                 ? "valid UTF-8 with multi-byte characters, cut inside its last character"
                 : "valid UTF-8 with multi-byte characters";
    case KORVANE_VERDICT_CODEPAGE: {
      std::string text = OtherLanguage(verdict) + "confidence " + Percent(verdict.confidence);
      if (verdict.runner_up >= 0) {
        text += ", runner-up " + std::string(CodepageName(verdict.runner_up)) + " at " +
                Percent(verdict.runner_up_confidence);
      } else {
        text += ", no runner-up";
      }
      return text;
    }
    case KORVANE_VERDICT_UNCLEAR: {
      // The pages whose readings compete, and no percentage that would invite picking one.
      std::string text = OtherLanguage(verdict) + "readings differ";
      if (verdict.runner_up >= 0) {
        text += ": " + std::string(CodepageName(verdict.runner_up));
        // The rival is named only when it is a different page, so the text never reads "cp775 or
        // cp775".
        if (verdict.rival >= 0 && verdict.rival != verdict.runner_up) {
          text += " or " + std::string(CodepageName(verdict.rival));
        }
      }
      return text;
    }
    case KORVANE_VERDICT_NO_LETTERS:
      return "bytes above 0x7F but no Lithuanian letter code";
    case KORVANE_VERDICT_BINARY:
      return "NUL bytes or other signs of non-text";
    case KORVANE_VERDICT_TOO_SHORT:
      return "too short to tell: fewer than 3 letters above 0x7F";
    case KORVANE_VERDICT_TOO_FEW_LETTERS:
      // A long text with a name or two in it, which no one reading alone makes words of.
      return "too few letters to tell: fewer than 3 letters above 0x7F in a long text";
    case KORVANE_VERDICT_MOJIBAKE:
      return ChainWords(verdict);
  }
  // The switch has no default; a kind outside its cases ends here with no detail.
  return "";
}

std::string VerdictAdvice(const InputVerdict& verdict) {
  if (verdict.kind == KORVANE_VERDICT_MOJIBAKE) {
    // --repair undoes the chain exactly and checks it, where a pipeline of iconv commands fails on
    // the bytes a reading mapped to characters its reverse does not map back.
    return "not converted; repair it with korvane convert --repair (add -n to see it first)";
  }
  const std::string advice = "not converted; name the charset with --from";
  const bool few =
      verdict.kind == KORVANE_VERDICT_TOO_SHORT || verdict.kind == KORVANE_VERDICT_TOO_FEW_LETTERS;
  // The condition is added only where the text held too few letters to judge.
  return few ? advice + " if you know it" : advice;
}

}  // namespace korvane::cli
