# The console: 32-bit little-endian MIPS. Debian's cross compiler with the
# mipsel libraries unpacked by scripts/cross-sysroot; tests run under qemu-mipsel.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mips)
set(CMAKE_C_COMPILER mipsel-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER mipsel-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE mipsel-linux-gnu)

if(DEFINED ENV{VELMORA_MIPSEL_SYSROOT})
  set(VELMORA_MIPSEL_SYSROOT $ENV{VELMORA_MIPSEL_SYSROOT})
else()
  get_filename_component(VELMORA_MIPSEL_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../build/mipsel-sysroot ABSOLUTE)
endif()
if(NOT EXISTS ${VELMORA_MIPSEL_SYSROOT}/usr/lib/mipsel-linux-gnu)
  message(FATAL_ERROR "no mipsel libraries in ${VELMORA_MIPSEL_SYSROOT}: run scripts/setup --cross")
endif()
set(ENV{VELMORA_MIPSEL_SYSROOT} ${VELMORA_MIPSEL_SYSROOT})

set(CMAKE_FIND_ROOT_PATH ${VELMORA_MIPSEL_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ENV{PKG_CONFIG_SYSROOT_DIR} ${VELMORA_MIPSEL_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR}
  ${VELMORA_MIPSEL_SYSROOT}/usr/lib/mipsel-linux-gnu/pkgconfig:${VELMORA_MIPSEL_SYSROOT}/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# pkg-config drops -I/usr/include; searched after the compiler's own headers so
# the cross libc and libstdc++ keep their order.
set(sysroot_includes
  "-idirafter ${VELMORA_MIPSEL_SYSROOT}/usr/include/mipsel-linux-gnu -idirafter ${VELMORA_MIPSEL_SYSROOT}/usr/include")
set(CMAKE_C_FLAGS_INIT "${sysroot_includes}")
set(CMAKE_CXX_FLAGS_INIT "${sysroot_includes}")
# Libraries the mipsel libraries themselves link to.
set(sysroot_link
  "-L${VELMORA_MIPSEL_SYSROOT}/usr/lib/mipsel-linux-gnu -Wl,-rpath-link,${VELMORA_MIPSEL_SYSROOT}/usr/lib/mipsel-linux-gnu -Wl,-rpath-link,${VELMORA_MIPSEL_SYSROOT}/lib/mipsel-linux-gnu \
 -Wl,-rpath-link,${VELMORA_MIPSEL_SYSROOT}/usr/lib/mipsel-linux-gnu/pulseaudio")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${sysroot_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${sysroot_link}")

find_program(QEMU_MIPSEL qemu-mipsel REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_MIPSEL} -L ${VELMORA_MIPSEL_SYSROOT})

# 64-bit std::atomic has no MIPS32 instruction: libatomic does it.
set(CMAKE_CXX_STANDARD_LIBRARIES_INIT "-latomic")
