/*
 * Turns a captured exception into one line of text by rethrowing it and naming its type in the
 * handler, as in "std::runtime_error: disk full".
 */
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/analytics.hpp"

namespace eng::analytics {

namespace {
std::string readable_type_name(const std::type_info& type) {
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}
}  // namespace

std::string failure_text(const std::exception_ptr& failure) {
    if (!failure) return "no failure";
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return readable_type_name(typeid(e)) + ": " + e.what();
    } catch (...) {
        // Without a std::exception base there is no what(), so a thrown 42 gives "int: (no
        // message)".
        const std::type_info* type = abi::__cxa_current_exception_type();
        return (type ? readable_type_name(*type) : std::string("unknown failure")) + ": (no message)";
    }
}

}  // namespace eng::analytics
