// korvane._native: the C API of libkorvane as Python calls; the module's Python half
// (korvane/__init__.py) shapes the results and registers the codecs.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "korvane/korvane.hpp"

namespace py = pybind11;

namespace {

// The bytes of any object with the buffer protocol (bytes, bytearray, memoryview, mmap), held
// for the duration of a call; a buffer that is not contiguous is refused.
class ByteView {
 public:
  // A failed PyObject_GetBuffer has already set the Python error, so that error is passed on as it
  // stands. The destructor does not run when a constructor throws, so a view that was not taken is
  // not released.
  explicit ByteView(const py::buffer& data) {
    if (PyObject_GetBuffer(data.ptr(), &view_, PyBUF_SIMPLE) != 0) {
      throw py::error_already_set();
    }
  }
  // A copy would release the same view a second time.
  ByteView(const ByteView&) = delete;
  ByteView& operator=(const ByteView&) = delete;
  // PyBuffer_Release needs the GIL, so a caller that gives up the GIL must take it back before its
  // ByteView is destroyed. While the view is held a bytearray refuses to be resized, which keeps
  // data() and size() valid for work done without the GIL.
  ~ByteView() { PyBuffer_Release(&view_); }
  const void* data() const { return view_.buf; }
  std::size_t size() const { return static_cast<std::size_t>(view_.len); }

 private:
  Py_buffer view_{};
};

// A number the library does not describe gives "" and not an exception. The pointer outlives the
// local info, so it must lead to storage of the library's own, not into the struct.
const char* CodepageName(int codepage) {
  korvane_codepage_info info = KORVANE_CODEPAGE_INFO_INIT;
  return korvane_codepage_describe(codepage, &info) == KORVANE_OK ? info.name : "";
}

const char* EntryName(int entry) {
  korvane_entry_info info = KORVANE_ENTRY_INFO_INIT;
  return korvane_entry_describe(entry, &info) == KORVANE_OK ? info.name : "";
}

// The Python exception for a status, chosen by the status: LookupError for a name that denotes
// nothing (as codecs.lookup raises), MemoryError, ValueError for the rest.
[[noreturn]] void ThrowStatus(korvane_status status, const std::string& what) {
  switch (status) {
    case KORVANE_ERROR_UNKNOWN_CHARSET:
    case KORVANE_ERROR_UNKNOWN_LANGUAGE:
      PyErr_SetString(PyExc_LookupError, what.c_str());
      throw py::error_already_set();
    case KORVANE_ERROR_OUT_OF_MEMORY:
      throw std::bad_alloc();
    default:
      throw py::value_error(what);
  }
}

int FindCodepage(const std::string& name) {
  int codepage = -1;
  const korvane_status status = korvane_codepage_find(name.data(), name.size(), 0, &codepage);
  if (status != KORVANE_OK) {
    ThrowStatus(status, "unknown code page: " + name);
  }
  return codepage;
}

int FindEntry(const std::string& name, bool asciiAllowed) {
  int entry = -1;
  const korvane_status status =
      korvane_entry_find(name.data(), name.size(), asciiAllowed ? KORVANE_FIND_ASCII : 0, &entry);
  if (status != KORVANE_OK) {
    ThrowStatus(status, "unknown charset: " + name);
  }
  return entry;
}

// A converter freed with the scope that made it.
class Converter {
 public:
  Converter(int from, int to, bool substitute) {
    const korvane_status status =
        korvane_converter_create(from, to, substitute ? KORVANE_SUBSTITUTE : 0, &converter_);
    if (status != KORVANE_OK) {
      ThrowStatus(status, korvane_status_text(status));
    }
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  ~Converter() { korvane_converter_free(converter_); }
  korvane_converter* get() const { return converter_; }
  std::uint64_t ErrorOffset() const {
    std::uint64_t offset = 0;
    korvane_converter_error(converter_, nullptr, &offset, nullptr);
    return offset;
  }

 private:
  korvane_converter* converter_ = nullptr;
};

// A negative number stands for no code page and becomes None, which Python can tell from a page
// whose name is empty.
py::object OptionalCodepage(int codepage) {
  if (codepage < 0) {
    return py::none();
  }
  return py::str(CodepageName(codepage));
}

py::list ReportRows(const korvane_report& report) {
  py::list rows;
  // The row count is held to the size of the array, so a larger count cannot lead to a read past
  // its end.
  for (std::size_t i = 0; i < report.row_count && i < std::size(report.rows); ++i) {
    const korvane_report_row& row = report.rows[i];
    // The seen field crosses as bytes because a Python str would have to be decoded as UTF-8
    // first.
    rows.append(py::make_tuple(EntryName(row.entry), row.percent, row.score, row.unique != 0,
                               row.exclusive != 0, py::bytes(row.seen)));
  }
  return rows;
}

// (kind, codepage, confidence, runner_up, runner_up_confidence, size, letters, rows, language,
// chain, declared, utf8_cut);
// each row (entry, percent, score, unique, exclusive, seen).
// The language a verdict tells, as chardet spells it ("Russian"), or "".
std::string LanguageName(const char* tag) {
  const char* name = nullptr;
  std::string text = korvane_language_name(tag, &name) == KORVANE_OK ? name : "";
  if (!text.empty()) {
    // Shifts a lower-case ASCII letter to upper case: "russian" starts with 114, and 114 - 97 + 65
    // is 82, 'R'. The first character must be a-z, since any other would be shifted just the same.
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  }
  return text;
}

// The readings a mojibake verdict found, the original first: ("cp775", "cp437").
py::tuple Chain(const korvane_verdict& verdict) {
  py::list pages;
  for (std::size_t i = 0; i < verdict.chain_length; ++i) {
    // UTF-8 is tested for first and named here, as the names of CodepageName are those of code
    // pages. Repair accepts the same spelling, so this tuple can be handed back to it.
    pages.append(verdict.chain[i] == KORVANE_UTF8 ? py::str("utf-8")
                                                  : py::str(CodepageName(verdict.chain[i])));
  }
  return py::tuple{pages};
}

// What the bytes declare of their charset: (label or None, the page it means or None, where,
// whether the verdict follows it), or None.
py::object Declared(const korvane_verdict& verdict) {
  static constexpr std::array<const char*, 7> kSources = {"",    "mark", "meta", "http-equiv",
                                                          "xml", "css",  "mail"};
  if (verdict.declared_source <= KORVANE_DECLARED_NOWHERE ||
      static_cast<std::size_t>(verdict.declared_source) >= kSources.size()) {
    return py::none();
  }
  const std::string label(verdict.declared_label,
                          ::strnlen(verdict.declared_label, sizeof verdict.declared_label));
  return py::make_tuple(
      verdict.declared_source == KORVANE_DECLARED_BY_MARK ? py::object(py::none())
                                                          : py::object(py::str(label)),
      verdict.declared == KORVANE_DECLARED_NONE
          ? py::object(py::none())
          : py::object(py::str(verdict.declared == KORVANE_UTF8 ? "utf-8"
                                                                : CodepageName(verdict.declared))),
      kSources[static_cast<std::size_t>(verdict.declared_source)], verdict.declared_followed != 0);
}

py::tuple VerdictTuple(const korvane_verdict& verdict, const korvane_report& report) {
  return py::make_tuple(korvane_verdict_kind_name(verdict.kind), OptionalCodepage(verdict.codepage),
                        verdict.confidence, OptionalCodepage(verdict.runner_up),
                        verdict.runner_up_confidence, verdict.input_size, report.total,
                        ReportRows(report), LanguageName(verdict.language), Chain(verdict),
                        Declared(verdict), verdict.utf8_cut != 0);
}

// UTF-8 bytes with their declaration naming UTF-8 (the bytes as they are when there is none to
// rewrite), as a conversion whose plan says rewrite_declaration writes them.
py::bytes RewriteDeclaration(const py::buffer& data) {
  const ByteView bytes(data);
  std::string out(bytes.size() + 20, '\0');
  std::size_t produced = 0;
  int changed = 0;
  const korvane_status status = korvane_declaration_rewrite(bytes.data(), bytes.size(), out.data(),
                                                            out.size(), &produced, &changed);
  if (status != KORVANE_OK) {
    ThrowStatus(status, korvane_status_text(status));
  }
  out.resize(produced);
  return {out};
}

py::tuple Detect(const py::buffer& data) {
  const ByteView bytes(data);
  korvane_verdict verdict = KORVANE_VERDICT_INIT;
  korvane_report report = KORVANE_REPORT_INIT;
  korvane_status status = KORVANE_OK;
  {
    // The inner scope ends before the status is looked at, so exceptions and Python objects are
    // made with the GIL held again. Nothing inside it may touch a Python object.
    const py::gil_scoped_release unlocked;
    status = korvane_detect(bytes.data(), bytes.size(), 0, &verdict);
    korvane_histogram histogram;
    // The histogram is declared without a value, so it is cleared before bytes are added to it. It
    // takes its own pass over the data, after the one the verdict came from.
    korvane_histogram_clear(&histogram);
    korvane_histogram_add(&histogram, bytes.data(), bytes.size());
    if (status == KORVANE_OK) {
      status = korvane_report_data(&histogram, &report);
    }
  }
  if (status != KORVANE_OK) {
    throw std::runtime_error(korvane_status_text(status));
  }
  return VerdictTuple(verdict, report);
}

// The C detector over a stream, owned by the Python object. The library's detector is for one
// thread at a time and feeding lets the GIL go, so each call takes the detector's lock: threads
// sharing one Detector take turns.
class Detector {
 public:
  Detector() {
    // Any failure to create the detector is raised as MemoryError, whatever its status.
    if (korvane_detector_create(&detector_) != KORVANE_OK) {
      throw std::bad_alloc();
    }
  }
  Detector(const Detector&) = delete;
  Detector& operator=(const Detector&) = delete;
  ~Detector() { korvane_detector_free(detector_); }

  void Feed(const py::buffer& data) {
    const ByteView bytes(data);
    const py::gil_scoped_release unlocked;
    const std::scoped_lock lock(mutex_);
    korvane_detector_feed(detector_, bytes.data(), bytes.size());
  }
  py::tuple Finish() {
    korvane_verdict verdict = KORVANE_VERDICT_INIT;
    korvane_report report = KORVANE_REPORT_INIT;
    korvane_status status = KORVANE_OK;
    {
      const py::gil_scoped_release unlocked;
      const std::scoped_lock lock(mutex_);
      status = korvane_detector_finish(detector_, &verdict);
      if (status == KORVANE_OK) {
        status = korvane_detector_report(detector_, &report);
      }
    }
    if (status != KORVANE_OK) {
      throw std::runtime_error(korvane_status_text(status));
    }
    return VerdictTuple(verdict, report);
  }
  void Reset() {
    const py::gil_scoped_release unlocked;
    const std::scoped_lock lock(mutex_);
    korvane_detector_reset(detector_);
  }

 private:
  korvane_detector* detector_ = nullptr;
  std::mutex mutex_;
};

// The library's plan for the bytes, the source by their verdict, to a target: (action, reason,
// the source's name or None, whether the bytes are to stay ASCII, the verdict's kind).
py::tuple Plan(const py::buffer& data, const std::string& target, bool repair) {
  const ByteView bytes(data);
  korvane_verdict verdict = KORVANE_VERDICT_INIT;
  korvane_plan plan = KORVANE_PLAN_INIT;
  korvane_status status = KORVANE_OK;
  {
    const py::gil_scoped_release unlocked;
    status = korvane_detect(bytes.data(), bytes.size(), 0, &verdict);
  }
  if (status == KORVANE_OK) {
    status = korvane_plan_for(&verdict, nullptr, target.c_str(),
                              repair ? KORVANE_PLAN_WITH_REPAIR : 0U, &plan);
  }
  if (status != KORVANE_OK) {
    ThrowStatus(status, std::string(korvane_status_text(status)) + ": " + target);
  }
  // Text is text: a declaration that a conversion could not rewrite does not keep it from
  // being read.
  const bool sourced =
      plan.action != KORVANE_PLAN_REFUSE || plan.reason == KORVANE_PLAN_REASON_DECLARATION;
  return py::make_tuple(static_cast<int>(plan.action), static_cast<int>(plan.reason),
                        sourced ? py::object(py::str(CodepageName(plan.source))) : py::none(),
                        plan.ascii_only != 0, korvane_verdict_kind_name(verdict.kind),
                        plan.rewrite_declaration != 0);
}

py::bytes ReportText(const py::buffer& data, bool wholeFile) {
  const ByteView bytes(data);
  korvane_histogram histogram;
  std::array<char, KORVANE_REPORT_MAX_TEXT> text{};
  std::size_t size = 0;
  korvane_status status = KORVANE_OK;
  {
    const py::gil_scoped_release unlocked;
    korvane_histogram_clear(&histogram);
    korvane_histogram_add(&histogram, bytes.data(), bytes.size());
    // Without wholeFile the report is made with KORVANE_REPORT_QUICK, though the histogram counts
    // all the bytes in both cases.
    status = korvane_report_text(&histogram, wholeFile ? 0 : KORVANE_REPORT_QUICK, text.data(),
                                 text.size(), &size);
  }
  if (status != KORVANE_OK) {
    throw std::runtime_error("the report is longer than its buffer");
  }
  // Just the size bytes written are returned, not the whole fixed buffer.
  return {text.data(), size};
}

py::bytes Translate(const py::buffer& data, const std::string& source, const std::string& target) {
  std::array<unsigned char, 256> table{};
  const korvane_status status =
      korvane_entry_table(FindEntry(source, false), FindEntry(target, true), table.data());
  if (status != KORVANE_OK) {
    ThrowStatus(status, korvane_status_text(status));
  }
  const ByteView bytes(data);
  std::string out(static_cast<const char*>(bytes.data()), bytes.size());
  {
    const py::gil_scoped_release unlocked;
    korvane_entry_translate(table.data(), out.data(), out.size());
  }
  return {out};
}

// Call it with the GIL held and a Python error set: error_already_set takes over the pending
// error.
[[noreturn]] void ThrowPythonError() {
  throw py::error_already_set();
}

py::str Decode(const py::buffer& data, const std::string& charset, bool substitute) {
  const int codepage = FindCodepage(charset);
  const Converter converter(codepage, KORVANE_UTF8, substitute);
  korvane_status status = KORVANE_OK;
  const ByteView bytes(data);
  // Decoded a piece at a time into a string that grows with what is made: every byte gives at
  // least one, so the input's size is reserved, not the bound of three times it.
  std::string out;
  out.reserve(bytes.size());
  constexpr std::size_t kPiece = 16384;
  std::array<char, KORVANE_CONVERT_BOUND(kPiece)> piece{};
  const auto* next = static_cast<const char*>(bytes.data());
  std::size_t left = bytes.size();
  {
    const py::gil_scoped_release unlocked;
    while (status == KORVANE_OK && left > 0) {
      // Both counts start at zero for each piece, so a call that reports nothing adds no output
      // and moves no input.
      std::size_t consumed = 0;
      std::size_t made = 0;
      const std::size_t size = std::min(left, kPiece);
      // The flush flag goes with the last piece only. If each call consumes all it is given, 40000
      // bytes go as 16384, 16384 and 7232, and the third is flushed. Input left unconsumed is
      // offered again at the start of the next piece.
      status = korvane_convert(converter.get(), next, size, &consumed, piece.data(), piece.size(),
                               &made, size == left ? KORVANE_FLUSH : 0);
      out.append(piece.data(), made);
      next += consumed;
      left -= consumed;
    }
  }
  if (status == KORVANE_ERROR_UNDEFINED_BYTE) {
    // The error covers one byte: Python takes the end as exclusive, hence offset + 1.
    const auto offset = static_cast<Py_ssize_t>(converter.ErrorOffset());
    PyObject* error = PyUnicodeDecodeError_Create(
        CodepageName(codepage), static_cast<const char*>(bytes.data()),
        static_cast<Py_ssize_t>(bytes.size()), offset, offset + 1, "undefined in the code page");
    // If the exception object could not be made, Python has already set an error for that, and
    // ThrowPythonError raises that one instead.
    if (error != nullptr) {
      PyErr_SetObject(PyExc_UnicodeDecodeError, error);
      Py_DECREF(error);
    }
    ThrowPythonError();
  }
  if (status != KORVANE_OK) {
    throw std::runtime_error(korvane_status_text(status));
  }
  PyObject* text = PyUnicode_DecodeUTF8(out.data(), static_cast<Py_ssize_t>(out.size()), "strict");
  if (text == nullptr) {
    ThrowPythonError();
  }
  // The decode call returned a new reference; stealing it hands over that count, where borrowing
  // would add one and leak the string.
  return py::reinterpret_steal<py::str>(text);
}

// A mojibake verdict's chain (names, the original first) undone by the library: the original
// text's UTF-8, or ValueError where the reverse is not exact.
py::bytes Repair(const py::buffer& data, const std::vector<std::string>& chain) {
  std::vector<int> pages;
  pages.reserve(chain.size());
  for (const std::string& name : chain) {
    int page = KORVANE_UTF8;
    if (korvane_codepage_find(name.data(), name.size(), KORVANE_FIND_UTF8, &page) != KORVANE_OK) {
      throw py::value_error("unknown code page: " + name);
    }
    pages.push_back(page);
  }
  const ByteView bytes(data);
  std::string out;
  korvane_status status = KORVANE_OK;
  try {
    const py::gil_scoped_release unlocked;
    status = korvane::Repair(
        std::span(static_cast<const unsigned char*>(bytes.data()), bytes.size()), pages, out);
  } catch (const korvane::Error& error) {
    ThrowStatus(error.status(), error.what());
  }
  if (status != KORVANE_OK) {
    throw py::value_error(std::string("no exact reverse: ") + korvane_status_text(status));
  }
  return {out};
}

py::bytes Encode(const py::str& text, const std::string& charset, bool substitute) {
  const int codepage = FindCodepage(charset);
  const Converter converter(KORVANE_UTF8, codepage, substitute);
  // Lone surrogates pass through as invalid UTF-8, which the library then rejects where it is.
  const auto utf8 = py::reinterpret_steal<py::bytes>(
      PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogatepass"));
  // A null result from the encoder leaves the handle empty, with the Python error already set.
  if (!utf8) {
    ThrowPythonError();
  }
  // This view points into the memory of utf8, which has to outlive the conversion and the search
  // for the error index.
  const std::string_view in(utf8);
  std::string out(KORVANE_CONVERT_BOUND(in.size()), '\0');
  std::size_t produced = 0;
  korvane_status status = KORVANE_OK;
  {
    const py::gil_scoped_release unlocked;
    // The whole text goes in one flushed call, so the consumed count is not asked for.
    status = korvane_convert(converter.get(), in.data(), in.size(), nullptr, out.data(), out.size(),
                             &produced, KORVANE_FLUSH);
  }
  if (status == KORVANE_ERROR_NO_MAPPING || status == KORVANE_ERROR_INVALID_UTF8) {
    // The character index of the offending UTF-8 byte: the lead bytes before it.
    Py_ssize_t index = 0;
    const std::uint64_t offset = converter.ErrorOffset();
    for (std::size_t i = 0; i < offset && i < in.size(); ++i) {
      // Continuation bytes are 10xxxxxx and are not counted. For "ąx" the bytes are C4 85 78; an
      // error at offset 2 counts C4, skips 85 and gives index 1, the place of "x".
      index += (static_cast<unsigned char>(in[i]) & 0xC0U) != 0x80U ? 1 : 0;
    }
    PyObject* error = PyObject_CallFunction(
        PyExc_UnicodeEncodeError, "sOnns", CodepageName(codepage), text.ptr(), index, index + 1,
        status == KORVANE_ERROR_NO_MAPPING ? "not in the code page" : "not a Unicode character");
    if (error != nullptr) {
      PyErr_SetObject(PyExc_UnicodeEncodeError, error);
      Py_DECREF(error);
    }
    ThrowPythonError();
  }
  if (status != KORVANE_OK) {
    throw std::runtime_error(korvane_status_text(status));
  }
  return {out.data(), produced};
}

// (name, iconv name, Python name, registry entry, the 256 characters with None where undefined).
py::tuple Codepage(int codepage) {
  korvane_codepage_info info = KORVANE_CODEPAGE_INFO_INIT;
  if (codepage < 0 || korvane_codepage_describe(codepage, &info) != KORVANE_OK) {
    throw py::index_error("no such code page");
  }
  py::list characters;
  for (unsigned byte = 0; byte < 256; ++byte) {
    std::uint32_t value = 0;
    const bool defined =
        korvane_codepage_unicode(codepage, static_cast<unsigned char>(byte), &value) == KORVANE_OK;
    characters.append(defined ? py::int_(value) : py::object(py::none()));
  }
  return py::make_tuple(info.name, info.iconv_name, info.python_name, info.entry, characters,
                        info.aliases);
}

}  // namespace

PYBIND11_MODULE(_native, module) {
  module.doc() = "The C API of libkorvane; use the korvane module instead.";
  module.attr("codepage_count") = korvane_codepage_count();
  module.def("version", [] { return std::string(korvane_version_string()); });
  module.def("detect", &Detect, py::arg("data"));
  module.def("report", &ReportText, py::arg("data"), py::arg("whole_file"));
  module.def("translate", &Translate, py::arg("data"), py::arg("source"), py::arg("target"));
  module.def("decode", &Decode, py::arg("data"), py::arg("charset"), py::arg("substitute"));
  module.def("encode", &Encode, py::arg("text"), py::arg("charset"), py::arg("substitute"));
  module.def("codepage", &Codepage, py::arg("codepage"));
  module.def("repair", &Repair, py::arg("data"), py::arg("chain"));
  module.def("plan", &Plan, py::arg("data"), py::arg("target"), py::arg("repair"));
  module.def("rewrite_declaration", &RewriteDeclaration, py::arg("data"));
  py::class_<Detector>(module, "Detector")
      .def(py::init<>())
      .def("feed", &Detector::Feed, py::arg("data"))
      .def("finish", &Detector::Finish)
      .def("reset", &Detector::Reset);
  module.def("find_codepage", &FindCodepage, py::arg("name"));
}
