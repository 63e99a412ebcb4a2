// Setting and clearing environment variables the code under test reads
// with getenv, on every C library the tests are built with.
//
// Threads: the test's thread, while no other thread reads the environment.
#pragma once

#include <cstdlib>

namespace velto::test {

inline void SetEnv(const char* name, const char* value) {
#if defined(_WIN32)
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

inline void UnsetEnv(const char* name) {
#if defined(_WIN32)
    _putenv_s(name, ""); // an empty value removes the variable there
#else
    unsetenv(name);
#endif
}

} // namespace velto::test
