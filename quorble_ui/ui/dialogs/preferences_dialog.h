#pragma once

// The preferences dialog's body: language, property names, UI scale and
// reduced motion; the cache limits and the RAM cache; the preview
// resolution; and the render caches' current use. There is no working copy:
// every control writes the editor state at once and every persistent
// setting is saved in the same frame.

#include <cstdint>
#include <string>

#include "api/storage/app_paths.h"
#include "core/base/function_ref.h"
#include "editor_state/cache_stats.h"

namespace quorble::editor_state {
struct EditorState;
struct UserPreferences;
}  // namespace quorble::editor_state
namespace quorble::render {
struct RenderCacheStats;
}
namespace quorble::ui::toolkit {
class Context;
}

namespace quorble::ui::dialogs {

// Reads the stored preferences anew, changes the named fields, saves, and
// shows the warning of a failed save. Settings other parts of the editor
// saved meanwhile are kept.
void save_preference_fields(editor_state::EditorState& state,
                            core::FunctionRef<void(editor_state::UserPreferences&)> change,
                            const api::storage::AppPaths& paths);

// The figures the dialog shows, from the render cache's statistics.
editor_state::CacheStatsSnapshot cache_stats_snapshot(const render::RenderCacheStats& stats);

// "{count} entries" / "{count} entry" in the language.
std::string cache_entries_text(const editor_state::EditorState& state, std::uint64_t count);
// "{used} / {limit} MB ({percent}%)" and the bar's fraction (0 without a
// limit).
double cache_usage_fraction(std::uint64_t used, std::uint64_t limit);
std::string cache_usage_text(std::uint64_t used, std::uint64_t limit);
// Whether the bar is drawn in the critical colour (above 0.9).
bool cache_usage_critical(double fraction);
// "hits / lookups (rate%)", 0.0% without lookups.
std::string cache_hit_text(std::uint64_t hits, std::uint64_t misses);
// The preview resolution's rail station for a percentage (0 for any value
// but 75, 50 and 25).
std::size_t preview_resolution_station(std::uint32_t percent);

void preferences_body(toolkit::Context& ui, editor_state::EditorState& state,
                      const api::storage::AppPaths& paths = api::storage::app_paths());

}  // namespace quorble::ui::dialogs
