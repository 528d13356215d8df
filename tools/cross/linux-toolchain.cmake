# Cross-compiling for Linux on another processor with Debian's cross compilers. VELMORA_CROSS_TRIPLE
# names the compilers (aarch64-linux-gnu, i686-linux-gnu), VELMORA_CROSS_PREFIX the folder the
# cross-built libopenmpt was installed to (tools/cross/build-libopenmpt.sh).
set(CMAKE_SYSTEM_NAME Linux)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR "${VELMORA_CROSS_TRIPLE}")

set(CMAKE_C_COMPILER ${VELMORA_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${VELMORA_CROSS_TRIPLE}-g++)

# The variables reach try_compile projects too, which read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELMORA_CROSS_TRIPLE VELMORA_CROSS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${VELMORA_CROSS_TRIPLE} ${VELMORA_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config looks only at the cross-built library, never at the machine's own .pc files.
set(ENV{PKG_CONFIG_LIBDIR} "${VELMORA_CROSS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Static executables run on this machine (natively or under qemu-user) with none of the other
# processor's shared libraries installed.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
