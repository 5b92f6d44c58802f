# Cross build for 64-bit Windows with Debian's mingw-w64 tool chain (POSIX thread model, which
# std::thread and std::mutex need). The libraries Debian ships only for Linux are built for Windows
# by scripts/windows-third-party.sh into QUORVANE_THIRD_PARTY; nothing of the Linux system's own
# headers or libraries may be found from here.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUORVANE_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUORVANE_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORVANE_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORVANE_MINGW}-windres)

if(NOT QUORVANE_THIRD_PARTY)
  set(QUORVANE_THIRD_PARTY "${CMAKE_BINARY_DIR}/third-party")
endif()
set(QUORVANE_THIRD_PARTY "${QUORVANE_THIRD_PARTY}" CACHE PATH "Third-party libraries built for Windows")
set(QUORVANE_THIRD_PARTY_PREFIX "${QUORVANE_THIRD_PARTY}/prefix")
# Compiler checks read this file again in a scratch folder of their own; they must see the same
# libraries (and set the same environment) as the build itself.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUORVANE_THIRD_PARTY)

set(CMAKE_FIND_ROOT_PATH /usr/${QUORVANE_MINGW} ${QUORVANE_THIRD_PARTY_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the .pc files of the libraries built for Windows.
set(ENV{PKG_CONFIG_LIBDIR} "${QUORVANE_THIRD_PARTY_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Header-only Boost through a folder that holds nothing but Boost's headers.
set(Boost_NO_BOOST_CMAKE ON)
set(Boost_NO_SYSTEM_PATHS ON)
set(Boost_INCLUDE_DIR "${QUORVANE_THIRD_PARTY}/headers" CACHE PATH "Boost headers for the Windows build")

# Windows 10 and later; keep windows.h from pulling in old Winsock (Boost.Asio brings its own) and
# from defining min and max as macros.
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DWIN32_LEAN_AND_MEAN -DNOMINMAX")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DWIN32_LEAN_AND_MEAN -DNOMINMAX")
# Sockets (Boost.Asio) and WinHTTP (the updater) besides the usual system libraries.
set(CMAKE_CXX_STANDARD_LIBRARIES "-lws2_32 -lmswsock -lwinhttp -lshell32 -lole32 -luuid -ladvapi32 -luser32 -lkernel32"
  CACHE STRING "System libraries every Windows program links")

# One self-contained program per executable: no MinGW run-time DLLs to ship or to find under Wine.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test discovery and the tests themselves run the Windows programs under Wine.
find_program(QUORVANE_WINE NAMES wine wine64)
if(QUORVANE_WINE)
  # Each build folder has its own Wine prefix, made on first use; without Wine's .NET and HTML
  # engines, which nothing here needs and whose installers would be offered when it is made.
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml= ${QUORVANE_WINE})
endif()
