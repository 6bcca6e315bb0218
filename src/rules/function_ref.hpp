// A reference to something callable, for the look-ups that a rule is handed.
#pragma once

#include <type_traits>
#include <utility>

namespace nvim_here {

// Something callable that a rule is handed and calls while it runs, such as
// a look-up in the file system. It refers to the callable and owns nothing,
// so the callable must outlive the call; a std::function would keep a copy,
// which no rule needs, at the price of code to manage it.
template <class Signature>
class FunctionRef;

template <class Result, class... Parameters>
class FunctionRef<Result(Parameters...)> {
 public:
  FunctionRef(Result (*function)(Parameters...))  // NOLINT: converting on purpose
      : target_{.function = function}, call_(&call_function) {}

  template <class Callable>
  requires(std::is_invocable_r_v<Result, Callable&, Parameters...> &&
           !std::is_function_v<std::remove_reference_t<Callable>> &&
           !std::is_same_v<std::remove_cvref_t<Callable>, FunctionRef>)
      FunctionRef(Callable&& callable)  // NOLINT: converting on purpose
      : target_{.object = &callable}, call_(&call_object<std::remove_reference_t<Callable>>) {}

  Result operator()(Parameters... parameters) const {
    return call_(target_, std::forward<Parameters>(parameters)...);
  }

 private:
  union Target {
    Result (*function)(Parameters...);
    const void* object;
  };

  static Result call_function(Target target, Parameters... parameters) {
    return target.function(std::forward<Parameters>(parameters)...);
  }
  template <class Callable>
  static Result call_object(Target target, Parameters... parameters) {
    return (*static_cast<Callable*>(const_cast<void*>(target.object)))(
        std::forward<Parameters>(parameters)...);
  }

  Target target_;
  Result (*call_)(Target, Parameters...);
};

}  // namespace nvim_here
