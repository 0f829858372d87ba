#include "app/native_dialog.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "ui/i18n/lookup.h"

extern char** environ;

namespace quorble::app {

namespace {

namespace fs = std::filesystem;
using editor_state::UiLanguage;

const std::vector<std::string> kVideo{"mp4", "mov", "avi", "mkv", "webm", "m4v"};
const std::vector<std::string> kImages{"png", "jpg", "jpeg", "gif", "bmp", "tiff", "webp"};
const std::vector<std::string> kAudio{"mp3", "wav", "aac", "ogg", "flac", "m4a"};

std::vector<std::string> media_extensions(bool with_svg) {
  std::vector<std::string> out = kVideo;
  for (const auto& e : kImages) {
    out.push_back(e);
    if (with_svg && e == "webp") out.push_back("svg");
  }
  out.insert(out.end(), kAudio.begin(), kAudio.end());
  return out;
}

std::string text(UiLanguage language, std::string_view key) { return ui::i18n::tf(language, key, {}); }

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The zenity/kdialog filter text of one filter: "Label | *.a *.b".
std::string glob_list(const DialogFilter& f, char separator) {
  std::string out;
  for (const auto& e : f.extensions) {
    if (!out.empty()) out += separator;
    out += "*.";
    if (e == "*") out.pop_back(), out.pop_back(), out += "*";
    else out += e;
  }
  return out;
}

class ChildBackend final : public DialogBackend {
 public:
  using Arguments = std::vector<std::string> (*)(const DialogSpec&);
  ChildBackend(std::string name, fs::path program, Arguments arguments)
      : name_(std::move(name)), program_(std::move(program)), arguments_(arguments) {}
  std::string_view name() const override { return name_; }
  DialogOutcome run(const DialogSpec& spec) override {
    auto argv = arguments_(spec);
    argv[0] = program_.string();
    auto ran = run_child(argv);
    if (auto* error = std::get_if<std::string>(&ran)) return {std::nullopt, *error};
    const auto& child = std::get<ChildResult>(ran);
    // Both programs exit with 1 on cancel; anything else without output is
    // a failure of the program.
    if (child.exit_status == 0) return {parse_dialog_output(child.output), std::nullopt};
    if (child.exit_status == 1) return {std::nullopt, std::nullopt};
    return {std::nullopt, name_ + " exited with status " + std::to_string(child.exit_status)};
  }

 private:
  std::string name_;
  fs::path program_;
  Arguments arguments_;
};

std::optional<fs::path> find_on_path(std::string_view program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string_view rest(path);
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    if (dir.empty()) continue;
    const fs::path candidate = fs::path(std::string(dir)) / std::string(program);
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

}  // namespace

std::string_view native_dialog_kind_name(const NativeDialogRequest& request) {
  static constexpr std::string_view kNames[] = {
      "OpenProject", "SaveProject", "ImportMedia", "ImportMediaIntoLayer", "ReplaceFootage",
      "ExportFrame", "SaveLayout",  "LoadLayout",  "OpenScript",           "SaveScript",
      "ShareProject", "DiagnosticsDestination", "ExportOutputFile", "ExportOutputDirectory"};
  return kNames[request.index()];
}

DialogSpec native_dialog_spec(const NativeDialogRequest& request, UiLanguage language) {
  namespace r = dialog_request;
  DialogSpec spec;
  const auto filter = [&](std::string_view key, std::vector<std::string> extensions) {
    spec.filters.push_back({text(language, key), std::move(extensions)});
  };
  std::visit(
      [&](const auto& q) {
        using Q = std::decay_t<decltype(q)>;
        if constexpr (std::is_same_v<Q, r::OpenProject>) {
          spec.title = text(language, "dialog.open_project");
          filter("filter.project", {"json", "quorble"});
        } else if constexpr (std::is_same_v<Q, r::SaveProject>) {
          spec.operation = DialogOperation::SaveFile;
          spec.title = q.title;
          filter("filter.project", {"quorble", "json"});
          spec.suggested_name = "project.quorble";
        } else if constexpr (std::is_same_v<Q, r::ImportMedia>) {
          spec.operation = DialogOperation::PickFiles;
          spec.title = text(language, "dialog.import_media");
          filter("filter.media_files", media_extensions(false));
          filter("filter.video", kVideo);
          filter("filter.images", kImages);
          filter("filter.audio", kAudio);
          filter("filter.all_files", {"*"});
        } else if constexpr (std::is_same_v<Q, r::ImportMediaIntoLayer>) {
          spec.title = text(language, "dialog.import_media");
          if (q.media_type == 0) filter("filter.video", kVideo);
          if (q.media_type == 1) filter("filter.images", kImages);
          if (q.media_type == 2) filter("filter.audio", kAudio);
          filter("filter.all_files", {"*"});
        } else if constexpr (std::is_same_v<Q, r::ReplaceFootage>) {
          spec.title = text(language, "dialog.replace_footage");
          filter("filter.media_files", media_extensions(true));
        } else if constexpr (std::is_same_v<Q, r::ExportFrame>) {
          spec.operation = DialogOperation::SaveFile;
          spec.title = text(language, "dialog.export_frame");
          filter("filter.png", {"png"});
          spec.suggested_name = q.suggested_name;
        } else if constexpr (std::is_same_v<Q, r::SaveLayout>) {
          spec.operation = DialogOperation::SaveFile;
          spec.title = text(language, "dialog.save_layout");
          filter("filter.layout", {"json"});
          spec.suggested_name = "layout.json";
        } else if constexpr (std::is_same_v<Q, r::LoadLayout>) {
          spec.title = text(language, "dialog.load_layout");
          filter("filter.layout", {"json"});
        } else if constexpr (std::is_same_v<Q, r::OpenScript>) {
          filter("filter.lua_script", {"lua"});
        } else if constexpr (std::is_same_v<Q, r::SaveScript>) {
          spec.operation = DialogOperation::SaveFile;
          filter("filter.lua_script", {"lua"});
          spec.suggested_name = "script.lua";
        } else if constexpr (std::is_same_v<Q, r::ShareProject>) {
          spec.operation = DialogOperation::SaveFile;
          spec.title = text(language, "share_project.title");
          filter("filter.project", {"quorble"});
          spec.suggested_name = q.suggested_name;
        } else if constexpr (std::is_same_v<Q, r::DiagnosticsDestination>) {
          spec.operation = DialogOperation::PickFolder;
          spec.title = text(language, "diagnostics.choose_destination");
        } else if constexpr (std::is_same_v<Q, r::ExportOutputFile>) {
          spec.operation = DialogOperation::SaveFile;
          spec.title = text(language, "export.choose_output_file");
          filter("filter.video", {q.extension});
          spec.suggested_name = q.suggested_name;
          spec.start_folder = q.start_folder;
        } else if constexpr (std::is_same_v<Q, r::ExportOutputDirectory>) {
          spec.operation = DialogOperation::PickFolder;
          spec.title = text(language, "export.choose_output_dir");
          spec.start_folder = q.start_folder;
        }
      },
      request);
  return spec;
}

fs::path force_extension(const fs::path& path, std::string_view extension) {
  const std::string name = path.filename().string();
  if (!name.empty() && name != "." && name != "..") {
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0 && ascii_iequal(std::string_view(name).substr(dot + 1), extension)) {
      return path;
    }
  }
  // std::filesystem treats ".hidden" as a stem without extension and keeps
  // "a." as extension "."; the rule here is the simple one: the text after
  // the last '.' that is not the first character is the extension.
  fs::path out = path;
  if (name.empty() || name == "." || name == "..") {
    out /= "." + std::string(extension);
    return out;
  }
  const auto dot = name.rfind('.');
  const std::string stem = (dot == std::string::npos || dot == 0) ? name : name.substr(0, dot);
  out.replace_filename(stem + "." + std::string(extension));
  return out;
}

std::string file_stem_text(const fs::path& path) {
  const std::string name = path.filename().string();
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name;
  return name.substr(0, dot);
}

std::vector<std::string> zenity_arguments(const DialogSpec& spec) {
  std::vector<std::string> argv{"zenity", "--file-selection"};
  if (!spec.title.empty()) argv.push_back("--title=" + spec.title);
  switch (spec.operation) {
    case DialogOperation::PickFile: break;
    case DialogOperation::PickFiles:
      argv.push_back("--multiple");
      argv.push_back("--separator=\n");
      break;
    case DialogOperation::SaveFile:
      argv.push_back("--save");
      argv.push_back("--confirm-overwrite");
      break;
    case DialogOperation::PickFolder: argv.push_back("--directory"); break;
  }
  std::string start;
  if (spec.start_folder) start = spec.start_folder->string() + "/";
  if (spec.suggested_name) start += *spec.suggested_name;
  if (!start.empty()) argv.push_back("--filename=" + start);
  for (const auto& f : spec.filters) argv.push_back("--file-filter=" + f.label + " | " + glob_list(f, ' '));
  return argv;
}

std::vector<std::string> kdialog_arguments(const DialogSpec& spec) {
  std::vector<std::string> argv{"kdialog"};
  if (!spec.title.empty()) {
    argv.push_back("--title");
    argv.push_back(spec.title);
  }
  switch (spec.operation) {
    case DialogOperation::PickFile: argv.push_back("--getopenfilename"); break;
    case DialogOperation::PickFiles:
      argv.push_back("--getopenfilename");
      argv.push_back("--multiple");
      argv.push_back("--separate-output");
      break;
    case DialogOperation::SaveFile: argv.push_back("--getsavefilename"); break;
    case DialogOperation::PickFolder: argv.push_back("--getexistingdirectory"); break;
  }
  fs::path start = spec.start_folder.value_or(fs::path("."));
  if (spec.suggested_name) start /= *spec.suggested_name;
  argv.push_back(start.string());
  if (spec.operation != DialogOperation::PickFolder && !spec.filters.empty()) {
    std::string filters;
    for (const auto& f : spec.filters) {
      if (!filters.empty()) filters += "\n";
      filters += f.label + " (" + glob_list(f, ' ') + ")";
    }
    argv.push_back(filters);
  }
  return argv;
}

std::optional<std::vector<std::string>> parse_dialog_output(std::string_view output) {
  std::vector<std::string> paths;
  while (!output.empty()) {
    const auto nl = output.find('\n');
    std::string_view line = output.substr(0, nl);
    output = nl == std::string_view::npos ? std::string_view{} : output.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) paths.emplace_back(line);
  }
  if (paths.empty()) return std::nullopt;
  return paths;
}

namespace {

// The dialog programs running now. A child stays listed until just before
// it is reaped: until then its pid cannot name another process, so a
// signal sent under the lock never reaches a stranger.
std::mutex g_dialog_children_mutex;
std::set<pid_t> g_dialog_children;

}  // namespace

std::size_t terminate_dialog_children() {
  std::lock_guard lock(g_dialog_children_mutex);
  for (const pid_t pid : g_dialog_children) (void)::kill(pid, SIGTERM);
  return g_dialog_children.size();
}

std::variant<ChildResult, std::string> run_child(const std::vector<std::string>& argv) {
  if (argv.empty()) return std::string("no program to run");
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::string("pipe: ") + std::strerror(errno);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (rc != 0) {
    ::close(pipe_fds[0]);
    return argv[0] + ": " + std::strerror(rc);
  }
  {
    std::lock_guard lock(g_dialog_children_mutex);
    g_dialog_children.insert(pid);
  }
  ChildResult result;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  {
    std::lock_guard lock(g_dialog_children_mutex);
    g_dialog_children.erase(pid);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  return result;
}

std::shared_ptr<DialogBackend> zenity_backend(fs::path program) {
  return std::make_shared<ChildBackend>("zenity", std::move(program), &zenity_arguments);
}

std::shared_ptr<DialogBackend> kdialog_backend(fs::path program) {
  return std::make_shared<ChildBackend>("kdialog", std::move(program), &kdialog_arguments);
}

std::shared_ptr<DialogBackend> find_system_dialog_backend() {
  if (auto zenity = find_on_path("zenity")) return zenity_backend(*zenity);
  if (auto kdialog = find_on_path("kdialog")) return kdialog_backend(*kdialog);
  return nullptr;
}

}  // namespace quorble::app
