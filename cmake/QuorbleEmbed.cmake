# Files compiled into a library as byte arrays. The assembler copies the
# bytes (.incbin), which keeps configure and compile fast for files of
# megabytes; the generated source depends on the file, so a changed file is
# rebuilt.
#
# quorble_embed_file(<target> <function> <file> <namespace>) adds a source
# defining `std::span<const std::uint8_t> <namespace>::<function>() noexcept`.
function(quorble_embed_file target function file namespace)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated/embed_${function}.cpp)
  string(MAKE_C_IDENTIFIER "quorble_embed_${namespace}_${function}" symbol)
  file(CONFIGURE OUTPUT ${out} CONTENT [[
// Generated: the bytes of @file@. Do not edit.
#include <cstdint>
#include <span>

__asm__(".section .rodata\n"
        ".balign 16\n"
        ".global @symbol@_begin\n"
        "@symbol@_begin:\n"
        ".incbin \"@file@\"\n"
        ".global @symbol@_end\n"
        "@symbol@_end:\n"
        ".byte 0\n"
        ".previous\n");

extern "C" const std::uint8_t @symbol@_begin[];
extern "C" const std::uint8_t @symbol@_end[];

namespace @namespace@ {

std::span<const std::uint8_t> @function@() noexcept {
  return {@symbol@_begin, @symbol@_end};
}

}  // namespace @namespace@
]] @ONLY)
  set_source_files_properties(${out} PROPERTIES OBJECT_DEPENDS ${file})
  target_sources(${target} PRIVATE ${out})
endfunction()
