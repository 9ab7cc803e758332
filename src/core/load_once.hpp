// A module's tables, built once per process by one of two loads, in an explicit order.
//
//   install(module, build)  the Python module's load: builds the tables with `build()` from what
//                           the module was handed (texts its Python opener returned, Python
//                           callables). Throws std::logic_error when the tables already exist:
//                           built by C++ first, the openers and callables it was handed would
//                           never be used; installed before, a second load would be ignored.
//                           Either way the caller learns of it instead of running without them.
//   get(build)              the tables; on the first use from C++ with nothing installed, built
//                           with `build()` (the C++ twins of the Python openers).
//   built()                 whether they exist.
//
// A module whose C++ calls another module's imports that module's Python face first, so that
// the Python load always comes before any C++ use. A build that throws leaves nothing built, so
// a later load may try again. Thread-safe (a mutex is held while building); the tables are
// never freed: they may hold Python callables, and live as long as the process.
#pragma once

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vx {

template <class T>
class LoadOnce {
 public:
  template <class Build>
  const T& install(std::string_view module, Build&& build) {
    std::lock_guard lock(mutex_);
    if (by_ == By::cpp)
      throw std::logic_error("the tables of " + std::string(module) +
                             " were already built by C++ from the native openers; import " +
                             std::string(module) + " before any module that calls it");
    if (by_ == By::python)
      throw std::logic_error("the tables of " + std::string(module) + " were already installed");
    const T* built = new T(build());
    by_ = By::python;
    tables_.store(built, std::memory_order_release);
    return *built;
  }

  template <class Build>
  const T& get(Build&& build) {
    if (const T* t = tables_.load(std::memory_order_acquire)) return *t;
    std::lock_guard lock(mutex_);
    if (const T* t = tables_.load(std::memory_order_acquire)) return *t;
    const T* built = new T(build());
    by_ = By::cpp;
    tables_.store(built, std::memory_order_release);
    return *built;
  }

  bool built() const noexcept { return tables_.load(std::memory_order_acquire) != nullptr; }

 private:
  enum class By { nobody, python, cpp };
  std::mutex mutex_;
  By by_ = By::nobody;
  std::atomic<const T*> tables_{nullptr};
};

}  // namespace vx
