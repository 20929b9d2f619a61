# The libraries the build needs, found before anything is compiled: when one is missing,
# configuring stops with one line naming the Debian package that provides it.
include_guard(GLOBAL)

# find_package(NAME ARGS...), stopping with the Debian package when it fails. A macro, so the
# package's variables reach the caller as find_package's do.
macro(require_package debian_package name)
    find_package(${name} ${ARGN} QUIET)
    if(NOT ${name}_FOUND)
        message(FATAL_ERROR "${name} ${ARGN} not found: install the Debian package ${debian_package}")
    endif()
endmacro()

# pkg-config modules, stopping with the Debian package when one is missing.
function(require_pkg_config debian_package)
    require_package(pkg-config PkgConfig)
    string(MAKE_C_IDENTIFIER "required_${ARGN}" prefix)
    pkg_check_modules(${prefix} QUIET ${ARGN})
    if(NOT ${prefix}_FOUND)
        list(JOIN ARGN " " modules)
        message(FATAL_ERROR "pkg-config module(s) ${modules} not found: install the Debian package ${debian_package}")
    endif()
endfunction()
