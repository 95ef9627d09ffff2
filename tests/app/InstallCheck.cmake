# `cmake --install` into a scratch prefix, then the installed programs run from there: the
# game reads its assets from the prefix (no table is reported missing) and the level tool
# the installed table; the menu entry, the icons and the manual pages are where a desktop
# looks, and the programs are in the games' folder.
#   cmake -DBUILD_DIR=... -DPREFIX=... -P InstallCheck.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
foreach(file share/applications/vorlix.desktop share/icons/hicolor/256x256/apps/vorlix.png
    share/icons/hicolor/48x48/apps/vorlix.png share/vorlix/assets/baked_seeds.json
    share/man/man6/vorlix.6.gz share/man/man6/vorlix-levels.6.gz share/doc/vorlix/copyright
    share/doc/vorlix/changelog.gz games/vorlix games/vorlix-levels)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "${file} is not installed")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=VORLIX_ASSETS_DIR
    ${PREFIX}/games/vorlix --headless --frames 5 --data-dir ${PREFIX}/data --cache-dir ${PREFIX}/cache
  RESULT_VARIABLE status ERROR_VARIABLE log OUTPUT_QUIET)
if(NOT status EQUAL 0 OR log MATCHES "does not exist|is missing")
  message(FATAL_ERROR "the installed game did not find its assets (${status}):\n${log}")
endif()
execute_process(COMMAND ${PREFIX}/games/vorlix-levels show 20 OUTPUT_VARIABLE shown RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT shown MATCHES "source baked")
  message(FATAL_ERROR "the installed level tool did not read the installed table:\n${shown}")
endif()
file(REMOVE_RECURSE ${PREFIX})
