#pragma once

// Our build of Dear ImGui. Every translation unit that includes imgui.h sees
// this header first, so the library and its users agree on all of it.

// Characters outside the Basic Multilingual Plane (emoji, rare CJK) are
// ordinary glyphs; with 16-bit characters they would become U+FFFD.
#define IMGUI_USE_WCHAR32

// Glyphs are rasterised by FreeType (hinting control, colour emoji).
#define IMGUI_ENABLE_FREETYPE

// No names kept only for older callers.
#define IMGUI_DISABLE_OBSOLETE_FUNCTIONS

// Textures are named by 64-bit ids the painter resolves (font atlas,
// composition texture, thumbnails), never by pointers.
#define ImTextureID ImU64

// The demo windows and the metrics window are not part of the editor.
#define IMGUI_DISABLE_DEMO_WINDOWS

// Platform-specific helpers (Windows clipboard and IME) are replaced by our
// SDL glue.
#define IMGUI_DISABLE_WIN32_FUNCTIONS

// A misuse of the toolkit is a fault of ours: report it through the usual
// assertion, which release builds compile out.
#include <cassert>
#define IM_ASSERT(expr) assert(expr)
