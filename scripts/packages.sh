# Debian packages of the project, sourced by the scripts.
BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libsdl2-dev libx11-dev libxext-dev libfreetype-dev libfontconfig-dev libharfbuzz-dev libudev-dev libwayland-dev wayland-protocols libdecor-0-dev libxkbcommon-dev libdbus-1-dev nlohmann-json3-dev
                fonts-dejavu-core fonts-liberation2 gettext)
# The tests'; the Noto fonts draw the frame of names in every script (tests/view/ScriptsFrameTest.cpp).
TEST_PACKAGES=(googletest libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-dev desktop-file-utils
               fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji
               xvfb x11-utils xdotool imagemagick openbox umockdev libumockdev-dev udev
               sway grim wayvnc weston libdecor-0-plugin-1-cairo
               dbus xdg-desktop-portal xdg-desktop-portal-gtk fish)
# The Debian package (scripts/package) and its checks.
PACKAGE_PACKAGES=(dpkg-dev lintian mandoc appstream zsh)
# The release (scripts/release): the source archive and the signature.
RELEASE_PACKAGES=(git gnupg)
# The Windows build, cross-compiled, and Wine to run its tests.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix googletest wine wine64 icoutils libimage-exiftool-perl osslsigncode locales)
