// The Python end of vx::log: install_log_sink() makes vx::log::emit reach Python's logging.
//
// Every extension module calls install_log_sink() once at load; the first call installs the
// sink for the whole process (the core library holds it), later calls do nothing.
//
// The sink, for emit(logger, level, message):
//   - drops the message when the interpreter is not running or is shutting down;
//   - takes the GIL (from any thread, Python-made or not), keeping any Python error that was
//     already set untouched;
//   - looks the logger up once per name (logging.getLogger(name), remembered), asks
//     logger.isEnabledFor(level), and only then converts the message to str and calls
//     logger.log(level, message) — a disabled level costs the GIL and one cached method call;
//   - never throws into C++: handler errors are already reported by logging itself
//     (Handler.handleError); anything else that escapes logger.log (a failing filter, say) is
//     reported through sys.unraisablehook, like other errors with no caller to raise into. A
//     KeyboardInterrupt that arrives during the call cannot travel through the C++ caller, so
//     it is re-armed (PyErr_SetInterrupt) and surfaces at the main thread's next signal check
//     instead of being lost.
// Callers must not hold a C++ mutex while emitting (see core/log.hpp).
#pragma once

#include <string_view>

#include "core/log.hpp"
#include "py/gil.hpp"

namespace vx::py {

namespace detail {

// logging.getLogger(name), remembered per name. GIL held. Returns a borrowed reference (the
// cache keeps loggers alive for the life of the process, as logging's own manager does).
inline PyObject* logger_for(std::string_view name) noexcept {
  static PyObject* cache = nullptr;  // dict: name -> Logger; deliberately never freed
  if (!cache && !(cache = PyDict_New())) return nullptr;
  PyObject* key = PyUnicode_DecodeUTF8(name.data(), static_cast<Py_ssize_t>(name.size()),
                                       "replace");
  if (!key) return nullptr;
  PyObject* logger = PyDict_GetItemWithError(cache, key);  // borrowed
  if (!logger && !PyErr_Occurred()) {
    PyObject* logging = PyImport_ImportModule("logging");
    if (logging) {
      PyObject* made = PyObject_CallMethod(logging, "getLogger", "O", key);
      Py_DECREF(logging);
      if (made && PyDict_SetItem(cache, key, made) == 0) logger = made;
      Py_XDECREF(made);  // the cache holds it
    }
  }
  Py_DECREF(key);
  return logger;
}

inline PyObject* message_to_str(const vx::log::Message& m) noexcept {
  if (m.is_text)
    return PyUnicode_FromKindAndData(PyUnicode_4BYTE_KIND, m.text.data(),
                                     static_cast<Py_ssize_t>(m.text.size()));
  return PyUnicode_DecodeUTF8(m.utf8.data(), static_cast<Py_ssize_t>(m.utf8.size()), "replace");
}

// Reports the error that is set, as logging would have no caller to raise it to.
inline void report_log_failure(PyObject* context) noexcept {
  if (PyErr_ExceptionMatches(PyExc_KeyboardInterrupt)) {
    PyErr_Clear();
    PyErr_SetInterrupt();
    return;
  }
  PyErr_WriteUnraisable(context);
}

inline void log_sink(std::string_view name, vx::log::Level level,
                     const vx::log::Message& message) noexcept {
  if (!interpreter_running()) return;
  PyGILState_STATE gil = PyGILState_Ensure();
#if PY_VERSION_HEX >= 0x030C0000
  PyObject* saved = PyErr_GetRaisedException();
#else
  PyObject *saved_type, *saved_value, *saved_tb;
  PyErr_Fetch(&saved_type, &saved_value, &saved_tb);
#endif
  const int lvl = static_cast<int>(level);
  PyObject* logger = logger_for(name);
  if (!logger) {
    report_log_failure(Py_None);
  } else {
    PyObject* on = PyObject_CallMethod(logger, "isEnabledFor", "i", lvl);
    int enabled = on ? PyObject_IsTrue(on) : -1;
    Py_XDECREF(on);
    if (enabled > 0) {
      PyObject* text = message_to_str(message);
      PyObject* r = text ? PyObject_CallMethod(logger, "log", "iO", lvl, text) : nullptr;
      Py_XDECREF(text);
      if (r) Py_DECREF(r);
      else enabled = -1;
    }
    if (enabled < 0) report_log_failure(logger);
  }
#if PY_VERSION_HEX >= 0x030C0000
  PyErr_SetRaisedException(saved);
#else
  PyErr_Restore(saved_type, saved_value, saved_tb);
#endif
  PyGILState_Release(gil);
}

}  // namespace detail

// Installs the Python logging sink for the process (first call wins). Call at module load.
inline void install_log_sink() noexcept { vx::log::install_sink(&detail::log_sink); }

}  // namespace vx::py
