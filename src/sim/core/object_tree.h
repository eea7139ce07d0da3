/// @file object_tree.h The objects of a round: permanent ids, parents,
/// ordered children lists and bodies, and the id lists that the tree and the
/// state share.
///
/// Ids only grow (the first object made, the root, has id 1) and are never
/// given twice in a round, so the node order is the order of creation.
/// Nodes keep their addresses while nodes are added at the back; the
/// end-of-frame erase moves them. A missing id throws std::out_of_range with
/// "pvr::sim::ObjectTree: no such object". Lookups go through an index from
/// id to place, kept in step with every add and erase.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "sim/core/object_body.h"

namespace pvr::sim {

/// 0 is "none".
using ObjectId = std::uint32_t;

/// A list of object ids in which a removal leaves a 0 until prune.
struct IdList {
  std::vector<ObjectId> ids;
  std::uint8_t dirty = 0;

  void push(ObjectId id) { ids.push_back(id); }
  /// Sets the first entry equal to id to 0 and marks the list dirty; false
  /// when the id is not there.
  bool remove(ObjectId id);
  std::optional<std::size_t> index_of(ObjectId id) const;
  /// Grows the list with zeros to index + 1 entries when shorter; stores id
  /// and returns true when entry index is 0, else returns false.
  bool set_at(std::size_t index, ObjectId id);
  /// When dirty, drops every 0 entry keeping the others' order.
  void prune();

  std::size_t size() const { return ids.size(); }
  ObjectId operator[](std::size_t i) const { return ids[i]; }
  friend bool operator==(const IdList&, const IdList&) = default;
};

class ObjectTree {
 public:
  struct Node {
    ObjectId id = 0;
    ObjectId parent = 0;
    IdList children;
    ObjectBody body;
    /// Set by the object's own code; a dead node receives no messages and
    /// is erased at the end of the frame.
    std::uint8_t dead = 0;
    friend bool operator==(const Node&, const Node&) = default;
  };

  /// The node with this id (dead ones too), or null.
  Node* find(ObjectId id);
  const Node* find(ObjectId id) const;
  /// As find, but throws std::out_of_range when absent.
  Node& at(ObjectId id);
  const Node& at(ObjectId id) const;

  /// Appends a node without checking the order; the caller passes an id
  /// above every id in the tree, or rebuilds a tree in id order.
  Node& emplace(ObjectId id, ObjectId parent, IdList children, const ObjectBody& body);

  /// Creates a child of parent with the next id and appends it to the
  /// parent's children; throws std::out_of_range when the parent is absent.
  ObjectId add_child(ObjectId parent, const ObjectBody& body);

  /// Creates a node without a parent (the root, the first object of a
  /// round) with the next id.
  ObjectId add_root(const ObjectBody& body);

  /// The Manager body of an object: std::out_of_range when the id is
  /// absent, std::bad_variant_access when the body is another kind's.
  Manager& manager_at(ObjectId id) { return std::get<Manager>(at(id).body); }
  const Manager& manager_at(ObjectId id) const { return std::get<Manager>(at(id).body); }

  /// The id of the last live node whose tag is (slot, class_id); 0 when none.
  ObjectId find_by_tag(std::uint8_t slot, std::uint8_t class_id) const;

  /// Removes every dead node, keeping the others in order.
  void erase_dead();

  /// The front node's id (the root), 0 in an empty tree.
  ObjectId root_id() const { return nodes_.empty() ? 0 : nodes_.front().id; }
  ObjectId next_id() const { return next_id_; }
  std::size_t size() const { return nodes_.size(); }
  bool empty() const { return nodes_.empty(); }

  /// The nodes in id order.
  auto begin() { return nodes_.begin(); }
  auto end() { return nodes_.end(); }
  auto begin() const { return nodes_.begin(); }
  auto end() const { return nodes_.end(); }

  /// Equal ids, parents, children, bodies and dead marks, and the same next id.
  friend bool operator==(const ObjectTree& a, const ObjectTree& b) {
    return a.nodes_ == b.nodes_ && a.next_id_ == b.next_id_;
  }

  /// Ids the index covers; nodes of larger ids (only a rebuilt tree has
  /// them) are looked up by a search of the id order.
  static constexpr ObjectId kIndexedIds = 1u << 20;

 private:
  /// Entry id: the node's place in nodes_ plus 1, or 0 when it has none.
  void index(ObjectId id, std::size_t place);

  std::deque<Node> nodes_;
  ObjectId next_id_ = 1;
  std::vector<std::uint32_t> places_;
};

}  // namespace pvr::sim
