# Cross-build for 64-bit ARM Linux with Debian's cross compiler (crossbuild-essential-arm64) and
# the :arm64 builds of the libraries (dpkg --add-architecture arm64), which Debian's multiarch
# layout puts beside the machine's own: headers in /usr/include, libraries, CMake and pkg-config
# files under /usr/lib/aarch64-linux-gnu. Programs that the build and the tests run go through
# qemu-user. scripts/cross.sh arm64 installs all of it and builds with this file.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The arm64 loader and libraries sit where the multiarch packages put them, so qemu needs no
# separate root.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)

# pkg-config must see the arm64 .pc files only, else it would hand over the machine's own
# libraries; the architecture-independent ones (GLM) are shared.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
