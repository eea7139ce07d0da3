/// @file object_tree_test.cpp Ids, children lists, lookups and the
/// end-of-frame erase of the object tree.
#include "sim/core/object_tree.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace pvr::sim {
namespace {

Listener listener(std::uint8_t class_id) {
  Listener body;
  body.tag = BodyTag{0, class_id};
  return body;
}

// The slot is the first half of the tag that find_by_tag matches, so two worms given the same slot
// are duplicates to it.
Worm worm_tagged(std::uint8_t slot) {
  return Worm{BodyTag{slot, kClassWorm}};
}

// Checks the text as well as the type, because other code can throw std::out_of_range too. The
// call is passed in so that both forms of at() and add_child share the check.
template <typename Call>
void expect_no_such_object(Call&& call) {
  try {
    call();
    FAIL() << "no exception";
  } catch (const std::out_of_range& e) {
    EXPECT_EQ(std::string(e.what()), "pvr::sim::ObjectTree: no such object");
  }
}

// Lists the nodes in the order the tree stores them, which is separate from the order in a
// children list.
std::vector<ObjectId> node_ids(const ObjectTree& tree) {
  std::vector<ObjectId> ids;
  for (const auto& node : tree) {
    ids.push_back(node.id);
  }
  return ids;
}

TEST(ObjectTree, GivesAscendingIdsWithParentsAndOrderedChildren) {
  ObjectTree tree;
  EXPECT_EQ(tree.root_id(), 0u);
  const ObjectId root = tree.add_root(Manager{});
  const ObjectId a = tree.add_child(root, listener(25));
  const ObjectId b = tree.add_child(root, Team{BodyTag{1, kClassTeam}});
  const ObjectId c = tree.add_child(b, worm_tagged(17));
  // Ids count up from 1, which leaves 0 free to mean no object: it is the root id of an empty tree
  // and the root's parent.
  EXPECT_EQ((std::vector<ObjectId>{root, a, b, c}), (std::vector<ObjectId>{1, 2, 3, 4}));
  EXPECT_EQ(tree.root_id(), 1u);
  EXPECT_EQ(tree.at(root).children.ids, (std::vector<ObjectId>{a, b}));
  EXPECT_EQ(tree.at(b).children.ids, (std::vector<ObjectId>{c}));
  EXPECT_EQ(tree.at(c).parent, b);
  EXPECT_EQ(tree.at(root).parent, 0u);
  EXPECT_EQ(kind_of(tree.at(c).body), ObjectKind::Worm);
  EXPECT_EQ(tree.next_id(), 5u);
}

TEST(ObjectTree, MissingIdsThrowAndAFailedAddTakesNoId) {
  ObjectTree tree;
  const ObjectId root = tree.add_root(Manager{});
  EXPECT_EQ(tree.find(7), nullptr);
  expect_no_such_object([&] { (void)tree.at(7); });
  // as_const selects the const overload of at(), which must refuse a missing id just as the other
  // does.
  expect_no_such_object([&] { (void)std::as_const(tree).at(0); });
  // The parent has to be checked before an id is taken. Otherwise the next add would give 3
  // instead of 2, and every later id would shift.
  expect_no_such_object([&] { tree.add_child(7, Manager{}); });
  EXPECT_EQ(tree.next_id(), 2u);
  EXPECT_EQ(tree.add_child(root, Manager{}), 2u);
}

TEST(ObjectTree, ErasingTheDeadKeepsOrderAndNeverReusesIds) {
  ObjectTree tree;
  const ObjectId root = tree.add_root(Manager{});
  for (int i = 0; i < 7; ++i) {
    // The class id is the object's id plus 28, so a body can be matched to its node after the
    // erase: id 6 carries 34 and id 8 carries 36.
    tree.add_child(root, listener(static_cast<std::uint8_t>(30 + i)));  // ids 2 to 8
  }
  tree.at(5).dead = 1;
  tree.at(7).dead = 1;
  ASSERT_TRUE(tree.at(root).children.remove(5));
  ASSERT_TRUE(tree.at(root).children.remove(7));
  // Until the end of the frame a removed child holds 0 in its place, and a
  // dead node is still found.
  EXPECT_EQ(tree.at(root).children.ids, (std::vector<ObjectId>{2, 3, 4, 0, 6, 0, 8}));
  ASSERT_NE(tree.find(5), nullptr);
  EXPECT_EQ(tree.find(5)->dead, 1);

  // Two separate jobs: prune closes the gaps in the children list, and erase_dead takes the
  // flagged nodes out of the tree.
  tree.at(root).children.prune();
  tree.erase_dead();
  EXPECT_EQ(tree.at(root).children.ids, (std::vector<ObjectId>{2, 3, 4, 6, 8}));
  EXPECT_EQ(node_ids(tree), (std::vector<ObjectId>{1, 2, 3, 4, 6, 8}));
  EXPECT_EQ(tree.find(5), nullptr);
  // Bodies moved with their nodes.
  EXPECT_EQ(std::get<Listener>(tree.at(6).body).tag.class_id, 34);
  EXPECT_EQ(std::get<Listener>(tree.at(8).body).tag.class_id, 36);
  // The ids go on from 8 although 5 and 7 are free again, so an old id can't come to name a new
  // object.
  EXPECT_EQ(tree.add_child(root, Manager{}), 9u);
  EXPECT_NE(tree.find(9), nullptr);
}

// Slot and class must both match. Among several live matches the latest added wins, dead ones are
// passed over although still stored, and 0 is the answer when none is left.
TEST(ObjectTree, FindByTagTakesTheLaterLiveMatch) {
  ObjectTree tree;
  const ObjectId root = tree.add_root(Manager{});
  const ObjectId first = tree.add_child(root, worm_tagged(0x12));
  const ObjectId second = tree.add_child(root, worm_tagged(0x12));
  tree.add_child(root, worm_tagged(0x13));
  EXPECT_EQ(tree.find_by_tag(0x12, kClassWorm), second);
  // A default Manager is tagged with slot 0 and kClassManager.
  EXPECT_EQ(tree.find_by_tag(0, kClassManager), root);
  EXPECT_EQ(tree.find_by_tag(0x12, kClassLandscape), 0u);
  tree.at(second).dead = 1;
  EXPECT_EQ(tree.find_by_tag(0x12, kClassWorm), first);
  tree.at(first).dead = 1;
  EXPECT_EQ(tree.find_by_tag(0x12, kClassWorm), 0u);
}

TEST(ObjectTree, NodesKeepTheirAddressesAsTheTreeGrows) {
  ObjectTree tree;
  const ObjectId root = tree.add_root(Manager{});
  const ObjectId kept = tree.add_child(root, listener(25));
  // A pointer to a node has to survive later adds, since a handler may add objects while it holds
  // one.
  const ObjectTree::Node* address = &tree.at(kept);
  for (int i = 0; i < 5000; ++i) {
    // Even turns go to the root and odd ones to the kept node, so 2,500 of the 5,000 land in the
    // list read through the old address.
    tree.add_child(i % 2 == 0 ? root : kept, Manager{});
  }
  EXPECT_EQ(&tree.at(kept), address);
  EXPECT_EQ(address->children.size(), 2500u);
  EXPECT_EQ(tree.find(4000)->id, 4000u);
}

TEST(ObjectTree, LookupsFollowAddsErasesCopiesAndRebuilds) {
  // Every lookup agrees with a walk of the nodes.
  const auto expect_lookups_match = [](const ObjectTree& tree, ObjectId last) {
    // The range takes in 0 and, when called with next_id, one id not given out yet; for both the
    // walk finds nothing and find must return null.
    for (ObjectId id = 0; id <= last; ++id) {
      const ObjectTree::Node* walked = nullptr;
      for (const auto& node : tree) {
        if (node.id == id) walked = &node;
      }
      ASSERT_EQ(tree.find(id), walked) << "id " << id;
    }
  };
  ObjectTree tree;
  const ObjectId root = tree.add_root(Manager{});
  std::uint32_t mix = 7;
  for (int frame = 0; frame < 6; ++frame) {
    for (int i = 0; i < 40; ++i) tree.add_child(root, listener(30));
    for (auto& node : tree) {
      // A fixed seed marks the same nodes in each run. The top four bits are below 5 for 5 of 16
      // values, so about a third die; the root is spared because the next frame adds to it.
      mix = mix * 1664525u + 1013904223u;
      if (node.id != root && (mix >> 28) < 5) node.dead = 1;
    }
    // The copy is compared after the original's erase, by address: its lookups must lead to its
    // own nodes, including those the original has just dropped.
    const ObjectTree before = tree;
    tree.erase_dead();
    expect_lookups_match(before, tree.next_id());
    expect_lookups_match(tree, tree.next_id());
  }
  // A tree rebuilt node by node, with gaps and ids past the index.
  ObjectTree rebuilt;
  // The ids straddle the end of the index: its last entry, the first id past it and a later one,
  // with gaps between.
  for (const ObjectId id : {ObjectId{3}, ObjectId{90}, ObjectTree::kIndexedIds - 1, ObjectTree::kIndexedIds,
                            ObjectTree::kIndexedIds + 5}) {
    rebuilt.emplace(id, 0, IdList{}, Manager{});
  }
  expect_lookups_match(rebuilt, 100);
  for (const ObjectId id : {ObjectTree::kIndexedIds - 1, ObjectTree::kIndexedIds, ObjectTree::kIndexedIds + 5}) {
    ASSERT_NE(rebuilt.find(id), nullptr);
    EXPECT_EQ(rebuilt.find(id)->id, id);
  }
  EXPECT_EQ(rebuilt.find(ObjectTree::kIndexedIds + 1), nullptr);
  rebuilt.at(90).dead = 1;
  // One dead node lies inside the index and one outside, so the erase has to keep both ways of
  // lookup right for the survivors that move.
  rebuilt.at(ObjectTree::kIndexedIds).dead = 1;
  rebuilt.erase_dead();
  EXPECT_EQ(rebuilt.find(90), nullptr);
  EXPECT_EQ(rebuilt.find(ObjectTree::kIndexedIds), nullptr);
  EXPECT_EQ(rebuilt.find(ObjectTree::kIndexedIds + 5)->id, ObjectTree::kIndexedIds + 5);
  EXPECT_EQ(rebuilt.find(ObjectTree::kIndexedIds - 1)->id, ObjectTree::kIndexedIds - 1);
}

TEST(ObjectTree, BodiesAreValues) {
  ObjectTree tree;
  const ObjectId root = tree.add_root(Manager{});
  Listener original = listener(23);
  original.passes[28] = 1;
  const ObjectId id = tree.add_child(root, original);
  original.passes[28] = 0;  // the tree holds its own copy
  EXPECT_EQ(std::get<Listener>(tree.at(id).body).passes[28], 1);

  // A copied body works as a snapshot: assigning it back undoes the change to passes[5].
  const ObjectBody saved = tree.at(id).body;
  std::get<Listener>(tree.at(id).body).passes[5] = 1;
  tree.at(id).body = saved;
  EXPECT_EQ(std::get<Listener>(tree.at(id).body).passes[5], 0);
  EXPECT_THROW((void)std::get<Worm>(tree.at(id).body), std::bad_variant_access);
}

TEST(IdList, RemoveIndexSetAtAndPrune) {
  IdList list;
  list.push(4);
  list.push(9);
  list.push(4);
  EXPECT_EQ(list.index_of(4), 0u);
  EXPECT_FALSE(list.index_of(5).has_value());
  EXPECT_FALSE(list.remove(5));
  // A remove that finds nothing must not mark the list dirty.
  EXPECT_EQ(list.dirty, 0);
  EXPECT_TRUE(list.remove(4));  // the first of two
  EXPECT_EQ(list.ids, (std::vector<ObjectId>{0, 9, 4}));
  EXPECT_EQ(list.dirty, 1);
  // Removal leaves a 0 in place, so the second 4 is still at index 2 and a walk by index isn't
  // thrown off.
  EXPECT_EQ(list.index_of(4), 2u);

  EXPECT_FALSE(list.set_at(1, 7));  // taken
  EXPECT_TRUE(list.set_at(0, 7));
  // The list held three entries, so writing index 5 fills 3 and 4 with zeros first.
  EXPECT_TRUE(list.set_at(5, 3));  // grows with zeros
  EXPECT_EQ(list.ids, (std::vector<ObjectId>{7, 9, 4, 0, 0, 3}));

  IdList clean = list;
  clean.dirty = 0;
  clean.prune();  // a clean list is left alone
  EXPECT_EQ(clean.ids.size(), 6u);
  // The mark left by the earlier remove is still set, so this prune does drop the zeros, keeping
  // the order of the rest.
  list.prune();
  EXPECT_EQ(list.ids, (std::vector<ObjectId>{7, 9, 4, 3}));
  EXPECT_EQ(list.dirty, 0);
}

}  // namespace
}  // namespace pvr::sim
