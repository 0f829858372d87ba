#include "api/lua/methods/content.h"

#include <memory>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "api/lua/methods/support.h"
#include "command/actions/layer.h"
#include "command/actions/layer_content.h"

namespace quorble::api::lua::methods::content {

namespace {

// Underscores, hyphens and spaces dropped, ASCII capitals lowered.
std::string loose_name(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '_' || c == '-' || c == ' ') continue;
    out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return out;
}

}  // namespace

tl::expected<core::Content, MethodError> decode_content(std::string_view kind, const ScriptValue& description) {
  const std::string wanted = loose_name(kind);
  std::optional<core::ContentKind> found;
  for (std::size_t i = 0; i < core::kContentKindCount; ++i) {
    const auto candidate = static_cast<core::ContentKind>(i);
    if (wanted == core::content_kind_key(candidate)) {
      found = candidate;
      break;
    }
  }
  if (!found) return tl::unexpected(runtime_error(fmt::format("unknown content type '{}'", kind)));
  if (description.failure) return tl::unexpected(runtime_error(*description.failure));
  const std::string_view name = core::content_kind_name(*found);
  nlohmann::json tagged = nlohmann::json::object();
  tagged[std::string(name)] = without_non_finite(description.value);
  auto content = core::Content::deserialize(tagged);
  if (!content) {
    return tl::unexpected(
        runtime_error(fmt::format("failed to create {} content: {}", name, content.error().text())));
  }
  return std::move(*content);
}

MethodOutcome create_layer_with_content(session::Application& app, const Args& args) {
  auto content = decode_content(arg_text(args[1]), arg_value(args[2]));
  if (!content) return tl::unexpected(std::move(content.error()));
  auto command = std::make_unique<command::CreateLayerCommand>(arg_text(args[0]));
  command->content = std::move(*content);
  auto ran = execute_command(app, std::move(command));
  if (!ran) return tl::unexpected(std::move(ran.error()));
  auto composition = active_composition(app);
  if (!composition) return tl::unexpected(std::move(composition.error()));
  const std::optional<core::EntityId> created = (*composition)->last_created_layer;
  if (!created) return tl::unexpected(runtime_error("failed to create layer"));
  return MethodResult{register_layer(app, *created)};
}

MethodOutcome set_layer_content(session::Application& app, const Args& args) {
  auto content = decode_content(arg_text(args[1]), arg_value(args[2]));
  if (!content) return tl::unexpected(std::move(content.error()));
  auto entity = resolve_entity_id(app, arg_u64(args[0]));
  if (!entity) return tl::unexpected(std::move(entity.error()));
  // Undo puts the layer's whole stack back, so a content this call added
  // goes away again.
  auto ran = execute_command(app, std::make_unique<command::SetContentCommand>(*entity, std::move(*content)));
  if (!ran) return tl::unexpected(std::move(ran.error()));
  return MethodResult{};
}

MethodOutcome get_content_type(session::Application& app, const Args& args) {
  auto entity = resolve_entity_id(app, arg_u64(args[0]));
  if (!entity) return tl::unexpected(std::move(entity.error()));
  auto composition = active_composition(app);
  if (!composition) return tl::unexpected(std::move(composition.error()));
  const std::optional<core::Content> content = (*composition)->get_content_raw(*entity);
  if (!content) return MethodResult{std::optional<std::string>()};
  return MethodResult{std::optional<std::string>(std::string(core::content_kind_key(content->kind())))};
}

}  // namespace quorble::api::lua::methods::content
