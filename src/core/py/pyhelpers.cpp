// Test hooks for the binding helpers: logging from C++, records, exceptions, callbacks.
#include <nanobind/stl/string.h>
#include <nanobind/stl/tuple.h>

#include <exception>
#include <string>
#include <thread>
#include <tuple>

#include "core/log.hpp"
#include "core/py/bind.hpp"
#include "core/text.hpp"
#include "py/errors.hpp"
#include "py/gil.hpp"
#include "py/records.hpp"
#include "py/cast.hpp"

namespace nb = nanobind;
using namespace nb::literals;

namespace vx::corepy {
namespace {

// Runs f with the GIL released, on this thread or on a fresh C++ thread; rethrows here.
template <class F>
void released(bool in_thread, F&& f) {
  // The guard's destructor takes the GIL back even when the exception from f is rethrown below. f
  // must take the GIL itself before it touches any Python object.
  nb::gil_scoped_release r;
  if (!in_thread) {
    f();
    return;
  }
  // The worker writes err and this thread reads it only after join, so no lock is needed.
  std::exception_ptr err;
  std::thread t([&] {
    try {
      f();
    } catch (...) {
      // An exception cannot leave a std::thread. It is captured here and rethrown on the calling
      // thread, so the caller sees the same exception in both modes.
      err = std::current_exception();
    }
  });
  t.join();
  if (err) std::rethrow_exception(err);
}

// Set by bind_pyhelpers below. sample_record and sample_record_fields read it at call time.
nb::handle g_sample_record;

// text has no default, count defaults to the value 0, and tags is given by a factory, the builtins
// list.
const py::FieldSpec kSampleFields[] = {
    {"text", "str"},
    {"count", "int", py::Default::value, [] { return nb::object(nb::int_(0)); }},
    {"tags", "list[str]", py::Default::factory,
     [] { return nb::object(nb::module_::import_("builtins").attr("list")); }},
};

}  // namespace

void bind_pyhelpers(nb::module_& m) {
  m.def(
      "log_emit",
      [](const std::string& logger, int level, const std::u32string& message, py::Flag in_thread,
         py::Flag utf8) {
        // The UTF-8 bytes are made while the GIL is still held. The lambda takes them by
        // reference, which holds because released returns only after f has finished.
        std::string bytes = utf8 ? text::to_utf8(message) : std::string();
        released(in_thread, [&] {
          if (utf8)
            log::emit(logger, static_cast<log::Level>(level), std::string_view(bytes));
          else
            log::emit(logger, static_cast<log::Level>(level), std::u32string_view(message));
        });
      },
      "logger"_a, "level"_a, "message"_a, "in_thread"_a = false, "utf8"_a = false,
      "Logs message to the named logger from C++ (from a C++ thread with the GIL released when "
      "in_thread; as UTF-8 bytes when utf8).");

  g_sample_record = py::make_record(m, "SampleRecord", kSampleFields,
                                    "A record made by the records helper, for tests.");
  m.def(
      "sample_record",
      [](const std::u32string& text, int count) {
        return py::build(g_sample_record, "text"_a = text, "count"_a = count);
      },
      "text"_a, "count"_a);
  m.def("sample_record_fields", [](nb::handle obj) {
    // Returns (text, count, is-a-SampleRecord).
    return std::make_tuple(py::field<std::u32string>(obj, "text"), py::field<int>(obj, "count"),
                           py::is_record(obj, g_sample_record));
  });

  nb::handle err = py::make_exception(m, "SampleError", PyExc_RuntimeError,
                                      "An error class made by the errors helper, for tests.");
  m.def("raise_sample_error", [err](const std::string& message) { py::raise(err, message); });

  m.def(
      "call_released",
      [](nb::handle fn, py::Flag catch_ordinary, py::Flag in_thread) -> nb::object {
        // These hold what the GIL-less region produces. caught stays empty unless an ordinary
        // exception is swallowed.
        py::Held result;
        py::Held caught;
        released(in_thread, [&] {
          try {
            result = py::call_with_gil(fn);
          } catch (nb::python_error& e) {
            // Anything not swallowed is rethrown as it stands. It leaves through released, and
            // across the worker thread through err when in_thread is set.
            if (!catch_ordinary || !py::is_ordinary(e)) throw;
            // The surrounding region runs without the GIL, so the GIL is taken before the
            // exception object is touched.
            py::gil_acquire gil;
            caught = py::Held(e.value());
          }
        });
        // caught is tested first. For example, catch_ordinary with fn raising ValueError gives
        // (False, that ValueError).
        if (caught) return nb::make_tuple(false, nb::borrow(caught.get()));
        return nb::make_tuple(true, nb::borrow(result.get()));
      },
      "fn"_a, "catch_ordinary"_a = false, "in_thread"_a = false,
      "Calls fn() from C++ with the GIL released. Returns (True, result); with catch_ordinary, "
      "an Exception raised by fn gives (False, exception); anything else propagates unchanged.");
}

}  // namespace vx::corepy
