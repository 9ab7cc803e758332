// The GIL, briefly.
//
//   gil_release / gil_acquire       nanobind's RAII guards (PyEval_SaveThread /
//                                   PyGILState_Ensure). Release around real C++ work; acquire
//                                   only around Python calls. Never block on a C++ mutex, join
//                                   or wait while holding the GIL; never call Python while
//                                   holding a C++ mutex.
//   call_with_gil<R>(fn, args...)   from any thread, with or without the GIL: takes the GIL,
//                                   calls fn(args...) (arguments are converted to Python with the
//                                   GIL held), converts the result to R and gives the GIL back.
//                                   R is Held by default (safe to keep and drop without the
//                                   GIL), void to drop the result, nb::object only when the
//                                   caller holds the GIL itself, or any type nb::cast makes.
//                                   A Python error comes out as nb::python_error holding the
//                                   original exception object (see errors.hpp: let it cross
//                                   untouched); a result that does not convert, as
//                                   nb::cast_error.
//   release_for(n)                  gil_release for a call with n units of work (characters of
//                                   its text) when n >= kReleaseMin, and nothing for a shorter
//                                   call, which keeps the GIL as Python's own re does: a thread
//                                   that gives the GIL up for a few microseconds of work waits
//                                   longer to take it back from the other threads than the work
//                                   took (eight threads of 600-character calls ran slower
//                                   together than one thread alone). Use it only where the work
//                                   takes no C++ lock (see the rules above).
//   Held                            a Python reference owned by C++ code that may run without
//                                   the GIL: copying and destruction take the GIL, and once the
//                                   interpreter is shutting down the reference is left alone
//                                   (leaked) rather than touched.
#pragma once

#include <nanobind/nanobind.h>

#include <cstddef>
#include <type_traits>
#include <utility>

namespace vx::py {

namespace nb = nanobind;

namespace detail {
inline bool interpreter_running() noexcept {
  if (!Py_IsInitialized()) return false;
#if PY_VERSION_HEX >= 0x030D0000
  return !Py_IsFinalizing();
#else
  return !_Py_IsFinalizing();
#endif
}
}  // namespace detail

using gil_release = nb::gil_scoped_release;
using gil_acquire = nb::gil_scoped_acquire;

// Below this many characters a call's work is too short to be worth releasing the GIL for.
inline constexpr std::size_t kReleaseMin = 2048;

class release_for {
 public:
  explicit release_for(std::size_t units) {
    if (units >= kReleaseMin) state_ = PyEval_SaveThread();
  }
  ~release_for() {
    if (state_) PyEval_RestoreThread(state_);
  }
  release_for(const release_for&) = delete;
  release_for& operator=(const release_for&) = delete;

 private:
  PyThreadState* state_ = nullptr;
};


class Held {
 public:
  Held() noexcept = default;
  // Takes a new reference to o; the GIL must be held.
  explicit Held(nb::handle o) noexcept : p_(o.ptr()) { Py_XINCREF(p_); }
  Held(const Held& o) noexcept : p_(o.p_) {
    if (p_ && detail::interpreter_running()) {
      gil_acquire gil;
      Py_INCREF(p_);
    }
  }
  Held(Held&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Held& operator=(Held o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~Held() { reset(); }

  void reset() noexcept {
    PyObject* p = std::exchange(p_, nullptr);
    if (p && detail::interpreter_running()) {
      gil_acquire gil;
      Py_DECREF(p);
    }
  }
  // A borrowed handle; use it with the GIL held.
  nb::handle get() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

 private:
  PyObject* p_ = nullptr;
};

template <class R = Held, class... Args>
R call_with_gil(nb::handle fn, Args&&... args) {
  gil_acquire gil;
  nb::object result = fn(std::forward<Args>(args)...);
  if constexpr (std::is_void_v<R>) {
    return;
  } else if constexpr (std::is_same_v<R, Held>) {
    return Held(result);
  } else if constexpr (std::is_same_v<R, nb::object>) {
    return result;
  } else {
    return nb::cast<R>(result);
  }
}

}  // namespace vx::py
