/// @file object_tree.cpp The object tree and its id lists.
#include "sim/core/object_tree.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace pvr::sim {

namespace {

[[noreturn]] void no_such_object() {
  throw std::out_of_range("pvr::sim::ObjectTree: no such object");
}

}  // namespace

bool IdList::remove(ObjectId id) {
  const auto it = std::find(ids.begin(), ids.end(), id);
  if (it == ids.end()) {
    return false;
  }
  *it = 0;
  // The 0 keeps the place, so later entries hold their indexes until prune: removing 7 from 4, 7,
  // 9 leaves 4, 0, 9, and prune makes it 4, 9.
  dirty = 1;
  return true;
}

std::optional<std::size_t> IdList::index_of(ObjectId id) const {
  const auto it = std::find(ids.begin(), ids.end(), id);
  if (it == ids.end()) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(it - ids.begin());
}

bool IdList::set_at(std::size_t index, ObjectId id) {
  if (ids.size() <= index) {
    // These padding zeros do not mark the list dirty, so prune leaves them until some removal
    // does: id 7 stored at index 2 of an empty list gives 0, 0, 7.
    ids.resize(index + 1, 0);
  }
  if (ids[index] != 0) {
    return false;
  }
  ids[index] = id;
  return true;
}

void IdList::prune() {
  if (dirty == 0) {
    return;
  }
  std::erase(ids, ObjectId{0});
  dirty = 0;
}

ObjectTree::Node* ObjectTree::find(ObjectId id) {
  // This object is not const, so casting const away from the shared lookup's result is allowed.
  return const_cast<Node*>(std::as_const(*this).find(id));
}

const ObjectTree::Node* ObjectTree::find(ObjectId id) const {
  // Until the first erase a node stands at its id's distance from the
  // front; the physics looks nodes up many times a frame.
  if (!nodes_.empty() && id >= nodes_.front().id) {
    const std::size_t guess = id - nodes_.front().id;
    if (guess < nodes_.size() && nodes_[guess].id == id) {
      return &nodes_[guess];
    }
    // After an erase, the nodes made since stand at their distance from
    // the back.
    if (id <= nodes_.back().id) {
      // With ids 1, 3, 4, 5 left, id 4 misses at place 3 from the front (that is id 5), but 5 - 4
      // = 1 step from the back finds it.
      const std::size_t from_back = nodes_.back().id - id;
      if (from_back < nodes_.size() && nodes_[nodes_.size() - 1 - from_back].id == id) {
        return &nodes_[nodes_.size() - 1 - from_back];
      }
    }
  }
  // Absent ids and ids with gaps on both sides end up here; the search relies on the nodes
  // standing in ascending id order.
  const auto it = std::lower_bound(nodes_.begin(), nodes_.end(), id,
                                   [](const Node& node, ObjectId key) { return node.id < key; });
  if (it == nodes_.end() || it->id != id) {
    return nullptr;
  }
  return &*it;
}

ObjectTree::Node& ObjectTree::at(ObjectId id) {
  Node* node = find(id);
  if (node == nullptr) {
    no_such_object();
  }
  return *node;
}

const ObjectTree::Node& ObjectTree::at(ObjectId id) const {
  const Node* node = find(id);
  if (node == nullptr) {
    no_such_object();
  }
  return *node;
}

ObjectTree::Node& ObjectTree::emplace(ObjectId id, ObjectId parent, IdList children, const ObjectBody& body) {
  Node& node = nodes_.emplace_back();
  node.id = id;
  node.parent = parent;
  node.children = std::move(children);
  node.body = body;
  node.dead = 0;
  return node;
}

ObjectId ObjectTree::add_child(ObjectId parent, const ObjectBody& body) {
  // The parent's node stays at its address while the child is appended.
  Node& parent_node = at(parent);
  // An absent parent has already thrown, so a failed call uses up no id and adds no node.
  const ObjectId id = next_id_++;
  emplace(id, parent, IdList{}, body);
  parent_node.children.push(id);
  return id;
}

ObjectId ObjectTree::add_root(const ObjectBody& body) {
  const ObjectId id = next_id_++;
  emplace(id, 0, IdList{}, body);
  return id;
}

ObjectId ObjectTree::find_by_tag(std::uint8_t slot, std::uint8_t class_id) const {
  const BodyTag wanted{slot, class_id};
  ObjectId found = 0;
  for (const Node& node : nodes_) {
    if (node.dead == 0 && tag_of(node.body) == wanted) {
      // The scan goes on to the end, so a later match replaces an earlier one.
      found = node.id;
    }
  }
  return found;
}

// Live nodes slide forward over dead ones. Children lists and next_id_ are not touched, so an
// erased id is not handed out again; pointers into the tree must not be kept across this call.
void ObjectTree::erase_dead() {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    if (nodes_[i].dead != 0) {
      continue;
    }
    if (kept != i) {
      nodes_[kept] = std::move(nodes_[i]);
    }
    ++kept;
  }
  nodes_.resize(kept);
}

}  // namespace pvr::sim
