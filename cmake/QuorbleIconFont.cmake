# The icon font (Tabler Icons, one pinned version) as scripts/install-deps.sh
# leaves it, through scripts/fetch-icon-font.sh, in /var/cache/quorble-src.
# Without it the build fetches it into its own tree with the same script
# (npm, the pinned checksum), and stops when that fails too.
file(STRINGS ${PROJECT_SOURCE_DIR}/scripts/fetch-icon-font.sh quorble_icon_font_version_line
     REGEX "^ICON_FONT_VERSION=")
string(REGEX REPLACE "^ICON_FONT_VERSION=" "" QUORBLE_ICON_FONT_VERSION "${quorble_icon_font_version_line}")
set(QUORBLE_ICON_FONT_DIR /var/cache/quorble-src/tabler-icons CACHE PATH
    "Directory holding tabler-icons-<version>.ttf from scripts/fetch-icon-font.sh")
set(QUORBLE_ICON_FONT_FILE ${QUORBLE_ICON_FONT_DIR}/tabler-icons-${QUORBLE_ICON_FONT_VERSION}.ttf)
if(NOT EXISTS ${QUORBLE_ICON_FONT_FILE})
  set(quorble_icon_font_fetch ${CMAKE_BINARY_DIR}/_deps/tabler-icons)
  set(QUORBLE_ICON_FONT_FILE ${quorble_icon_font_fetch}/tabler-icons-${QUORBLE_ICON_FONT_VERSION}.ttf)
  if(NOT EXISTS ${QUORBLE_ICON_FONT_FILE})
    execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/fetch-icon-font.sh ${quorble_icon_font_fetch}
                    RESULT_VARIABLE quorble_icon_font_result)
  endif()
endif()
if(NOT EXISTS ${QUORBLE_ICON_FONT_FILE})
  message(FATAL_ERROR "The icon font tabler-icons-${QUORBLE_ICON_FONT_VERSION}.ttf is missing: "
                      "run scripts/install-deps.sh (it fetches the pinned Tabler Icons webfont)")
endif()
message(STATUS "Icon font: ${QUORBLE_ICON_FONT_FILE}")
