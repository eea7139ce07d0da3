/// @file layer_check.h The check of src/'s includes against the libraries'
/// declared dependencies and the layer order of cmake/layers.txt.
///
/// A library must declare, directly, every library whose header one of its
/// files includes, quoted or angle-bracketed: a header reached only through
/// another library's header needs no declaration, but a header named in an
/// #include does, even when a declared library depends on its library in
/// turn. The declared dependencies must form no cycle and point to the same
/// or a lower layer, but for the pairs the layer table allows (the project's
/// table allows none). Every directory the table names must be a folder of
/// src/.
#pragma once

#include <expected>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pvr::tests {

/// A library or program built from src/, as the build lists it.
struct BuildUnit {
  std::string name;
  bool program = false;
  /// Below the project: "src/assets/maps".
  std::string dir;
  std::vector<std::string> deps;
  /// Below the project; a program owns only these, a library also every
  /// file of its folder that no deeper library's folder holds.
  std::vector<std::string> sources;
};

/// The layer order: a layer number for each directory below src/, and the
/// (from, to) directory pairs that may point up.
struct LayerTable {
  std::map<std::string, int> layers;
  std::set<std::pair<std::string, std::string>> allowed;
};

/// Lines "name<TAB>library|program<TAB>dir<TAB>deps<TAB>sources".
std::expected<std::vector<BuildUnit>, std::string> parse_build_units(std::string_view text);
/// Lines of directories, one layer a line, lowest first; "allow A -> B"
/// lines; '#' starts a comment.
std::expected<LayerTable, std::string> parse_layer_table(std::string_view text);
/// The names of a file's #include lines, in order: a quoted name as it
/// stands ("a/b.h"), an angle-bracketed one in its brackets ("<a/b.h>").
std::vector<std::string> project_includes(std::string_view text);

/// Every fault found, one sentence each; empty when the tree follows its
/// declarations. files maps each file of src/ (path below the project) to
/// the names its #include lines give, as project_includes gives them. A
/// quoted name must be a file of src/ (below src/ or beside the including
/// file); an angle-bracketed one counts when it is a file below src/, and is
/// a system header otherwise.
std::vector<std::string> check_layers(const std::vector<BuildUnit>& units, const LayerTable& table,
                                      const std::map<std::string, std::vector<std::string>>& files);

}  // namespace pvr::tests
