#pragma once

#include <QLibrary>

namespace platform {

// Finds a function of a library the program opens only when it first needs it, typed as the
// library's header declares it; false when the library has no function of that name.
template <typename Function>
bool findFunction(QLibrary& library, Function& function, const char* name) {
    function = reinterpret_cast<Function>(library.resolve(name));
    return function != nullptr;
}

}  // namespace platform
