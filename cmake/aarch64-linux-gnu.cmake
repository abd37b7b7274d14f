# Cross-builds for 64-bit ARM Linux on Debian with g++-aarch64-linux-gnu;
# the programs run here under qemu-user-static.
#
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
#     -DVORTAB_WITH_DEMO=OFF
#
# The demo's libraries (SDL2, GL) are not installed for arm64 here: the music
# engine, the tools and their tests build without them. For the tests, point
# GTest_DIR at a GoogleTest built with this same toolchain (.ci/arm64-tests
# does).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(armTriplet aarch64-linux-gnu)
find_program(CMAKE_C_COMPILER NAMES ${armTriplet}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${armTriplet}-g++ REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${armTriplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# qemu runs the programs (and GoogleTest's test discovery), with the
# cross tree's C and C++ runtimes.
find_program(VORTAB_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64)
if(VORTAB_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VORTAB_QEMU_AARCH64} -L /usr/${armTriplet})
endif()
