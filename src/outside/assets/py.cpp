// voxtrel.assets: _voxtrel_s (open one sealed constant) and read_text (a packaged file's text).
//
// _voxtrel_s(blob): blob is bytes, bytearray or a contiguous memoryview; returns str. A damaged
//   blob raises ValueError with vx::assets::open_sealed's message.
// read_text(path): path is str, bytes or os.PathLike; returns the file's whole text (strict
//   UTF-8, decoded by Python's own decoder so a bad byte raises its exact UnicodeDecodeError).
//   A failed system call raises the OSError subclass open() would (FileNotFoundError,
//   IsADirectoryError, PermissionError, ...) with its errno and filename = os.fspath(path).
#include <nanobind/nanobind.h>

#include <cstring>
#include <filesystem>

#include "outside/assets/assets.hpp"
#include "py/module.hpp"
#include "py/text.hpp"

namespace nb = nanobind;
using namespace nb::literals;

namespace {

struct Buffer {
  Py_buffer view{};
  explicit Buffer(nb::handle h) {
    if (!PyObject_CheckBuffer(h.ptr())) {
      PyErr_Format(PyExc_TypeError, "a sealed constant must be a bytes-like object, not %s",
                   Py_TYPE(h.ptr())->tp_name);
      throw nb::python_error();
    }
    if (PyObject_GetBuffer(h.ptr(), &view, PyBUF_SIMPLE) != 0) throw nb::python_error();
  }
  ~Buffer() { PyBuffer_Release(&view); }
  std::string_view bytes() const {
    return {static_cast<const char*>(view.buf), static_cast<std::size_t>(view.len)};
  }
};

// Opening a sealed constant of ordinary size takes a couple of microseconds, less than handing
// the GIL over and back would cost under contention; only a large one is opened without the GIL.
constexpr std::size_t kReleaseGilAbove = 64 * 1024;

nb::str voxtrel_s(nb::handle blob) {
  Buffer buf(blob);  // holds the export, so a bytearray cannot be resized meanwhile
  std::u32string text;
  if (buf.bytes().size() > kReleaseGilAbove) {
    nb::gil_scoped_release release;
    text = vx::assets::open_sealed(buf.bytes());
  } else {
    text = vx::assets::open_sealed(buf.bytes());
  }
  return vx::py::from_u32(text);
}

nb::str read_text(nb::handle path) {
  nb::object fs = nb::steal(PyOS_FSPath(path.ptr()));
  if (!fs.is_valid()) throw nb::python_error();
  // Encodes a str as open() does and refuses an embedded null byte with open()'s ValueError.
  PyObject* encoded = nullptr;
  if (!PyUnicode_FSConverter(fs.ptr(), &encoded)) throw nb::python_error();
  nb::bytes raw = nb::steal<nb::bytes>(encoded);
  const std::string native(raw.c_str(), raw.size());

  std::string data;
  int err = 0;
  {
    nb::gil_scoped_release release;
    try {
      data = vx::assets::read_bytes(std::filesystem::path(native));
    } catch (const std::filesystem::filesystem_error& e) {
      err = e.code().value();
    }
  }
  if (err != 0) {
    // OSError(errno, strerror, filename) picks the subclass open() would raise.
    PyObject* exc = PyObject_CallFunction(PyExc_OSError, "isO", err, std::strerror(err), fs.ptr());
    if (!exc) throw nb::python_error();
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(exc)), exc);
    Py_DECREF(exc);
    throw nb::python_error();
  }
  PyObject* s = PyUnicode_DecodeUTF8(data.data(), static_cast<Py_ssize_t>(data.size()), "strict");
  if (!s) throw nb::python_error();
  return nb::steal<nb::str>(s);
}

}  // namespace

VX_MODULE(assets, m) {
  m.doc() = "Packaged assets: opens sealed constants and reads packaged text files.";
  // Every module that opens a sealed constant in C++ imports this one first; a SealError that
  // reaches any binding is a ValueError.
  nb::register_exception_translator([](const std::exception_ptr& p, void*) {
    try {
      std::rethrow_exception(p);
    } catch (const vx::assets::SealError& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    }
  });
  m.def("_voxtrel_s", &voxtrel_s, "blob"_a,
        "Opens one sealed constant (bytes starting with VXS1) and returns its text.");
  m.def("read_text", &read_text, "path"_a,
        nb::sig("def read_text(path: str | bytes | os.PathLike[str] | os.PathLike[bytes]) -> str"),
        "Returns the whole text of a packaged file (UTF-8).");
}
