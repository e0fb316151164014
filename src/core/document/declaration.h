// What a document says of its own charset, read where the program that opens it reads it: a
// byte order mark; in HTML a <meta charset> or <meta http-equiv="Content-Type"> within the first
// 1,024 bytes (the browsers' prescan); the XML prolog; CSS's @charset; a mail message's
// Content-Type header. A label maps to a page as that program maps it: in HTML and CSS by the
// WHATWG Encoding Standard (where "iso-8859-1" and "ascii" mean Windows-1252), in XML and mail by
// the registered names. Also where the label stands, so that a conversion can name its target
// there and nowhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "codepage/code_pages.h"

namespace korvane::core {

enum class DocumentKind : std::uint8_t { Text, Html, Xml, Css, Mail };

enum class DeclarationSource : std::uint8_t {
  None,
  ByteOrderMark,    // EF BB BF: UTF-8, whatever else the document says
  MetaCharset,      // <meta charset="...">
  MetaHttpEquiv,    // <meta http-equiv="Content-Type" content="...; charset=...">
  XmlProlog,        // <?xml ... encoding="..."?>
  CssCharset,       // @charset "...";
  MailContentType,  // Content-Type: ...; charset=...
};

// A label as a page korvane reads, UTF-8, or neither (a charset korvane has no table for, or no
// charset at all).
struct DeclaredCharset {
  enum class Kind : std::uint8_t { Unknown, Utf8, Page };
  Kind kind = Kind::Unknown;
  CodePageId page = 0;  // for Page
  bool operator==(const DeclaredCharset&) const = default;
};

struct Declaration {
  DeclarationSource source = DeclarationSource::None;
  DeclaredCharset charset;
  // The label's place in the bytes read (empty for a byte order mark).
  std::size_t offset = 0;
  std::size_t length = 0;
};

// Why a declaration found is not one a conversion may rewrite.
enum class RewriteBlock : std::uint8_t {
  None,
  Conflicting,  // a second declaration names another charset
  Encoded,      // a mail message with quoted-printable or base64 parts, or several parts
};

struct DocumentFacts {
  DocumentKind kind = DocumentKind::Text;
  Declaration declaration;  // the one the reading program follows; source None when there is none
  RewriteBlock block = RewriteBlock::None;
};

// The first bytes a browser looks at for a <meta> declaration.
inline constexpr std::size_t kPrescanWindow = 1024;
// Where the declarations are read: a document's start, a mail message's header.
inline constexpr std::size_t kDeclarationWindow = std::size_t{64} * 1024;

// The kind of document and its declaration, from its first bytes (at most kDeclarationWindow
// are looked at).
DocumentFacts ReadDocument(std::span<const unsigned char> start);

// A label as HTML and CSS map it (the WHATWG Encoding Standard), and as XML and mail do.
DeclaredCharset HtmlLabel(std::string_view label);
DeclaredCharset RegisteredLabel(std::string_view label);

// The label a converted document declares for UTF-8, as each kind spells it.
std::string_view Utf8LabelFor(DeclarationSource source);

// `bytes` (a document's start, already converted to UTF-8) with its declaration naming UTF-8,
// when it has one that may be rewritten: its label is found again in these bytes (a conversion
// moves it when letters stand before it). False, and `bytes` untouched, when there is none to
// rewrite: no declaration, one that names UTF-8 already, or one blocked (RewriteBlock).
bool RewriteDeclarationToUtf8(std::string& bytes);

// The same into the caller's room: every byte of `in`, its labels rewritten where it has one that
// may be. When out is too small nothing is written and size says what it needs; kRewriteGrowth
// more than the input always suffices.
struct Rewrite {
  bool written = false;
  bool changed = false;
  std::size_t size = 0;
};
inline constexpr std::size_t kRewriteGrowth = 20;  // four labels, each empty at worst
Rewrite RewriteDeclarationToUtf8(std::span<const unsigned char> in, std::span<unsigned char> out);

}  // namespace korvane::core
