#pragma once

// The ApplicationHandle userdata through which the prelude reaches the
// editor: its method catalogue (in registration order), the argument and
// result conversions, and the common helpers the method bodies share.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "api/automation/automation_error.h"
#include "api/lua/application_cell.h"
#include "api/session/application.h"
#include "core/types/entity.h"

struct lua_State;

namespace quorble::api::lua {

inline constexpr const char* kApplicationHandleMetatable = "quorble.ApplicationHandle";

// The userdata's one field.
struct ApplicationHandleBox {
  SharedApplication app;
};

// Creates the userdata type's metatable (methods included). Raises on
// memory exhaustion; call it protected.
void register_application_handle(lua_State* L);

// Pushes a new handle userdata holding one more reference to `app`; the
// metatable must be registered. Raises on memory exhaustion.
void push_application_handle(lua_State* L, const SharedApplication& app);

// The catalogue's method names in registration order.
std::size_t handle_method_count() noexcept;
std::string_view handle_method_name(std::size_t index) noexcept;

// An error a method body raises in the script: a message reads
// "runtime error: {}", an application error as its own text.
struct MethodError {
  std::string text;
  bool message = true;
};

tl::expected<void, MethodError> require_capability(const session::Application& app,
                                                   automation::AutomationCapability capability);
tl::expected<core::EntityId, MethodError> resolve_entity_id(const session::Application& app, std::uint64_t id);
tl::expected<core::EntityId, MethodError> resolve_entity_id_with_label(const session::Application& app,
                                                                       std::uint64_t id, std::string_view label);

// The property a script path names on a layer of the active composition
// (aliases of effect and content components canonicalised).
struct ResolvedPropertyTarget {
  core::EntityId entity;
  std::string path;
  // The same address with an effect's scope written as its type name
  // ("Blur[0].radius"): the form the composition's by-name reads take.
  std::string type_path;
};
tl::expected<ResolvedPropertyTarget, MethodError> resolve_property_path(session::Application& app,
                                                                        core::EntityId entity, std::string_view path);

// Runs an edit as one undoable step of the active composition's history,
// behind the project_edit capability.
tl::expected<void, MethodError> execute_command(session::Application& app, command::CommandPtr command);

// Runs a project-level edit behind the project_edit capability. A mutation
// that needs the user's confirmation is refused: a script cannot give it.
tl::expected<session::ProjectMutationSummary, MethodError> execute_project_mutation(
    session::Application& app, session::ProjectMutationRequest request);

}  // namespace quorble::api::lua
