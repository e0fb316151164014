/*
 * Strips markup with a state machine that reads one byte at a time and never looks ahead or back.
 * Both Feed overloads end in Step, which acts on the current state, writes what is readable to the
 * sink and sets the state for the next byte. Everything half read lives in members, so one object
 * must see a document's pieces in order. A byte that ends one state but belongs to the next is
 * handed to Step again, at most once.
 */
#include "document/markup_text.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace korvane::core {
namespace {

// ASCII only: bytes from 0x80 up pass unchanged, as their case depends on a page not known here.
constexpr unsigned char Lower(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

constexpr bool IsBlank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

constexpr bool IsLetter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// '#' admits numeric references; the x of "&#x105;" already passes as a letter.
constexpr bool IsNameByte(unsigned char c) {
  return IsLetter(c) || (c >= '0' && c <= '9') || c == '#';
}

// The attributes whose values a reader sees: as a tooltip, in place of an image, on a control.
constexpr std::array<std::string_view, 6> kShownAttributes = {"title", "alt",         "summary",
                                                              "label", "placeholder", "aria-label"};

// The openers leave out "<!", which is consumed before Bang begins. The two end tags leave out
// '>', since blanks may stand before it.
constexpr std::string_view kCommentOpen = "--";
constexpr std::string_view kCDataOpen = "[CDATA[";
constexpr std::string_view kScriptEnd = "</script";
constexpr std::string_view kStyleEnd = "</style";
// A reference longer than any entity's name is text after all.
constexpr std::size_t kLongestReference = 32;

std::string_view View(const unsigned char* name, std::size_t length) {
  return {reinterpret_cast<const char*>(name), length};
}

}  // namespace

// Nothing is flushed at the end of a piece: a final '<' is held in state_ and written, if it opens
// no tag, when the next byte comes.
void MarkupText::Feed(std::span<const unsigned char> in, MarkupSink& out) {
  for (const unsigned char byte : in) {
    Step(byte, out);
  }
}

// Grows to the worst case, then trims to what was written: with 5 bytes present and 10 fed, the
// vector goes to 25, then to 5 plus the sink's size. `in` must not point into `out`, as the resize
// may move its storage.
void MarkupText::Feed(std::span<const unsigned char> in, std::vector<unsigned char>& out) {
  const std::size_t had = out.size();
  out.resize(had + kMarkupGrowth * in.size());
  MarkupSink sink{out.data() + had, 0};
  Feed(in, sink);
  out.resize(had + sink.size);
}

// nameLength_ goes on counting past kNameRoom, so the length test must precede the comparison,
// which would otherwise read beyond name_. The longest name listed, "placeholder", has 11 bytes
// and fits under the limit of 12. The answer holds for a whole value because nothing changes name_
// until the next name starts.
bool MarkupText::ValueShown() const {
  const std::string_view name = View(name_, nameLength_);
  return nameLength_ < kNameRoom && std::find(kShownAttributes.begin(), kShownAttributes.end(),
                                              name) != kShownAttributes.end();
}

// Reads tag_, not name_, which by now may hold the last attribute's name.
void MarkupText::EndOfTag(MarkupSink& out) {
  out.push_back(' ');
  const std::string_view tag = View(tag_, tagLength_);
  state_ = State::Text;
  if (!endTag_ && (tag == "script" || tag == "style")) {
    state_ = State::RawText;
    rawScript_ = tag == "script";
    matched_ = 0;
  }
}

void MarkupText::Step(unsigned char byte, MarkupSink& out) {
  const auto keepName = [this](unsigned char c) {
    if (nameLength_ < kNameRoom) {
      name_[nameLength_] = Lower(c);
    }
    // Counted even when the byte is not stored, so that an overlong name can be told from one that
    // just fits.
    ++nameLength_;
  };
  const auto startName = [this, &keepName](unsigned char c) {
    nameLength_ = 0;
    keepName(c);
  };
  // Remembers the state to resume, since a reference may stand in text or in either form of value.
  const auto beginReference = [this](State back) {
    afterReference_ = back;
    referenceLength_ = 0;
    state_ = State::Reference;
  };
  switch (state_) {
    case State::Text:
      if (byte == '<') {
        state_ = State::TagOpen;
      } else if (byte == '&') {
        beginReference(State::Text);
      } else {
        out.push_back(byte);
      }
      return;
    case State::TagOpen:
      if (byte == '!') {
        state_ = State::Bang;
        matched_ = 0;
      } else if (byte == '?' || byte == '/') {
        state_ = State::SkipToClose;
      } else if (IsLetter(byte)) {
        state_ = State::TagName;
        endTag_ = false;
        startName(byte);
      } else {
        // "a < b": no tag after all.
        out.push_back('<');
        state_ = State::Text;
        // The byte is read afresh as text because it may itself be '<' or '&': in "<<b>" the first
        // '<' is written and the second opens the tag.
        Step(byte, out);
      }
      return;
    case State::Bang: {
      // Which of "<!--" and "<![CDATA[" this may still be, by the bytes after "<!".
      const bool comment = matched_ < kCommentOpen.size() &&
                           byte == static_cast<unsigned char>(kCommentOpen[matched_]) &&
                           (matched_ == 0 || name_[0] == '-');
      const bool cdata = matched_ < kCDataOpen.size() &&
                         byte == static_cast<unsigned char>(kCDataOpen[matched_]) &&
                         (matched_ == 0 || name_[0] == '[');
      // The two openers differ in their first byte, so keeping it in name_ is enough to stop a mix
      // such as "<!-C" from matching. No tag or attribute name is in use here.
      if (matched_ == 0) {
        name_[0] = byte;
      }
      ++matched_;
      if (comment && matched_ == kCommentOpen.size()) {
        state_ = State::Comment;
        matched_ = 0;
      } else if (cdata && matched_ == kCDataOpen.size()) {
        state_ = State::CData;
        matched_ = 0;
      } else if (!comment && !cdata) {
        state_ = State::SkipToClose;
        // Read again because the byte may be the closing '>' itself, as in "<!>".
        Step(byte, out);
      }
      return;
    }
    case State::Comment:
      if (byte == '>' && matched_ >= 2) {
        state_ = State::Text;
        out.push_back(' ');
      } else {
        // Held at 2 so that extra dashes still close: "--->" counts 1, 2, 2, then '>' ends the
        // comment.
        matched_ = byte == '-' ? std::min<std::size_t>(matched_ + 1, 2) : 0;
      }
      return;
    case State::CData:
      if (byte == '>' && matched_ >= 2) {
        state_ = State::Text;
        out.push_back(' ');
      } else if (byte == ']') {
        matched_ = std::min<std::size_t>(matched_ + 1, 2);
      } else {
        matched_ = 0;
        // An '&' is written like any other byte, since CDATA holds no references.
        out.push_back(byte);
      }
      return;
    case State::SkipToClose:
      if (byte == '>') {
        state_ = State::Text;
        out.push_back(' ');
      }
      return;
    case State::TagName:
      if (IsBlank(byte) || byte == '/' || byte == '>') {
        // Copied out because the attributes that follow reuse name_.
        tagLength_ = std::min(nameLength_, kNameRoom);
        std::copy(name_, name_ + tagLength_, tag_);
        if (nameLength_ > kNameRoom) {
          tagLength_ = 0;  // a long name is no script or style
        }
        state_ = State::InTag;
        if (byte == '>') {
          EndOfTag(out);
        }
      } else {
        keepName(byte);
      }
      return;
    case State::InTag:
      if (byte == '>') {
        EndOfTag(out);
      } else if (!IsBlank(byte) && byte != '/') {
        state_ = State::AttributeName;
        startName(byte);
      }
      return;
    case State::AttributeName:
    // The two states differ only on an ordinary byte: after a blank it starts a new attribute,
    // otherwise it extends the name. Both accept '=', so "alt = x" works.
    case State::AfterName:
      if (byte == '=') {
        state_ = State::BeforeValue;
      } else if (byte == '>') {
        EndOfTag(out);
      } else if (byte == '/') {
        state_ = State::InTag;
      } else if (IsBlank(byte)) {
        state_ = State::AfterName;
      } else if (state_ == State::AfterName) {
        state_ = State::AttributeName;
        startName(byte);
      } else {
        keepName(byte);
      }
      return;
    case State::BeforeValue:
      if (byte == '"' || byte == '\'') {
        state_ = State::Quoted;
        quote_ = byte;
        if (ValueShown()) {
          out.push_back(' ');
        }
      } else if (byte == '>') {
        EndOfTag(out);
      } else if (!IsBlank(byte)) {
        state_ = State::Unquoted;
        if (ValueShown()) {
          out.push_back(' ');
        }
        // This byte is already the value's first, and may be an '&' that starts a reference.
        Step(byte, out);
      }
      return;
    case State::Quoted:
      if (byte == quote_) {
        state_ = State::InTag;
        if (ValueShown()) {
          out.push_back(' ');
        }
      } else if (ValueShown()) {
        if (byte == '&') {
          beginReference(State::Quoted);
        } else {
          out.push_back(byte);
        }
      }
      return;
    case State::Unquoted:
      // No space is written here: the next shown value or the tag's end writes one before anything
      // else.
      if (IsBlank(byte)) {
        state_ = State::InTag;
      } else if (byte == '>') {
        EndOfTag(out);
      } else if (ValueShown()) {
        if (byte == '&') {
          beginReference(State::Unquoted);
        } else {
          out.push_back(byte);
        }
      }
      return;
    case State::RawText: {
      const std::string_view end = rawScript_ ? kScriptEnd : kStyleEnd;
      // matched_ stays below end.size(), as a full match leaves this state at once.
      if (Lower(byte) == static_cast<unsigned char>(end[matched_])) {
        if (++matched_ == end.size()) {
          state_ = State::SkipToClose;
          matched_ = 0;
        }
      } else {
        // '<' occurs only at the start of the end tag, so a failed match can restart at 1 or 0 and
        // miss nothing: in "<</script" the second '<' counts as the first byte.
        matched_ = byte == '<' ? 1 : 0;
      }
      return;
    }
    case State::Reference:
      if (byte == ';') {
        state_ = afterReference_;
      } else if (IsNameByte(byte) && referenceLength_ < kLongestReference) {
        ++referenceLength_;
      } else {
        // Not a reference after all ("AT&T", "a & b"): what follows is read as it is.
        state_ = afterReference_;
        // The breaking byte may carry meaning in the resumed state, such as the quote that closes
        // title="a&b". The '&' and the name bytes counted so far are not written.
        Step(byte, out);
      }
      return;
  }
}

}  // namespace korvane::core
