// What a person reads of a web page or an XML document: the text between the tags and the values
// of the attributes that are shown (title, alt and the like), without tag and attribute names,
// other attribute values (URLs, classes), comments, processing instructions, scripts and styles.
// A character reference (&#261;, &scaron;) is a character whatever the page, so it is no evidence
// of the page's bytes and is left out too. A space stands where a tag was, so that the words on
// either side stay apart. Read a piece at a time: a tag, comment or reference may be cut anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace korvane::core {

// Where the readable bytes go: the caller's room, at least kMarkupGrowth bytes for each byte fed.
struct MarkupSink {
  unsigned char* data = nullptr;
  std::size_t size = 0;
  void push_back(unsigned char byte) { data[size++] = byte; }
};

// A byte fed gives at most this many readable bytes (a '<' that starts no tag, and the byte).
inline constexpr std::size_t kMarkupGrowth = 2;

class MarkupText {
 public:
  // Appends the readable bytes of the next piece to `out`, which has room for
  // kMarkupGrowth * in.size() more.
  void Feed(std::span<const unsigned char> in, MarkupSink& out);
  // The same into a vector, for callers that may allocate.
  void Feed(std::span<const unsigned char> in, std::vector<unsigned char>& out);

 private:
  enum class State : std::uint8_t {
    Text,
    TagOpen,      // after '<'
    Bang,         // after "<!": a comment, CDATA or a declaration
    Comment,      // inside <!-- -->
    CData,        // inside <![CDATA[ ]]>: text
    SkipToClose,  // a declaration, a processing instruction or an end tag, to its '>'
    TagName,      // a start tag's name
    InTag,        // between attributes
    AttributeName,
    AfterName,    // blanks after an attribute's name: '=' or the next attribute
    BeforeValue,  // after '='
    Quoted,       // a quoted value
    Unquoted,     // an unquoted value
    RawText,      // a script's or style's body, to its end tag
    Reference,    // after '&' in text or in a value shown
  };

  void Step(unsigned char byte, MarkupSink& out);
  void EndOfTag(MarkupSink& out);
  bool ValueShown() const;

  static constexpr std::size_t kNameRoom = 12;

  State state_ = State::Text;
  State afterReference_ = State::Text;
  unsigned char quote_ = 0;
  bool endTag_ = false;
  // A tag's or attribute's name so far, ASCII lower case, cut at kNameRoom.
  unsigned char name_[kNameRoom] = {};
  std::size_t nameLength_ = 0;
  unsigned char tag_[kNameRoom] = {};  // the tag's name, once its attributes begin
  std::size_t tagLength_ = 0;
  // How far the text matches what ends the state: "-->", "]]>", "[CDATA[", "</script", "</style".
  std::size_t matched_ = 0;
  bool rawScript_ = false;  // RawText: a script (else a style)
  std::size_t referenceLength_ = 0;
};

}  // namespace korvane::core
