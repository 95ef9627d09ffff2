# `cpack` in a build folder makes the Debian package: vorlix_VERSION_ARCH.deb. Its library
# dependencies are read from the programs themselves (dpkg-shlibdeps); the fonts the text is
# drawn with are named here, as no program links them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorlix)
set(CPACK_PACKAGE_VENDOR "Vorlix developers")
set(CPACK_PACKAGE_CONTACT "Vorlix developers <dev@vorlix.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Puzzle game: swipe the blocks and paint every cell")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://vorlix.example.org")
# The long description under the summary line; CPack indents it.
set(CPACK_PACKAGE_DESCRIPTION "Every swipe moves each block one cell, and every cell a block enters is
painted and closed behind it: paint every cell of the board to win. Endless
levels, from handcrafted first steps to boards found by search, each with
its solution, played on your own machine.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The consent screen speaks nineteen languages: Noto covers their scripts, DejaVu the game.
# Opened at run time, so no program names them: libcurl (only for a remote address), the
# sound mixer (only with a sound device), SDL2_image (only to write or read a picture),
# fontconfig (only for text in a script the game's own faces do not draw) and SQLite (only for
# the leaderboard store, from the first sign-in).
string(JOIN ", " CPACK_DEBIAN_PACKAGE_DEPENDS
  fonts-dejavu-core fonts-noto-core fonts-noto-cjk
  "libcurl4 (>= 7.85.0)" "libsdl2-mixer-2.0-0 (>= 2.6.0)" "libsdl2-image-2.0-0 (>= 2.0.0)"
  libfontconfig1 libsqlite3-0)
# Links, the consent screen's pages and sharing open through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates, xdg-utils")

include(CPack)
