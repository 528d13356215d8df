# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix-thread variant, which has
# std::thread). VELMORA_MINGW_PREFIXES names the folders the third-party libraries were installed to.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# The variable reaches try_compile projects too, which read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELMORA_MINGW_PREFIXES)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${VELMORA_MINGW_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config looks only at the cross libraries, never at the machine's own .pc files.
set(velmora_pkg_config_dirs)
foreach(prefix IN LISTS VELMORA_MINGW_PREFIXES)
  list(APPEND velmora_pkg_config_dirs ${prefix}/lib/pkgconfig)
endforeach()
string(REPLACE ";" ":" velmora_pkg_config_dirs "${velmora_pkg_config_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${velmora_pkg_config_dirs}")
set(ENV{PKG_CONFIG_PATH} "")
