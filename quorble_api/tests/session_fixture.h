#pragma once

// Small project builders for the session tests: compositions with named
// layers, media layers naming assets by text, precomposition layers naming
// compositions, and assets registered without touching the disk.

#include <cstdint>
#include <string>
#include <vector>

#include "api/session/project_item.h"
#include "core/components/content/content.h"
#include "core/components/content/image.h"
#include "core/components/content/precomposition.h"
#include "core/components/content/video.h"
#include "core/composition/composition.h"
#include "core/project/project.h"

namespace quorble::api::test {

inline std::uint32_t add_composition(core::Project& project, const std::string& name = "Comp") {
  return project.create_composition(name, core::CompositionConfig{});
}

inline core::EntityId add_layer(core::Composition& composition, const std::string& name) {
  return composition.create_entity(name);
}

// A video layer whose asset id is `base`, with one keyframe per extra text.
inline core::EntityId add_video_layer(core::Composition& composition, const std::string& base,
                                      const std::vector<std::string>& keyframes = {}) {
  const core::EntityId layer = composition.create_entity("Video");
  core::VideoContent video;
  video.asset_id.set_base(base);
  double t = 0.0;
  for (const std::string& text : keyframes) video.asset_id.add_keyframe(text, t += 1.0);
  composition.set_content(layer, core::Content(std::move(video)));
  return layer;
}

// A precomposition layer nesting `nested` (and, by keyframes, the others).
inline core::EntityId add_precomp_layer(core::Composition& composition, std::uint32_t nested,
                                        const std::vector<std::uint32_t>& keyframes = {}) {
  const core::EntityId layer = composition.create_entity("Precomp");
  core::PrecompositionContent content;
  content.composition_id.set_base(nested);
  double t = 0.0;
  for (const std::uint32_t id : keyframes) content.composition_id.add_keyframe(id, t += 1.0);
  composition.set_content(layer, core::Content(std::move(content)));
  return layer;
}

inline std::uint64_t add_image_asset(core::Project& project, std::uint64_t id, const std::string& path) {
  core::ProjectAsset asset;
  asset.id = id;
  asset.name = path;
  asset.file_path = path;
  asset.asset_type = core::AssetType::Image;
  asset.metadata = core::ImageMetadata{16, 16};
  project.assets->insert(std::move(asset));
  return id;
}

inline std::vector<std::string> layer_names(const core::Composition& composition) {
  std::vector<std::string> names;
  for (const core::EntityId layer : composition.scene_graph.layer_order) {
    const core::Entity* entity = composition.entity_manager.store.entities.get(layer);
    names.push_back(entity != nullptr ? entity->name : "?");
  }
  return names;
}

}  // namespace quorble::api::test
