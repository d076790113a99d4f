# The desktop's Debian package, made by `cmake --build build --target package`
# from the install rules of desktop/CMakeLists.txt: synth_VERSION_amd64.deb
# (or the machine's architecture) in the build tree, installing under /usr.
# Its dependencies are computed from the binaries by dpkg-shlibdeps, the
# binaries are stripped and the manual pages and changelog come gzipped, as
# Debian's policy asks (lintian checks it: tests/install/).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME synth)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The launcher and install-bank are bash scripts; bash is essential, so
# they add no dependency to what dpkg-shlibdeps finds.
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGE_CONTACT "synth maintainers <maintainers@users.noreply.c-seed-c27df691.example>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "monophonic two-oscillator subtractive synthesizer")
# The long description; CPack puts the summary above it.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A small synthesizer with one panel of 22 knobs, 8 buttons, 14 LEDs and a\n"
    "three-digit display, played from the keyboard, a joystick, the mouse or a\n"
    "MIDI keyboard (JACK or ALSA). Two oscillators (saw, triangle, variable\n"
    "pulse), two resonant low-pass filters, two envelopes, two LFOs, a feedback\n"
    "delay, a hold mode and an octave arpeggiator, and sixteen program slots\n"
    "that come with a factory bank.\n"
    "It comes as synth-float (32-bit floating point) and synth-fixed (Q20 fixed\n"
    "point), with offline renderers of scores and MIDI files to WAV files and a\n"
    "librarian of program files.")
# Directories CPack makes itself get the modes Debian's directories have,
# whatever the umask of the one who builds.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
include(CPack)
