# Third-party libraries, found once for every package. Packages link the
# targets below; GPU, window and shader-compiler libraries are found by the
# render package itself because only it needs them.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(tl-expected REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(tomlplusplus REQUIRED)

pkg_check_modules(QUORBLE_LUA REQUIRED IMPORTED_TARGET lua5.4)
pkg_check_modules(QUORBLE_XXHASH REQUIRED IMPORTED_TARGET libxxhash)
pkg_check_modules(QUORBLE_LZ4 REQUIRED IMPORTED_TARGET liblz4)
pkg_check_modules(QUORBLE_UUID REQUIRED IMPORTED_TARGET uuid)
pkg_check_modules(QUORBLE_ICU REQUIRED IMPORTED_TARGET icu-uc)
pkg_check_modules(QUORBLE_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(QUORBLE_HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
pkg_check_modules(QUORBLE_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(QUORBLE_LIBAV REQUIRED IMPORTED_TARGET
  libavformat libavcodec libswscale libavutil)

add_library(quorble_third_party::lua ALIAS PkgConfig::QUORBLE_LUA)
add_library(quorble_third_party::xxhash ALIAS PkgConfig::QUORBLE_XXHASH)
add_library(quorble_third_party::lz4 ALIAS PkgConfig::QUORBLE_LZ4)
add_library(quorble_third_party::uuid ALIAS PkgConfig::QUORBLE_UUID)
add_library(quorble_third_party::icu ALIAS PkgConfig::QUORBLE_ICU)
add_library(quorble_third_party::freetype ALIAS PkgConfig::QUORBLE_FREETYPE)
add_library(quorble_third_party::harfbuzz ALIAS PkgConfig::QUORBLE_HARFBUZZ)
add_library(quorble_third_party::fontconfig ALIAS PkgConfig::QUORBLE_FONTCONFIG)
add_library(quorble_third_party::libav ALIAS PkgConfig::QUORBLE_LIBAV)
