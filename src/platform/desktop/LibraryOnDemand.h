#pragma once

#include <QLibrary>

namespace platform {

// A function to find in a library opened on demand, typed as the library's header declares it.
template <typename Function>
struct NamedFunction {
    Function& function;
    const char* name;
};

template <typename Function>
NamedFunction<Function> named(Function& function, const char* name) {
    return {function, name};
}

// Finds one function of a loaded library; false when it has none of that name.
template <typename Function>
bool find(QLibrary& library, NamedFunction<Function> wanted) {
    wanted.function = reinterpret_cast<Function>(library.resolve(wanted.name));
    return wanted.function != nullptr;
}

// Opens a library that the program does not link and finds every function named in it; false,
// with each of them left null, when the library or any one of them is missing. The sound library
// and GIO are opened so, at the first bell and the first file viewed: linked, they would add
// their loading to every start of the program, and push the start past its goal. (clang's
// analyzer does not follow the all or nothing of it, and takes a call through a function found
// here for a call through null: such calls say so.)
template <typename... Functions>
bool openOnDemand(QLibrary& library, NamedFunction<Functions>... functions) {
    const bool found = library.load() && (find(library, functions) && ...);
    if (!found) {
        ((functions.function = nullptr), ...);
    }
    return found;
}

}  // namespace platform
