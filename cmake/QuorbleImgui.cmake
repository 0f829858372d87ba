# Dear ImGui 1.86 as our own static library, built from Debian's source
# package (scripts/install-deps.sh fetches it; it is never kept in the
# repository). Built with 32-bit characters, our configuration header and
# FreeType glyphs, which Debian's packaged library lacks.
set(QUORBLE_IMGUI_ARCHIVE_DIR /var/cache/quorble-src/imgui CACHE PATH
    "Directory holding imgui_1.86+ds.orig.tar.xz from `apt-get source --download-only imgui`")
file(GLOB quorble_imgui_archive ${QUORBLE_IMGUI_ARCHIVE_DIR}/imgui_1.86*.orig.tar.*)
if(NOT quorble_imgui_archive)
  set(quorble_imgui_fetch ${CMAKE_BINARY_DIR}/_deps/imgui-archive)
  file(GLOB quorble_imgui_archive ${quorble_imgui_fetch}/imgui_1.86*.orig.tar.*)
  if(NOT quorble_imgui_archive)
    file(MAKE_DIRECTORY ${quorble_imgui_fetch})
    execute_process(COMMAND apt-get source --download-only imgui=1.86+ds-1
                    WORKING_DIRECTORY ${quorble_imgui_fetch} RESULT_VARIABLE fetch_result)
    file(GLOB quorble_imgui_archive ${quorble_imgui_fetch}/imgui_1.86*.orig.tar.*)
  endif()
endif()
if(NOT quorble_imgui_archive)
  message(FATAL_ERROR "The imgui 1.86 source archive is missing: run scripts/install-deps.sh "
                      "(it adds a deb-src entry and fetches the source package)")
endif()
list(GET quorble_imgui_archive 0 quorble_imgui_archive)

set(quorble_imgui_root ${CMAKE_BINARY_DIR}/_deps/imgui)
set(quorble_imgui_dir ${quorble_imgui_root}/imgui-1.86)
if(NOT EXISTS ${quorble_imgui_dir}/imgui.cpp)
  file(ARCHIVE_EXTRACT INPUT ${quorble_imgui_archive} DESTINATION ${quorble_imgui_root})
endif()

add_library(quorble_imgui STATIC
  ${quorble_imgui_dir}/imgui.cpp
  ${quorble_imgui_dir}/imgui_draw.cpp
  ${quorble_imgui_dir}/imgui_tables.cpp
  ${quorble_imgui_dir}/imgui_widgets.cpp
  ${quorble_imgui_dir}/misc/freetype/imgui_freetype.cpp)
# The configuration header lives with the toolkit shim; every user of the
# library sees the same one, so ImWchar and the feature switches agree.
target_include_directories(quorble_imgui SYSTEM PUBLIC
  ${quorble_imgui_dir} ${quorble_imgui_dir}/misc/freetype ${PROJECT_SOURCE_DIR}/quorble_ui/ui/toolkit/config)
target_compile_definitions(quorble_imgui PUBLIC IMGUI_USER_CONFIG="quorble_imconfig.h")
target_compile_options(quorble_imgui PRIVATE -w)
target_link_libraries(quorble_imgui PUBLIC quorble_third_party::freetype)
