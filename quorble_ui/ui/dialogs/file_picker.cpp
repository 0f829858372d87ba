#include "ui/dialogs/file_picker.h"

#include <imgui.h>

#include <algorithm>
#include <cstdlib>
#include <fmt/format.h>
#include <system_error>
#include <utility>

#include "core/base/text.h"
#include "ui/components/dialog.h"
#include "ui/components/feedback.h"
#include "ui/components/form.h"
#include "ui/components/panel.h"
#include "ui/i18n/lookup.h"
#include "ui/icons/component_icon.h"
#include "ui/panels/palette_parts.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::dialogs::file_picker {

namespace fs = std::filesystem;

namespace {

char picker_ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool picker_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (picker_ascii_lower(a[i]) != picker_ascii_lower(b[i])) return false;
  }
  return true;
}

bool picker_name_less(const Entry& a, const Entry& b) {
  if (a.folder != b.folder) return a.folder;
  const std::size_t n = std::min(a.name.size(), b.name.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char x = picker_ascii_lower(a.name[i]);
    const char y = picker_ascii_lower(b.name[i]);
    if (x != y) return x < y;
  }
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
  return a.name < b.name;
}

// The text after the name's last '.', when that '.' is not its first
// character.
std::optional<std::string_view> picker_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

fs::path picker_home() {
  if (const char* home = std::getenv("HOME"); home && *home) {
    std::error_code ec;
    if (fs::is_directory(home, ec)) return fs::path(home);
  }
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return ec ? fs::path("/") : cwd;
}

// A typed name: "~" and "~/..." start at home, an absolute path stands as
// it is, anything else is inside the folder shown.
fs::path picker_resolve(const State& state, std::string_view typed) {
  fs::path path;
  if (typed == "~") {
    path = picker_home();
  } else if (typed.starts_with("~/")) {
    path = picker_home() / fs::path(std::string(typed.substr(2)));
  } else {
    path = fs::path(std::string(typed));
    if (path.is_relative()) path = state.folder / path;
  }
  return path.lexically_normal();
}

std::string picker_trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

std::string picker_path_text(const fs::path& path) { return core::utf8_lossy(path.string()); }

const Filter* picker_current_filter(const State& state) {
  if (state.request.filters.empty()) return nullptr;
  return &state.request.filters[std::min(state.filter_index, state.request.filters.size() - 1)];
}

std::string picker_size_text(editor_state::UiLanguage language, std::uintmax_t size) {
  if (size < 1024) return i18n::tf(language, "file_picker.size_bytes", {{"size", fmt::format("{}", size)}});
  const double kb = static_cast<double>(size) / 1024.0;
  if (kb < 1024.0) return i18n::tf(language, "file_picker.size_kb", {{"size", fmt::format("{:.1f}", kb)}});
  const double mb = kb / 1024.0;
  if (mb < 1024.0) return i18n::tf(language, "file_picker.size_mb", {{"size", fmt::format("{:.1f}", mb)}});
  return i18n::tf(language, "file_picker.size_gb", {{"size", fmt::format("{:.1f}", mb / 1024.0)}});
}

std::array<float, 4> picker_item_rect() {
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  return {min.x, min.y, max.x, max.y};
}

Answer picker_finish(State& state, std::vector<std::string> paths) {
  state.open = false;
  state.confirm_replace.reset();
  return Answer{std::move(paths)};
}

}  // namespace

bool filter_admits(const Filter& filter, std::string_view name) {
  if (filter.extensions.empty()) return true;
  const auto extension = picker_extension(name);
  for (const std::string& wanted : filter.extensions) {
    if (wanted == "*") return true;
    if (extension && picker_iequal(*extension, wanted)) return true;
  }
  return false;
}

Listing list_folder(const fs::path& folder, const Filter* filter, bool show_hidden, bool folders_only) {
  Listing out;
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  if (ec) {
    out.error = ec.message();
    return out;
  }
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) {
      out.error = ec.message();
      break;
    }
    Entry entry;
    entry.name = core::utf8_lossy(it->path().filename().string());
    if (!show_hidden && entry.name.starts_with('.')) continue;
    std::error_code kind_ec;
    // A link is listed as what it points to; a broken one as a file.
    entry.folder = it->is_directory(kind_ec);
    if (!entry.folder) {
      if (folders_only) continue;
      if (filter && !filter_admits(*filter, entry.name)) continue;
      std::error_code size_ec;
      const auto size = it->file_size(size_ec);
      entry.size = size_ec ? 0 : size;
    }
    out.entries.push_back(std::move(entry));
  }
  std::sort(out.entries.begin(), out.entries.end(), picker_name_less);
  return out;
}

State open(Request request) {
  State state;
  state.request = std::move(request);
  if (state.request.suggested_name) state.name = *state.request.suggested_name;
  fs::path start;
  std::error_code ec;
  if (state.request.start_folder && fs::is_directory(*state.request.start_folder, ec)) {
    start = *state.request.start_folder;
  } else {
    start = picker_home();
  }
  enter_folder(state, std::move(start));
  return state;
}

void enter_folder(State& state, fs::path folder) {
  std::error_code ec;
  fs::path absolute = fs::absolute(folder, ec);
  state.folder = (ec ? folder : absolute).lexically_normal();
  // "/a/b/" normalises to "/a/b/": keep the folder's own name last.
  if (state.folder.has_parent_path() && !state.folder.has_filename() && state.folder != state.folder.root_path()) {
    state.folder = state.folder.parent_path();
  }
  state.selected.clear();
  state.message.clear();
  state.confirm_replace.reset();
  refresh(state);
}

void refresh(State& state) {
  state.listing = list_folder(state.folder, picker_current_filter(state), state.show_hidden,
                              state.request.mode == Mode::ChooseFolder);
}

std::optional<Answer> activate(State& state, editor_state::UiLanguage language, bool confirmed) {
  const std::string typed = picker_trimmed(state.name);
  state.message.clear();
  std::error_code ec;
  switch (state.request.mode) {
    case Mode::ChooseFolder: {
      fs::path chosen = state.folder;
      if (!typed.empty()) {
        chosen = picker_resolve(state, typed);
      } else if (state.selected.size() == 1) {
        chosen = state.folder / fs::path(*state.selected.begin());
      }
      if (!fs::is_directory(chosen, ec)) {
        state.message = i18n::tf(language, "file_picker.not_found", {{"name", typed}});
        return std::nullopt;
      }
      return picker_finish(state, {picker_path_text(chosen)});
    }
    case Mode::OpenFile:
    case Mode::OpenFiles: {
      std::vector<fs::path> chosen;
      if (!typed.empty()) {
        chosen.push_back(picker_resolve(state, typed));
      } else {
        for (const std::string& name : state.selected) chosen.push_back(state.folder / fs::path(name));
      }
      if (chosen.empty()) return std::nullopt;
      if (chosen.size() == 1 && fs::is_directory(chosen.front(), ec)) {
        state.name.clear();
        enter_folder(state, chosen.front());
        return std::nullopt;
      }
      std::vector<std::string> paths;
      // Keep the list's order for several files.
      for (const Entry& entry : state.listing.entries) {
        if (!typed.empty() || !state.selected.contains(entry.name) || entry.folder) continue;
        paths.push_back(picker_path_text(state.folder / fs::path(entry.name)));
      }
      if (!typed.empty()) {
        if (!fs::is_regular_file(chosen.front(), ec)) {
          state.message = i18n::tf(language, "file_picker.not_found", {{"name", typed}});
          return std::nullopt;
        }
        paths = {picker_path_text(chosen.front())};
      }
      if (paths.empty()) return std::nullopt;
      if (state.request.mode == Mode::OpenFile) paths.resize(1);
      return picker_finish(state, std::move(paths));
    }
    case Mode::SaveFile: {
      if (typed.empty()) return std::nullopt;
      fs::path target = picker_resolve(state, typed);
      if (fs::is_directory(target, ec)) {
        state.name = state.request.suggested_name.value_or("");
        enter_folder(state, target);
        return std::nullopt;
      }
      // A bare name gets the chosen type's extension.
      const std::string file_name = core::utf8_lossy(target.filename().string());
      if (const Filter* filter = picker_current_filter(state);
          filter && !filter->extensions.empty() && filter->extensions.front() != "*" &&
          !picker_extension(file_name)) {
        target += "." + filter->extensions.front();
      }
      const fs::path parent = target.parent_path();
      if (!fs::is_directory(parent, ec)) {
        state.message = i18n::tf(language, "file_picker.folder_missing", {{"name", picker_path_text(parent)}});
        return std::nullopt;
      }
      const auto status = fs::status(target, ec);
      if (fs::is_directory(status)) {
        state.message = i18n::tf(language, "file_picker.is_folder", {{"name", picker_path_text(target.filename())}});
        return std::nullopt;
      }
      if (fs::exists(status) && !(confirmed && state.confirm_replace == target)) {
        state.confirm_replace = target;
        return std::nullopt;
      }
      return picker_finish(state, {picker_path_text(target)});
    }
  }
  return std::nullopt;
}

std::optional<Answer> draw(toolkit::Context& ui, editor_state::UiLanguage language, State& state) {
  if (!state.open) return std::nullopt;
  const Request& request = state.request;
  std::string title = request.title;
  if (title.empty()) {
    switch (request.mode) {
      case Mode::SaveFile: title = i18n::tr(language, "file_picker.title_save"); break;
      case Mode::ChooseFolder: title = i18n::tr(language, "file_picker.title_folder"); break;
      default: title = i18n::tr(language, "file_picker.title_open"); break;
    }
  }
  std::optional<Answer> answer;
  bool open = true;
  const components::ModalShell shell{.salt = "file-picker",
                                     .title = title,
                                     .close_label = i18n::tr(language, "common.close"),
                                     .preferred_width = 680.0f,
                                     .scroll = false};
  components::show_modal_shell(ui, shell, open, [&] {
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    // Where we are: up, home and the folder's path.
    std::optional<fs::path> go_to;
    ImGui::BeginDisabled(state.folder == state.folder.root_path());
    if (ImGui::Button(std::string(i18n::tr(language, "file_picker.up")).append("##up").c_str())) {
      go_to = state.folder.parent_path();
    }
    state.drawn.up = picker_item_rect();
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button(std::string(i18n::tr(language, "file_picker.home")).append("##home").c_str())) {
      go_to = picker_home();
    }
    ImGui::SameLine();
    const std::string where = picker_path_text(state.folder);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(where.c_str());

    // The folder's entries.
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    // The list takes what the dialog's height leaves after the header and
    // the rows below it (name, type, a message line, the footer), so the
    // buttons always stay inside the dialog.
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float max_height = components::modal_shell_size(display.x, display.y, 680.0f).max_height;
    const float list_height = std::clamp(max_height - 320.0f, 96.0f, 360.0f);
    ImGui::BeginChild("file-picker-entries", ImVec2(0.0f, list_height), true);
    if (state.listing.error) {
      const std::string text = i18n::tf(language, "file_picker.unreadable", {{"error", *state.listing.error}});
      ImGui::TextWrapped("%s", text.c_str());
    } else if (state.listing.entries.empty()) {
      const std::string_view text = i18n::tr(language, "file_picker.empty");
      ImGui::TextDisabled("%.*s", static_cast<int>(text.size()), text.data());
    }
    const std::string folder_kind(i18n::tr(language, "file_picker.folder_kind"));
    std::optional<fs::path> double_clicked_file;
    state.drawn.rows.clear();
    for (std::size_t i = 0; i < state.listing.entries.size(); ++i) {
      const Entry& entry = state.listing.entries[i];
      const std::string size = entry.folder ? folder_kind : picker_size_text(language, entry.size);
      ImGui::PushID(static_cast<int>(i));
      const bool selected = state.selected.contains(entry.name);
      const toolkit::WidgetResponse row = components::list_row(
          ui,
          components::ListRowContent{.title = entry.name,
                                     .secondary = std::nullopt,
                                     .trailing = std::string_view(size),
                                     .icon = entry.folder ? static_cast<std::uint32_t>(icons::glyph::kFolder)
                                                          : components::icons::kNone},
          selected, true);
      ImGui::PopID();
      state.drawn.rows.push_back({row.rect.min_x, row.rect.min_y, row.rect.max_x, row.rect.max_y});
      if (row.clicked) {
        const bool add = request.mode == Mode::OpenFiles && !entry.folder && ImGui::GetIO().KeyCtrl;
        if (add) {
          if (selected) {
            state.selected.erase(entry.name);
          } else {
            // Several files: folders leave the selection.
            std::erase_if(state.selected, [&](const std::string& name) {
              return std::any_of(state.listing.entries.begin(), state.listing.entries.end(),
                                 [&](const Entry& e) { return e.folder && e.name == name; });
            });
            state.selected.insert(entry.name);
          }
        } else {
          state.selected = {entry.name};
        }
        state.message.clear();
        state.confirm_replace.reset();
        if (request.mode == Mode::SaveFile) {
          if (!entry.folder) state.name = entry.name;
        } else {
          state.name.clear();
        }
      }
      if (row.hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
        if (entry.folder) {
          go_to = state.folder / fs::path(entry.name);
        } else if (request.mode != Mode::ChooseFolder) {
          double_clicked_file = state.folder / fs::path(entry.name);
        }
      }
    }
    ImGui::EndChild();

    // The name field, the type and hidden files.
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    const std::string name_label(i18n::tr(language, "file_picker.name"));
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(name_label.c_str());
    ImGui::SameLine();
    const std::string before = state.name;
    const toolkit::WidgetResponse name_field = components::text_field(ui, state.name, ImGui::GetContentRegionAvail().x);
    if (state.focus_name) {
      toolkit::request_text_focus(ui, name_field.id);
      if (name_field.has_focus) state.focus_name = false;
    }
    if (state.name != before) {
      // Typing replaces the list's choice.
      if (request.mode != Mode::SaveFile) state.selected.clear();
      state.confirm_replace.reset();
      state.message.clear();
    }
    if (!request.filters.empty()) {
      const std::string type_label(i18n::tr(language, "file_picker.file_type"));
      ImGui::AlignTextToFramePadding();
      ImGui::TextUnformatted(type_label.c_str());
      ImGui::SameLine();
      ImGui::SetNextItemWidth(std::min(320.0f, ImGui::GetContentRegionAvail().x * 0.6f));
      const std::size_t current = std::min(state.filter_index, request.filters.size() - 1);
      if (ImGui::BeginCombo("##file-type", request.filters[current].label.c_str())) {
        for (std::size_t i = 0; i < request.filters.size(); ++i) {
          ImGui::PushID(static_cast<int>(i));
          if (ImGui::Selectable(request.filters[i].label.c_str(), i == current) && i != current) {
            state.filter_index = i;
            state.selected.clear();
            refresh(state);
          }
          ImGui::PopID();
        }
        ImGui::EndCombo();
      }
      ImGui::SameLine();
    }
    const std::string hidden_label = std::string(i18n::tr(language, "file_picker.show_hidden")) + "##hidden";
    if (ImGui::Checkbox(hidden_label.c_str(), &state.show_hidden)) refresh(state);

    // One status line, always there so the dialog keeps its height: a
    // message, the replacement question, or nothing.
    ImGui::Dummy(ImVec2(0.0f, 2.0f));
    if (!state.message.empty()) {
      ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.95f, 0.45f, 0.40f, 1.0f));
      ImGui::TextUnformatted(state.message.c_str());
      ImGui::PopStyleColor();
    } else if (state.confirm_replace) {
      const std::string question = i18n::tf(language, "file_picker.replace_question",
                                            {{"name", picker_path_text(state.confirm_replace->filename())}});
      ImGui::TextUnformatted(question.c_str());
    } else {
      ImGui::TextUnformatted(" ");
    }

    if (go_to) {
      if (request.mode == Mode::SaveFile) {
        // The typed name stays while the user looks for a folder.
      } else {
        state.name.clear();
      }
      enter_folder(state, *go_to);
    }
    if (double_clicked_file) {
      state.selected = {double_clicked_file->filename().string()};
      if (request.mode == Mode::SaveFile) state.name = core::utf8_lossy(double_clicked_file->filename().string());
      answer = activate(state, language);
    }

    if (state.confirm_replace) {
      // The replacement question's answers take the footer's place.
      const int choice = panels::palette_footer(i18n::tr(language, "file_picker.replace"),
                                                i18n::tr(language, "common.cancel"), true, "file-picker-replace");
      state.drawn.primary = picker_item_rect();
      if (choice > 0) answer = activate(state, language, true);
      if (choice < 0) state.confirm_replace.reset();
      return;
    }
    std::string_view primary = i18n::tr(language, "file_picker.open");
    if (request.mode == Mode::SaveFile) primary = i18n::tr(language, "common.save");
    if (request.mode == Mode::ChooseFolder) primary = i18n::tr(language, "file_picker.choose");
    const bool can_accept = request.mode == Mode::ChooseFolder || !picker_trimmed(state.name).empty() ||
                            (request.mode != Mode::SaveFile && !state.selected.empty());
    const int choice = panels::palette_footer(primary, i18n::tr(language, "common.cancel"), can_accept,
                                              "file-picker-footer");
    state.drawn.primary = picker_item_rect();
    if (choice < 0) {
      state.open = false;
      answer = Answer{};
    } else if ((choice > 0 || (can_accept && components::primary_action_requested(ui))) && !answer) {
      answer = activate(state, language);
    }
  });
  if (!open && !answer) {
    state.open = false;
    answer = Answer{};
  }
  return answer;
}

}  // namespace quorble::ui::dialogs::file_picker
