# Cross-builds the Windows executables on Debian with mingw-w64
# (g++-mingw-w64-x86-64): 64-bit, statically linked against the compiler's
# runtime, so that the programs import only system DLLs.
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#
# When Wine is installed it runs the test programs (and GoogleTest's test
# discovery) in place of a Windows machine. For the tests, point GTest_DIR at
# a GoogleTest built with this same toolchain (.ci/windows-tests does).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingwTriplet x86_64-w64-mingw32)
# The -posix compilers carry std::thread; the plain names are the -win32 ones
# on Debian. Nothing here needs std::thread, but either name works.
find_program(CMAKE_C_COMPILER NAMES ${mingwTriplet}-gcc-posix ${mingwTriplet}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${mingwTriplet}-g++-posix ${mingwTriplet}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${mingwTriplet}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${mingwTriplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Strict C++17 makes mingw's <cmath> hide M_PI and the other maths
# constants (gnu++17 would show them); this switch shows them in either mode.
set(CMAKE_CXX_FLAGS_INIT "-D_USE_MATH_DEFINES")

# No libgcc, libstdc++ or winpthread DLLs beside the executables.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(VORTAB_WINE NAMES wine64 wine)
if(VORTAB_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VORTAB_WINE})
endif()

set(VORTAB_PLATFORM win32 CACHE STRING "Platform backend: sdl2 or win32" FORCE)
