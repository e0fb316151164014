/*
 * Finds where a document states its charset and can replace that label with UTF-8. Read tells the
 * kind of document from its first bytes and collects the places of its labels in a FoundList, the
 * one a reading program follows first at the front. ReadDocument turns that front entry into facts
 * and marks the document when the labels disagree, while RewriteDeclarationToUtf8 runs the same
 * Read and copies the input with the labels exchanged. Places are offsets into the text given to
 * Read, so they mean nothing without those bytes.
 */
#include "document/declaration.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace korvane::core {
namespace {

using Bytes = std::string_view;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Folds ASCII letters only and ignores the locale, so bytes of 0x80 and above compare as they are,
// whatever their charset.
constexpr char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

constexpr bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Only the text is folded, so the word must be given in lower case. The length is tested by
// subtraction once `at` is known to be in range, which cannot wrap.
bool StartsWithNoCase(Bytes text, std::size_t at, std::string_view word) {
  if (at > text.size() || text.size() - at < word.size()) {
    return false;
  }
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (Lower(text[at + i]) != word[i]) {
      return false;
    }
  }
  return true;
}

// Returns an offset from the start of the text, not from `from`, or npos when the word does not
// fit or occur.
std::size_t FindNoCase(Bytes text, std::string_view word, std::size_t from = 0) {
  for (std::size_t at = from; at + word.size() <= text.size(); ++at) {
    if (StartsWithNoCase(text, at, word)) {
      return at;
    }
  }
  return Bytes::npos;
}

// The second argument must be in lower case, as for StartsWithNoCase.
bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithNoCase(a, 0, b);
}

// Only narrows the view; the result still points into the caller's bytes and may be empty.
std::string_view Trimmed(std::string_view label) {
  while (!label.empty() && IsSpace(label.front())) {
    label.remove_prefix(1);
  }
  while (!label.empty() && IsSpace(label.back())) {
    label.remove_suffix(1);
  }
  return label;
}

// Names are kept in lower case, because the lookup folds only the label it is given.
struct Label {
  std::string_view name;
  DeclaredCharset charset;
};

constexpr DeclaredCharset Page(CodePageId page) {
  return {DeclaredCharset::Kind::Page, page};
}
constexpr DeclaredCharset kUtf8{DeclaredCharset::Kind::Utf8, 0};

// The Encoding Standard's labels of UTF-8, and of UTF-16, which a <meta> cannot declare (the
// prescan takes it as UTF-8); those of the code pages are WebLabels (code-pages.toml).
constexpr std::array kHtmlLabels = {
    Label{"unicode-1-1-utf-8", kUtf8},
    Label{"unicode11utf8", kUtf8},
    Label{"unicode20utf8", kUtf8},
    Label{"utf-8", kUtf8},
    Label{"utf8", kUtf8},
    Label{"x-unicode20utf8", kUtf8},
    Label{"csunicode", kUtf8},
    Label{"iso-10646-ucs-2", kUtf8},
    Label{"ucs-2", kUtf8},
    Label{"unicode", kUtf8},
    Label{"unicodefeff", kUtf8},
    Label{"unicodefffe", kUtf8},
    Label{"utf-16", kUtf8},
    Label{"utf-16be", kUtf8},
    Label{"utf-16le", kUtf8},
};

// Where a label stands and what it says.
struct Found {
  // Also decides which label table CharsetOf asks and how Utf8LabelFor spells the replacement.
  DeclarationSource source = DeclarationSource::None;
  std::size_t offset = 0;
  // The label without its quotes; 0 for an empty one such as charset="".
  std::size_t length = 0;
};

// The declarations found, in the caller's memory: more than a document holds; one past them is
// taken as a conflict.
class FoundList {
 public:
  // A fifth entry is dropped and only remembered as overflow, which makes ReadDocument report a
  // conflict and the rewrite leave the labels alone.
  void push_back(const Found& found) {
    if (count_ < items_.size()) {
      items_[count_++] = found;
    } else {
      overflow_ = true;
    }
  }
  [[nodiscard]] bool empty() const { return count_ == 0; }
  // Ask empty() first: on an empty list this is a default entry with no source.
  [[nodiscard]] const Found& front() const { return items_[0]; }
  [[nodiscard]] const Found* begin() const { return items_.data(); }
  [[nodiscard]] const Found* end() const { return items_.data() + count_; }
  Found* begin() { return items_.data(); }
  Found* end() { return items_.data() + count_; }
  [[nodiscard]] std::size_t size() const { return count_; }
  [[nodiscard]] bool overflow() const { return overflow_; }

 private:
  std::array<Found, 4> items_{};
  std::size_t count_ = 0;
  bool overflow_ = false;
};

struct Attribute {
  std::string name;  // lower case
  // An offset into the text passed to NextAttribute, which lets a label be reported by its place.
  std::size_t valueAt = 0;
  std::size_t valueLength = 0;
};

// One attribute of a tag, as the prescan reads it; nothing at the tag's end.
std::optional<Attribute> NextAttribute(Bytes text, std::size_t& at) {
  // A '/' counts as a separator here, so "<br/>" has no attributes.
  while (at < text.size() && (IsSpace(text[at]) || text[at] == '/')) {
    ++at;
  }
  // The '>' is not consumed; HtmlDeclarations steps over it as an ordinary byte.
  if (at >= text.size() || text[at] == '>') {
    return std::nullopt;
  }
  Attribute attribute;
  while (at < text.size()) {
    const char c = text[at];
    // An '=' in first place belongs to the name. Together with the skipping above, this gives each
    // name at least one byte, so every call that returns an attribute moves forward.
    if (c == '=' && !attribute.name.empty()) {
      break;
    }
    if (IsSpace(c) || c == '/' || c == '>') {
      break;
    }
    attribute.name += Lower(c);
    ++at;
  }
  while (at < text.size() && IsSpace(text[at])) {
    ++at;
  }
  if (at >= text.size() || text[at] != '=') {
    // An attribute without '=' has an empty value, and `at` already stands on whatever follows the
    // blanks.
    attribute.valueAt = at;
    return attribute;
  }
  ++at;
  while (at < text.size() && IsSpace(text[at])) {
    ++at;
  }
  if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
    const char quote = text[at++];
    const std::size_t end = text.find(quote, at);
    // A quote that never closes swallows the rest of the text: the attribute is dropped and the
    // scan is over.
    if (end == Bytes::npos) {
      at = text.size();
      return std::nullopt;
    }
    attribute.valueAt = at;
    attribute.valueLength = end - at;
    at = end + 1;
    return attribute;
  }
  attribute.valueAt = at;
  // A '/' does not end an unquoted value, so charset=utf-8/> yields "utf-8/".
  while (at < text.size() && !IsSpace(text[at]) && text[at] != '>') {
    ++at;
  }
  attribute.valueLength = at - attribute.valueAt;
  return attribute;
}

// The charset named in a Content-Type value ("text/html; charset=..."), as the prescan and mail
// readers take it: where it stands in `text`, from `from` for `length` bytes.
std::optional<std::pair<std::size_t, std::size_t>> CharsetParameter(Bytes text, std::size_t from,
                                                                    std::size_t length) {
  // The search runs on offsets within the value; `from` is added back only in the results.
  const Bytes value = text.substr(from, length);
  std::size_t at = 0;
  // A "charset" with no '=' after it is passed over and the search goes on behind it, so "charset
  // charset=utf-8" still gives the second one.
  for (;;) {
    at = FindNoCase(value, "charset", at);
    if (at == Bytes::npos) {
      return std::nullopt;
    }
    at += 7;
    std::size_t i = at;
    while (i < value.size() && IsSpace(value[i])) {
      ++i;
    }
    if (i < value.size() && value[i] == '=') {
      at = i + 1;
      break;
    }
  }
  while (at < value.size() && IsSpace(value[at])) {
    ++at;
  }
  if (at >= value.size()) {
    return std::nullopt;
  }
  if (value[at] == '"' || value[at] == '\'') {
    const char quote = value[at];
    const std::size_t end = value.find(quote, at + 1);
    // An opening quote without its partner means no charset at all, not the rest of the value.
    if (end == Bytes::npos) {
      return std::nullopt;
    }
    return std::pair{from + at + 1, end - at - 1};
  }
  std::size_t end = at;
  while (end < value.size() && !IsSpace(value[end]) && value[end] != ';') {
    ++end;
  }
  // For "text/html; charset=utf-8" the '=' is at 18, so `at` is 19 and `end` 24, giving from + 19
  // and a length of 5.
  return std::pair{from + at, end - at};
}

// The <meta> of the tag starting at `at` (just past "<meta"), when it declares a charset.
std::optional<Found> MetaDeclaration(Bytes text, std::size_t& at) {
  std::vector<std::string> seen;
  bool gotPragma = false;
  // Unset until a label is found; then true when the label came from `content`, which counts only
  // beside http-equiv="content-type".
  std::optional<bool> needPragma;
  std::optional<Found> found;
  while (const std::optional<Attribute> attribute = NextAttribute(text, at)) {
    // The first attribute of a name counts; repeats are ignored.
    if (std::find(seen.begin(), seen.end(), attribute->name) != seen.end()) {
      continue;
    }
    seen.push_back(attribute->name);
    const Bytes value = text.substr(attribute->valueAt, attribute->valueLength);
    if (attribute->name == "http-equiv") {
      gotPragma = gotPragma || EqualNoCase(value, "content-type");
    } else if (attribute->name == "content" && !found) {
      if (const auto place = CharsetParameter(text, attribute->valueAt, attribute->valueLength)) {
        found = Found{DeclarationSource::MetaHttpEquiv, place->first, place->second};
        needPragma = true;
      }
    } else if (attribute->name == "charset") {
      found = Found{DeclarationSource::MetaCharset, attribute->valueAt, attribute->valueLength};
      needPragma = false;
    }
  }
  if (!found || !needPragma || (*needPragma && !gotPragma)) {
    return std::nullopt;
  }
  return found;
}

// Every <meta> declaration the prescan meets in the first `window` bytes, the one it follows
// first.
void HtmlDeclarations(Bytes text, std::size_t window, FoundList& found) {
  // The cut keeps the start of the text, so offsets in `head` are also offsets in `text`.
  const Bytes head = text.substr(0, std::min(window, text.size()));
  std::size_t at = 0;
  while (at < head.size()) {
    if (head.compare(at, 4, "<!--") == 0) {
      // Searching from at + 2 lets the opening dashes serve as the closing ones: "<!-->" is a
      // complete comment of five bytes.
      const std::size_t end = head.find("-->", at + 2);
      at = end == Bytes::npos ? head.size() : end + 3;
    } else if (StartsWithNoCase(head, at, "<meta") && at + 5 < head.size() &&
               (IsSpace(head[at + 5]) || head[at + 5] == '/')) {
      // The byte after "<meta" was checked above, so "<metadata" does not get here and is skipped
      // as an ordinary tag.
      at += 5;
      if (const std::optional<Found> meta = MetaDeclaration(head, at)) {
        found.push_back(*meta);
      }
    } else if (head[at] == '<' && at + 1 < head.size() &&
               (IsLetter(head[at + 1]) ||
                (head[at + 1] == '/' && at + 2 < head.size() && IsLetter(head[at + 2])))) {
      // Other tags are read attribute by attribute, so that a '>' or a "<meta" inside a quoted
      // value is not taken for markup.
      while (at < head.size() && !IsSpace(head[at]) && head[at] != '>') {
        ++at;
      }
      while (NextAttribute(head, at)) {
      }
    } else if (head[at] == '<' && at + 1 < head.size() &&
               (head[at + 1] == '!' || head[at + 1] == '/' || head[at + 1] == '?')) {
      const std::size_t end = head.find('>', at);
      // Without a closing '>' nothing further can be read, and the scan ends.
      at = end == Bytes::npos ? head.size() : end + 1;
    } else {
      ++at;
    }
  }
}

// The encoding pseudo-attribute of an XML prolog at `at`.
std::optional<Found> XmlDeclaration(Bytes text, std::size_t at) {
  // The blank is required so that "<?xml-stylesheet" is not read as a prolog.
  if (!StartsWithNoCase(text, at, "<?xml") || at + 5 >= text.size() || !IsSpace(text[at + 5])) {
    return std::nullopt;
  }
  const std::size_t end = text.find("?>", at);
  const Bytes prolog = text.substr(at, end == Bytes::npos ? text.size() - at : end - at);
  std::size_t i = prolog.find("encoding");
  if (i == Bytes::npos) {
    return std::nullopt;
  }
  i += 8;
  while (i < prolog.size() && IsSpace(prolog[i])) {
    ++i;
  }
  // Blanks are allowed on both sides of '=', but the value must be quoted.
  if (i >= prolog.size() || prolog[i] != '=') {
    return std::nullopt;
  }
  ++i;
  while (i < prolog.size() && IsSpace(prolog[i])) {
    ++i;
  }
  if (i >= prolog.size() || (prolog[i] != '"' && prolog[i] != '\'')) {
    return std::nullopt;
  }
  const std::size_t close = prolog.find(prolog[i], i + 1);
  if (close == Bytes::npos) {
    return std::nullopt;
  }
  // In <?xml version="1.0" encoding="utf-8"?> the opening quote is at i = 29 and the closing one
  // at 35, so the label starts at at + 30 and is 5 bytes long.
  return Found{DeclarationSource::XmlProlog, at + i + 1, close - i - 1};
}

// CSS's @charset rule, which must be the very first bytes: @charset "LABEL";
std::optional<Found> CssDeclaration(Bytes text, std::size_t at) {
  constexpr std::string_view kRule = "@charset \"";
  // The rule is compared byte for byte: other letter case, a single quote or a second blank means
  // no declaration.
  if (text.compare(at, kRule.size(), kRule) != 0) {
    return std::nullopt;
  }
  const std::size_t from = at + kRule.size();
  const std::size_t close = text.find('"', from);
  // The semicolon must directly follow the closing quote.
  if (close == Bytes::npos || close + 1 >= text.size() || text[close + 1] != ';') {
    return std::nullopt;
  }
  return Found{DeclarationSource::CssCharset, from, close - from};
}

// The header fields a mail message starts with; two of them, and no line before them that is
// not a field, make a mail message.
constexpr std::array<std::string_view, 14> kMailFields = {
    "from:",     "to:",          "cc:",           "subject:",      "date:",
    "received:", "return-path:", "message-id:",   "mime-version:", "content-type:",
    "reply-to:", "sender:",      "delivered-to:", "x-mailer:"};

// The name before the first colon must be non-empty and made of letters, digits and hyphens.
// "Subject: Labas" passes; "Labas rytas: 8" fails on its blank.
bool IsFieldLine(Bytes line) {
  const std::size_t colon = line.find(':');
  if (colon == 0 || colon == Bytes::npos) {
    return false;
  }
  return std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon),
                     [](char c) { return IsLetter(c) || (c >= '0' && c <= '9') || c == '-'; });
}

// A mail message's header: its Content-Type charset and whether its body may be rewritten.
bool MailDeclaration(Bytes text, std::size_t at, FoundList& found, RewriteBlock& block) {
  // Counts lines, not different fields, so two "Received:" lines are enough.
  std::size_t known = 0;
  std::optional<std::pair<std::size_t, std::size_t>> contentType;  // the field's value
  bool first = true;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == Bytes::npos) {
      end = text.size();
    }
    Bytes line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    // An empty line ends the header; what follows is the body and is not searched.
    if (line.empty()) {
      break;
    }
    const bool continued = IsSpace(line.front());
    if (continued) {
      // A continuation line needs a field before it, so text that starts with a blank is not mail.
      if (first) {
        return false;
      }
      // The stored value ends at its line feed, which is at - 1 for the line right after it.
      // Equality therefore means that this line continues Content-Type and not some later field.
      if (contentType && contentType->first + contentType->second == at - 1) {
        contentType->second = end - contentType->first;
      }
    } else if (first && line.starts_with("From ")) {
      // an mbox separator line
    } else if (!IsFieldLine(line)) {
      // With two known fields already counted, a line that is not a field merely ends the header;
      // before that, it shows the text is no message.
      if (known < 2) {
        return false;
      }
      break;
    } else {
      for (const std::string_view field : kMailFields) {
        if (StartsWithNoCase(line, 0, field)) {
          ++known;
        }
      }
      if (StartsWithNoCase(line, 0, "content-type:")) {
        // 13 is the length of "content-type:". The value runs up to the line feed, which the test
        // for continuation lines depends on. A repeated field replaces the earlier one.
        contentType = std::pair{at + 13, end - at - 13};
      }
      if (StartsWithNoCase(line, 0, "content-transfer-encoding:")) {
        // 26 is the length of "content-transfer-encoding:".
        const Bytes value = line.substr(26);
        if (FindNoCase(value, "quoted-printable") != Bytes::npos ||
            FindNoCase(value, "base64") != Bytes::npos) {
          block = RewriteBlock::Encoded;
        }
      }
    }
    first = false;
    at = end + 1;
  }
  if (known < 2) {
    return false;
  }
  if (contentType) {
    const Bytes value = text.substr(contentType->first, contentType->second);
    // The parts of a multipart body can each have their own charset and encoding, so one label
    // does not speak for the whole body.
    if (FindNoCase(value, "multipart/") != Bytes::npos) {
      block = RewriteBlock::Encoded;
    }
    if (const auto place = CharsetParameter(text, contentType->first, contentType->second)) {
      found.push_back({DeclarationSource::MailContentType, place->first, place->second});
    }
  }
  // Still a mail message when it names no charset; the list then stays empty.
  return true;
}

// Tags are matched anywhere in the window and by their beginning, so "<br" also covers "<br/>" and
// "<html" one with attributes.
bool LooksLikeHtml(Bytes text, std::size_t at) {
  const Bytes head = text.substr(at, std::min<std::size_t>(kPrescanWindow, text.size() - at));
  for (const std::string_view tag : {"<!doctype html", "<html", "<head", "<meta", "<body", "<title",
                                     "<p>", "<br", "<table", "<div"}) {
    if (FindNoCase(head, tag) != Bytes::npos) {
      return true;
    }
  }
  return false;
}

// Bytes of 0x80 and above are accepted whatever the charset, since it is not known yet when a name
// is read.
constexpr bool IsXmlNameByte(char c) {
  return IsLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Markup told by its content, not by a first '<': a prolog or a document type; a comment that
// closes; or a first tag that is one, with attributes written as markup writes them, closed
// there ("<a/>") or by its end tag within the window ("<laiskas>…</laiskas>"). A note that
// starts "<Jonas> sako" or "<<< Svarbu >>>" is text.
bool LooksLikeXml(Bytes text, std::size_t at) {
  const Bytes head = text.substr(at, std::min<std::size_t>(kPrescanWindow * 2, text.size() - at));
  if (StartsWithNoCase(head, 0, "<?xml") || StartsWithNoCase(head, 0, "<!doctype")) {
    return true;
  }
  if (head.starts_with("<!--")) {
    return head.find("-->", 4) != Bytes::npos;
  }
  // Index 0 is the '<' that Read has already checked.
  std::size_t i = 1;
  if (i >= head.size() || !(IsLetter(head[i]) || head[i] == '_')) {
    return false;
  }
  while (i < head.size() && IsXmlNameByte(head[i])) {
    ++i;
  }
  const Bytes name = head.substr(1, i - 1);
  // Attributes: a name, '=' and a quoted value, each after a blank.
  for (;;) {
    // Compared below to make sure that at least one blank was passed: <a b="1"c="2"> is rejected
    // at c.
    const std::size_t before = i;
    while (i < head.size() && IsSpace(head[i])) {
      ++i;
    }
    // A first tag that does not close within the window is taken as text.
    if (i >= head.size()) {
      return false;
    }
    if (head[i] == '>') {
      break;
    }
    if (head.compare(i, 2, "/>") == 0) {
      return true;
    }
    if (i == before || !IsLetter(head[i])) {
      return false;
    }
    while (i < head.size() && IsXmlNameByte(head[i])) {
      ++i;
    }
    while (i < head.size() && IsSpace(head[i])) {
      ++i;
    }
    if (i + 1 >= head.size() || head[i] != '=') {
      return false;
    }
    ++i;
    while (i < head.size() && IsSpace(head[i])) {
      ++i;
    }
    if (i >= head.size() || (head[i] != '"' && head[i] != '\'')) {
      return false;
    }
    const std::size_t close = head.find(head[i], i + 1);
    if (close == Bytes::npos) {
      return false;
    }
    i = close + 1;
  }
  // The end tag of the first element, or of one inside it: a tag closed as it was opened.
  const std::string end = "</" + std::string(name) + ">";
  if (head.find(end, i) != Bytes::npos) {
    return true;
  }
  // The end tag of the root may lie beyond the window, so an inner element will do: in
  // "<a><b>1</b>" the pair of b is proof enough. Only inner tags without attributes are tried.
  for (std::size_t open = head.find('<', i); open != Bytes::npos && open + 1 < head.size();
       open = head.find('<', open + 1)) {
    std::size_t k = open + 1;
    while (k < head.size() && IsXmlNameByte(head[k])) {
      ++k;
    }
    if (k > open + 1 && k < head.size() && head[k] == '>' && IsLetter(head[open + 1])) {
      const std::string inner = "</" + std::string(head.substr(open + 1, k - open - 1)) + ">";
      if (head.find(inner, k) != Bytes::npos) {
        return true;
      }
    }
  }
  return false;
}

struct Reading {
  // Stays Text unless one of the checks in Read recognises the document.
  DocumentKind kind = DocumentKind::Text;
  FoundList found;  // in the order the reading program follows them
  RewriteBlock block = RewriteBlock::None;
};

// Tries CSS first, then markup, then mail, and stops at the first that fits. Only the search for
// <meta> is limited by htmlWindow.
Reading Read(Bytes text, std::size_t htmlWindow) {
  Reading reading;
  std::size_t at = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  if (const std::optional<Found> css = CssDeclaration(text, at)) {
    reading.kind = DocumentKind::Css;
    reading.found.push_back(*css);
    return reading;
  }
  // Blanks may precede markup, but the CSS check above and the mail check below start right after
  // the byte-order mark.
  std::size_t first = at;
  while (first < text.size() && IsSpace(text[first])) {
    ++first;
  }
  // A page opens with a tag, a comment or a document type, not with "<-" or "<<<".
  const bool tag = first + 1 < text.size() && text[first] == '<' &&
                   (IsLetter(text[first + 1]) || text[first + 1] == '!' || text[first + 1] == '?');
  // HTML is tested before XML, so an XHTML page with a prolog is read as HTML and its <meta> is
  // still found.
  const bool html = tag && LooksLikeHtml(text, first);
  if (html || (first < text.size() && text[first] == '<' && LooksLikeXml(text, first))) {
    const std::optional<Found> prolog = XmlDeclaration(text, first);
    reading.kind = html ? DocumentKind::Html : DocumentKind::Xml;
    if (html) {
      HtmlDeclarations(text, htmlWindow, reading.found);
    }
    if (prolog) {
      // An XHTML page's prolog counts after its <meta>, which is what a browser reads.
      reading.found.push_back(*prolog);
    }
    return reading;
  }
  if (MailDeclaration(text, at, reading.found, reading.block)) {
    reading.kind = DocumentKind::Mail;
  }
  return reading;
}

// Labels in pages and style sheets are looked up as browsers do, those in XML prologs and mail by
// registered name, so the same label can give different pages.
DeclaredCharset CharsetOf(Bytes text, const Found& found) {
  const Bytes label = text.substr(found.offset, found.length);
  switch (found.source) {
    case DeclarationSource::MetaCharset:
    case DeclarationSource::MetaHttpEquiv:
    case DeclarationSource::CssCharset:
      return HtmlLabel(label);
    default:
      return RegisteredLabel(label);
  }
}

// Two declarations agree when they mean the same page, or are the same label, which a browser
// and a parser may map apart (an XHTML page's "iso-8859-1" in its <meta> and its prolog).
bool Agree(Bytes text, const Found& a, const Found& b) {
  const std::string_view first = Trimmed(text.substr(a.offset, a.length));
  const std::string_view second = Trimmed(text.substr(b.offset, b.length));
  return CharsetOf(text, a) == CharsetOf(text, b) ||
         std::equal(first.begin(), first.end(), second.begin(), second.end(),
                    [](char x, char y) { return Lower(x) == Lower(y); });
}

}  // namespace

DeclaredCharset HtmlLabel(std::string_view label) {
  label = Trimmed(label);
  // The UTF-8 and UTF-16 labels come first, then the code pages; an unknown label gives an empty
  // DeclaredCharset.
  for (const Label& known : kHtmlLabels) {
    if (EqualNoCase(label, known.name)) {
      return known.charset;
    }
  }
  for (const WebLabel& known : WebLabels) {
    if (EqualNoCase(label, known.label)) {
      return Page(known.page);
    }
  }
  return {};
}

DeclaredCharset RegisteredLabel(std::string_view label) {
  label = Trimmed(label);
  if (EqualNoCase(label, "utf-8") || EqualNoCase(label, "utf8")) {
    return kUtf8;
  }
  if (const std::optional<CodePageId> page = FindCodePage(label)) {
    return Page(*page);
  }
  // A name only the Encoding Standard knows ("x-cp1257"), for documents written for browsers.
  const DeclaredCharset html = HtmlLabel(label);
  // Only a code page is accepted from the browser table. Otherwise "utf-16" in an XML prolog would
  // come back as UTF-8, which holds for <meta> alone.
  return html.kind == DeclaredCharset::Kind::Page ? html : DeclaredCharset{};
}

DocumentFacts ReadDocument(std::span<const unsigned char> start) {
  // Only the first kDeclarationWindow bytes are read, however much is passed in.
  const Bytes text(reinterpret_cast<const char*>(start.data()),
                   std::min(start.size(), kDeclarationWindow));
  DocumentFacts facts;
  const Reading reading = Read(text, kPrescanWindow);
  facts.kind = reading.kind;
  facts.block = reading.block;
  // A byte-order mark outranks every label, and there is no label text to point to, so offset and
  // length are not set here.
  if (text.starts_with(kByteOrderMark)) {
    facts.declaration.source = DeclarationSource::ByteOrderMark;
    facts.declaration.charset = kUtf8;
  } else if (!reading.found.empty()) {
    const Found& first = reading.found.front();
    facts.declaration = {first.source, CharsetOf(text, first), first.offset, first.length};
  }
  // Comparing with the front entry is enough, as that is the label a reader follows. A conflict
  // replaces a block set by the mail header.
  for (const Found& other : reading.found) {
    if (!Agree(text, other, reading.found.front())) {
      facts.block = RewriteBlock::Conflicting;
    }
  }
  if (reading.found.overflow()) {
    facts.block = RewriteBlock::Conflicting;
  }
  return facts;
}

// Both spellings are five bytes long, so a rewrite changes the size by 5 minus the old length for
// each label.
std::string_view Utf8LabelFor(DeclarationSource source) {
  return source == DeclarationSource::XmlProlog || source == DeclarationSource::CssCharset
             ? "UTF-8"
             : "utf-8";
}

// The two spans must be separate memory: a label longer than the one it replaces would overwrite
// input not yet copied. If no label is to be changed, the input is copied as it is.
Rewrite RewriteDeclarationToUtf8(std::span<const unsigned char> in, std::span<unsigned char> out) {
  const Bytes bytes(reinterpret_cast<const char*>(in.data()), in.size());
  Rewrite rewrite;
  rewrite.size = in.size();
  // A page's first 1,024 bytes, converted, take at most three times the room.
  const Reading reading = Read(bytes, 3 * kPrescanWindow);
  // One reason against it is enough to leave all labels alone; they are never changed in part
  // because of a conflict.
  bool allowed =
      !reading.found.empty() && reading.block == RewriteBlock::None && !reading.found.overflow();
  const DeclaredCharset declared =
      reading.found.empty() ? DeclaredCharset{} : CharsetOf(bytes, reading.found.front());
  for (const Found& found : reading.found) {
    allowed = allowed && Agree(bytes, found, reading.found.front());
  }
  // One that names UTF-8 says so already.
  allowed = allowed && declared.kind != DeclaredCharset::Kind::Utf8;
  // Places in the order of their bytes: each the nearest after the last one copied.
  std::array<const Found*, 4> places{};
  std::size_t count = 0;
  if (allowed) {
    std::size_t after = 0;
    // The list is in reading order, while the copy needs byte order: a <meta> at 200 listed before
    // a prolog at 30 is handled second.
    for (std::size_t k = 0; k < reading.found.size(); ++k) {
      const Found* next = nullptr;
      for (const Found& found : reading.found) {
        if (found.offset >= after && (next == nullptr || found.offset < next->offset)) {
          next = &found;
        }
      }
      if (next == nullptr || count == places.size()) {
        break;
      }
      places[count++] = next;
      // An empty label counts as one byte here; otherwise the next round would pick the same place
      // again.
      after = next->offset + std::max<std::size_t>(next->length, 1);
    }
  }
  for (std::size_t k = 0; k < count; ++k) {
    // Replacing the 12 bytes of "windows-1257" in a document of 100 gives 100 - 12 + 5 = 93. The
    // chosen places do not overlap, so the subtraction cannot go below 0.
    rewrite.size = rewrite.size - places[k]->length + Utf8LabelFor(places[k]->source).size();
  }
  // On too little room nothing is written, and `size` tells the caller how much is needed.
  if (rewrite.size > out.size()) {
    return rewrite;
  }
  rewrite.written = true;
  rewrite.changed = count > 0;
  // `from` is the first input byte not yet handled, `to` the next free output byte; they drift
  // apart as labels change length.
  std::size_t from = 0;
  std::size_t to = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const Found& found = *places[k];
    std::copy(in.begin() + static_cast<std::ptrdiff_t>(from),
              in.begin() + static_cast<std::ptrdiff_t>(found.offset),
              out.begin() + static_cast<std::ptrdiff_t>(to));
    to += found.offset - from;
    const std::string_view label = Utf8LabelFor(found.source);
    std::copy(label.begin(), label.end(), out.begin() + static_cast<std::ptrdiff_t>(to));
    to += label.size();
    from = found.offset + found.length;
  }
  // Copies what follows the last label, or the whole input when there was none to replace.
  std::copy(in.begin() + static_cast<std::ptrdiff_t>(from), in.end(),
            out.begin() + static_cast<std::ptrdiff_t>(to));
  return rewrite;
}

bool RewriteDeclarationToUtf8(std::string& bytes) {
  // The extra room is for labels shorter than the five bytes that take their place.
  std::string out(bytes.size() + kRewriteGrowth, '\0');
  const Rewrite rewrite = RewriteDeclarationToUtf8(
      std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
      std::span(reinterpret_cast<unsigned char*>(out.data()), out.size()));
  // `changed` is set only after the size check, so this also covers output that did not fit; the
  // string is left untouched.
  if (!rewrite.changed) {
    return false;
  }
  out.resize(rewrite.size);
  bytes = std::move(out);
  return true;
}

}  // namespace korvane::core
