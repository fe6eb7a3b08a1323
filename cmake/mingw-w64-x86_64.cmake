# Cross-building for 64-bit Windows with Debian's MinGW-w64 (POSIX thread model, which
# std::thread needs). Used by scripts/build-windows.sh for Qt, its helpers and Polyforge.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KMingwTriplet x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${KMingwTriplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KMingwTriplet}-g++-posix)
set(CMAKE_RC_COMPILER ${KMingwTriplet}-windres)
set(CMAKE_AR ${KMingwTriplet}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${KMingwTriplet}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries, headers and CMake packages come from the sysroot and the prefixes the build
# script adds; programs (moc, uic, the host's tools) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${KMingwTriplet} ${POLYFORGE_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES POLYFORGE_WINDOWS_PREFIXES)
