// The main thread's side of the automation socket: the waiting requests
// are drained on the loop's wake-up and answered at once ("inspect_project",
// refusals), when the frame is captured ("render_frame") or when the script
// run ends ("run_lua").

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <utility>

#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "api/automation/policy.h"
#include "api/project/project_conversion.h"
#include "api/project/saving.h"
#include "app/app_log.h"
#include "app/error_text.h"
#include "app/gui_app.h"
#include "app/ipc_server.h"
#include "core/base/json_parse.h"
#include "core/base/json_write.h"
#include "core/base/text.h"
#include "export/coordinator/coordinator.h"
#include "render/capture.h"

namespace quorble::app {

namespace auto_ = api::automation;
using nlohmann::json;

namespace {

std::string ipc_simple_failure(std::string_view message) {
  json answer = json::object();
  answer["ok"] = false;
  answer["error"] = std::string(message);
  return core::json_to_text(answer);
}

std::string ipc_script_failure(const auto_::AutomationError& error) {
  json answer = json::object();
  answer["ok"] = false;
  answer["api_version"] = 1;
  answer["document_schema_version"] = 7;
  answer["error"] = auto_::automation_error_to_json(error);
  return core::json_to_text(answer);
}

const json* ipc_param(const json& params, std::string_view key) {
  if (!params.is_object()) return nullptr;
  auto it = params.find(key);
  return it == params.end() ? nullptr : &*it;
}

std::optional<bool> ipc_bool_param(const json& params, std::string_view key) {
  const json* value = ipc_param(params, key);
  if (!value || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

// Only non-negative integral numbers count; none for any other shape.
std::optional<std::uint64_t> ipc_unsigned_param(const json& params, std::string_view key) {
  const json* value = ipc_param(params, key);
  if (!value) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  if (value->is_number_integer()) {
    const auto v = value->get<std::int64_t>();
    if (v >= 0) return static_cast<std::uint64_t>(v);
  }
  return std::nullopt;
}

auto_::AutomationError ipc_invalid(std::string_view path, std::string message) {
  return auto_::AutomationError(auto_::AutomationErrorCode::InvalidRequest, std::move(message)).with_path(path);
}

std::string ipc_entity_text(core::EntityId id) { return fmt::format("EntityId({}v{})", id.index(), id.version()); }

// A "render_frame" target: an absolute path whose existing file, if any, is
// a regular file (never a link or a device the answer would write through).
std::optional<std::string> ipc_frame_target_problem(const std::string& path, bool require_absolute = true) {
  if (path.empty() || (require_absolute && path.front() != '/')) return "render_frame path must be absolute";
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    return fmt::format("render_frame refuses to replace {}: not a regular file", path);
  }
  return std::nullopt;
}

// Writes the PNG beside the target and renames it over the target, so the
// target is either the old file or the whole new picture.
tl::expected<void, std::string> ipc_write_png_atomically(const std::string& path, const render::RgbaImage& image,
                                                         bool require_absolute = true) {
  if (auto problem = ipc_frame_target_problem(path, require_absolute)) return tl::unexpected(*problem);
  static std::atomic<std::uint64_t> counter{0};
  const std::filesystem::path target(path);
  const std::filesystem::path temp =
      target.parent_path() / fmt::format(".{}.{}-{}.tmp", target.filename().string(), ::getpid(), ++counter);
  if (auto written = export_::coordinator::write_png_frame(temp, image.pixels.data(), image.width, image.height);
      !written) {
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    return tl::unexpected(error_text(written.error()));
  }
  std::error_code ec;
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return tl::unexpected(ec.message());
  }
  return {};
}

}  // namespace

void GuiApp::process_ipc_requests() {
  if (!ipc_server) return;
  for (auto& request : ipc_server->drain()) {
    const json& params = request.params;
    if (request.method == "render_frame") {
      const json* time_value = ipc_param(params, "time");
      const json* path_value = ipc_param(params, "path");
      const std::optional<double> time =
          time_value && time_value->is_number() ? std::optional(time_value->get<double>()) : std::nullopt;
      std::optional<std::string> path;
      if (path_value && path_value->is_string() && !path_value->get<std::string>().empty()) {
        path = path_value->get<std::string>();
      }
      if (!time || !std::isfinite(*time) || *time < 0.0 || !path) {
        (void)request.reply.send(ipc_simple_failure("render_frame requires finite non-negative time and path"));
        continue;
      }
      if (auto problem = ipc_frame_target_problem(*path)) {
        (void)request.reply.send(ipc_simple_failure(*problem));
        continue;
      }
      std::optional<std::uint32_t> composition_id;
      if (const json* name = ipc_param(params, "composition"); name && name->is_string()) {
        const std::string wanted = name->get<std::string>();
        // The first match in id order, whatever the map's order.
        for (const auto& [id, composition] : application.session.project.compositions) {
          if (composition.name == wanted && (!composition_id || id < *composition_id)) composition_id = id;
        }
        if (!composition_id) {
          (void)request.reply.send(ipc_simple_failure(fmt::format("composition not found: {}", wanted)));
          continue;
        }
      }
      PendingIpcScreenshot shot;
      shot.reply = std::move(request.reply);
      shot.path = std::move(*path);
      shot.restore_composition = application.session.active_composition;
      shot.restore_time = application.playback.time;
      shot.restore_playing = application.playback.playing;
      if (composition_id && application.session.active_composition != composition_id) {
        (void)application.select_composition(*composition_id);
      }
      if (application.playback.playing) application.playback.stop();
      // A time past the end is captured at the end: the seek clamps, and a
      // shot waiting for a later time would never come due.
      shot.time = application.seek(4, *time).current_time;
      publish_playback_state();
      pending_ipc_screenshots.push_back(std::move(shot));
      state.repaint_requested = true;
    } else if (request.method == "run_lua") {
      auto refuse = [&](const auto_::AutomationError& error) { (void)request.reply.send(ipc_script_failure(error)); };
      if (script_run) {
        auto_::AutomationError error(auto_::AutomationErrorCode::Execution, "another Lua script is already running");
        error.retryable = true;
        refuse(error);
        continue;
      }
      auto_::LuaAutomationRequest lua;
      if (const json* source = ipc_param(params, "source"); source && source->is_string()) {
        lua.source = source->get<std::string>();
      }
      const bool save = ipc_bool_param(params, "save").value_or(false);
      lua.dry_run = ipc_bool_param(params, "dry_run").value_or(false);
      if (save && lua.dry_run) {
        refuse(ipc_invalid("save", "save=true cannot be combined with dry_run=true"));
        continue;
      }
      std::optional<std::string> save_path;
      if (save) {
        if (const json* output = ipc_param(params, "output");
            output && output->is_string() && !core::trim_white_space(output->get<std::string>()).empty()) {
          save_path = output->get<std::string>();
        } else if (auto current = document_path()) {
          save_path = std::move(*current);
        } else {
          refuse(ipc_invalid("output", "save=true requires output or an opened Project path"));
          continue;
        }
      }
      lua.capabilities = {auto_::AutomationCapability::ProjectRead, auto_::AutomationCapability::ProjectEdit};
      if (const json* capabilities = ipc_param(params, "capabilities")) {
        auto read = auto_::read_automation_capabilities(*capabilities);
        if (!read) {
          refuse(ipc_invalid("capabilities", read.error().text()));
          continue;
        }
        lua.capabilities = std::move(*read);
      }
      if (save && lua.capabilities.count(auto_::AutomationCapability::FileWrite) == 0) {
        refuse(auto_::AutomationError::permission_denied(auto_::AutomationCapability::FileWrite,
                                                         "saving an edited Project requires file_write"));
        continue;
      }
      if (const json* transaction = ipc_param(params, "transaction");
          transaction && transaction->is_string() && transaction->get<std::string>() != "atomic") {
        refuse(ipc_invalid("transaction",
                           fmt::format("unsupported transaction mode '{}'", transaction->get<std::string>())));
        continue;
      }
      lua.api_version = 1;
      if (auto version = ipc_unsigned_param(params, "api_version"); version && *version <= 0xFFFFFFFFull) {
        lua.api_version = static_cast<std::uint32_t>(*version);
      }
      lua.max_instructions = ipc_unsigned_param(params, "max_instructions").value_or(1000000);
      if (auto valid = auto_::validate_lua(lua, auto_::all_automation_capabilities()); !valid) {
        refuse(valid.error());
        continue;
      }
      std::int64_t timeout_ms = kDefaultIpcLuaTimeoutMs;
      if (const json* timeout = ipc_param(params, "timeout_ms"); timeout && timeout->is_number_integer()) {
        const bool in_range =
            timeout->is_number_unsigned()
                ? timeout->get<std::uint64_t>() >= static_cast<std::uint64_t>(kMinIpcLuaTimeoutMs) &&
                      timeout->get<std::uint64_t>() <= static_cast<std::uint64_t>(kMaxIpcLuaTimeoutMs)
                : timeout->get<std::int64_t>() >= kMinIpcLuaTimeoutMs &&
                      timeout->get<std::int64_t>() <= kMaxIpcLuaTimeoutMs;
        if (!in_range) {
          refuse(ipc_invalid("timeout_ms", "timeout_ms must be between 100 and 120000"));
          continue;
        }
        timeout_ms = timeout->get<std::int64_t>();
      }
      IpcLuaRun ipc{request.reply, std::move(save_path), std::chrono::milliseconds(timeout_ms)};
      if (auto started = start_lua_script(std::move(lua), std::move(ipc)); !started) refuse(started.error());
    } else if (request.method == "inspect_project") {
      std::vector<core::EntityId> ids = state.selection.layers;
      if (state.selection.primary &&
          std::find(ids.begin(), ids.end(), *state.selection.primary) == ids.end()) {
        ids.push_back(*state.selection.primary);
      }
      std::sort(ids.begin(), ids.end(), [](core::EntityId a, core::EntityId b) {
        return std::pair(a.index(), a.version()) < std::pair(b.index(), b.version());
      });
      auto text = api::project::serialize_project(application.session.project);
      if (!text) {
        (void)request.reply.send(
            ipc_simple_failure(fmt::format("failed to serialize current Project: {}", error_text(text.error()))));
        continue;
      }
      auto document = core::parse_json(*text);
      if (!document) {
        (void)request.reply.send(
            ipc_simple_failure(fmt::format("failed to serialize current Project: {}", document.error().text())));
        continue;
      }
      json answer = json::object();
      answer["ok"] = true;
      answer["project"] = std::move(*document);
      answer["active_composition_id"] = application.session.active_composition
                                            ? json(*application.session.active_composition)
                                            : json(nullptr);
      answer["current_time"] =
          std::isfinite(application.playback.time) ? json(application.playback.time) : json(nullptr);
      answer["is_playing"] = application.playback.playing;
      json selected = json::array();
      for (const auto id : ids) selected.push_back(ipc_entity_text(id));
      answer["selected_layer_ids"] = std::move(selected);
      (void)request.reply.send(core::json_to_text(answer));
    } else {
      (void)request.reply.send(ipc_simple_failure(fmt::format("unknown IPC method: {}", request.method)));
    }
  }
}

tl::expected<std::string, std::string> GuiApp::finish_ipc_lua_script(const IpcLuaRun& ipc,
                                                                     const auto_::AutomationExecutionReport& report) {
  if (ipc.save_path) {
    const auto active = application.session.active_composition;
    if (!active) return tl::unexpected(std::string("no active composition"));
    if (!application.session.project.composition(*active)) {
      return tl::unexpected(fmt::format("composition {} not found", *active));
    }
    if (auto synced = application.sync_project_resume_state(); !synced) {
      return tl::unexpected(error_text(synced.error()));
    }
  }
  auto text = api::project::serialize_project(application.session.project);
  if (!text) return tl::unexpected(error_text(text.error()));
  auto document = core::parse_json(*text);
  if (!document) return tl::unexpected(document.error().text());
  if (ipc.save_path) {
    auto written = api::project::save_project_with_revision(application.session.project, *ipc.save_path);
    if (!written) return tl::unexpected(written.error().display_text());
    disk_status_scan_requested = true;
    auto& p = application.session.persistence;
    if (p.pending_change || p.content_revision != *written) {
      p.content_revision = *written;
      p.pending_change = false;
      ++p.change_counter;
    }
    p.mark_saved(*ipc.save_path);
    p.edit_signature = application.runtime_edit_activity_signature();
    resume_synced_revision = p.content_revision;
    sync_project_composition_catalog();
  }
  json answer = json::object();
  answer["ok"] = true;
  answer["script_succeeded"] = true;
  answer["source"] = "running_quorble";
  answer["save"] = ipc.save_path.has_value();
  answer["output"] = ipc.save_path ? json(*ipc.save_path) : json(nullptr);
  answer["report"] = auto_::execution_report_to_json(report);
  answer["active_composition_id"] =
      application.session.active_composition ? json(*application.session.active_composition) : json(nullptr);
  answer["current_time"] = std::isfinite(application.playback.time) ? json(application.playback.time) : json(nullptr);
  answer["project"] = std::move(*document);
  return core::json_to_text(answer);
}

namespace {

void ipc_restore_after_shot(GuiApp& app, const PendingIpcScreenshot& shot) {
  auto& application = app.application;
  if (shot.restore_composition && application.session.active_composition != shot.restore_composition) {
    (void)application.select_composition(*shot.restore_composition);
  }
  (void)application.seek(4, shot.restore_time);
  application.playback.apply_intent(api::session::intent::SetPlaying{shot.restore_playing},
                                    application.composition().config.duration);
  app.publish_playback_state();
}

}  // namespace

void GuiApp::fail_ipc_screenshots(std::vector<PendingIpcScreenshot> shots, std::string_view message) {
  for (auto& shot : shots) {
    (void)shot.reply.send(ipc_simple_failure(message));
    ipc_restore_after_shot(*this, shot);
  }
}

void GuiApp::take_ready_screenshots(double frame_time) {
  constexpr double kDueSlack = 1e-9;
  auto due = [&](double time) { return time <= frame_time + kDueSlack; };
  for (auto it = pending_ipc_screenshots.begin(); it != pending_ipc_screenshots.end();) {
    if (due(it->time)) {
      ready_ipc_screenshots.push_back(std::move(*it));
      it = pending_ipc_screenshots.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = pending_screenshots.begin(); it != pending_screenshots.end();) {
    if (due(it->first)) {
      ready_screenshots.push_back(std::move(*it));
      it = pending_screenshots.erase(it);
    } else {
      ++it;
    }
  }
}

void GuiApp::capture_ready_screenshots() {
  if (ready_ipc_screenshots.empty() && ready_screenshots.empty()) return;
  auto shots = std::move(ready_ipc_screenshots);
  ready_ipc_screenshots.clear();
  auto script_shots = std::move(ready_screenshots);
  ready_screenshots.clear();
  auto capture = [&]() -> tl::expected<render::RgbaImage, std::string> {
    const auto& texture = renderer->resources.composition;
    if (!texture) return tl::unexpected(std::string("No composition texture"));
    (void)gpu->device.poll(render::gpu::PollMode::Wait);
    return render::capture_texture_to_image(gpu->device, gpu->queue, texture->texture, texture->width,
                                            texture->height);
  };
  const auto image = capture();
  for (auto& shot : shots) {
    if (!image) {
      (void)shot.reply.send(ipc_simple_failure(fmt::format("failed to capture IPC frame: {}", image.error())));
    } else if (auto written = ipc_write_png_atomically(shot.path, *image); !written) {
      (void)shot.reply.send(ipc_simple_failure(fmt::format("failed to save IPC frame: {}", written.error())));
    } else {
      json answer = json::object();
      answer["ok"] = true;
      answer["path"] = shot.path;
      answer["time"] = shot.time;
      (void)shot.reply.send(core::json_to_text(answer));
    }
    ipc_restore_after_shot(*this, shot);
  }
  for (auto& [time, path] : script_shots) {
    if (!image) {
      app_log()->warn("Script screenshot {} not captured: {}", path, image.error());
      script_output = fmt::format("Error: {}", image.error());
    } else if (auto written = ipc_write_png_atomically(path, *image, false); !written) {
      app_log()->warn("Script screenshot {} not saved: {}", path, written.error());
      script_output = fmt::format("Error: {}", written.error());
    }
  }
  state.repaint_requested = true;
}

}  // namespace quorble::app
