# Building for 64-bit ARM (Raspberry Pi, ARM laptops) on a Debian machine of another
# processor: Debian's cross compiler and the arm64 libraries installed beside the machine's
# own (multiarch). Qt's code generators (moc, uic, rcc) are the build machine's own. The
# built programs and tests run under qemu-aarch64. scripts/arm64.sh installs all of it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Libraries and headers of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /usr)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} /)

set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake)

# Run with the loader and libraries of Debian's arm64 packages, where multiarch puts them
# (/lib/ld-linux-aarch64.so.1): not the cross compiler's own copy of the C library in
# /usr/aarch64-linux-gnu, whose fork() never returns in the child under qemu-aarch64 7.2.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
