/// @file layer_check.cpp The layer check: who owns each file, what each
/// include reaches, and the declared graph's order and cycles.
#include "layers/layer_check.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

namespace pvr::tests {

namespace {

// Turns the library list, the layer table and source text into plain structures, then compares
// them. The parsers are built on the small text helpers and refuse malformed input with a message.
// Checker indexes the units once, by name, listed source and folder, and its checks share those
// indexes and append sentences to one problem list. File ownership links the two halves: an
// include becomes a pair of units, which must match a declared dependency, and the declared
// dependencies are then held against the layers and searched for cycles.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto end = text.find(separator, start);
    // Empty parts are kept: "a::b" split at ':' gives "a", "" and "b", and an empty text gives one
    // empty part. The parts view the caller's text, which must outlive them.
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> found;
  // Runs of spaces yield empty parts, which are dropped here; a tab between two words doesn't
  // separate them.
  for (auto word : split(text, ' ')) {
    if (!trim(word).empty()) found.emplace_back(trim(word));
  }
  return found;
}

// Gives "src" for "src/gpu" and an empty string for "src", which is what ends the loops that climb
// with it.
std::string parent_of(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

// A unit's directory below src/, as the layer table names it.
std::string below_src(std::string_view dir) {
  return dir.starts_with("src/") ? std::string(dir.substr(4)) : std::string(dir);
}

// The nearest listed directory wins: "assets/maps" is looked up first, then "assets", so a folder
// without its own entry takes its parent's layer.
std::optional<int> layer_of(const LayerTable& table, std::string dir) {
  while (!dir.empty()) {
    if (auto found = table.layers.find(dir); found != table.layers.end()) return found->second;
    dir = parent_of(dir);
  }
  return std::nullopt;
}

// Holds references and pointers to the caller's units, table and files, so it must not outlive
// them.
class Checker {
 public:
  Checker(const std::vector<BuildUnit>& units, const LayerTable& table,
          const std::map<std::string, std::vector<std::string>>& files)
      : table_(table), files_(files) {
    for (const auto& unit : units) {
      units_.emplace(unit.name, &unit);
      for (const auto& source : unit.sources) owned_.emplace(source, unit.name);
      // A program claims no folder, so a header beside its sources goes to a library.
      if (!unit.program) folders_.emplace(unit.dir, unit.name);
    }
  }

  std::vector<std::string> run() {
    check_table_folders();
    check_layers_known();
    check_includes();
    check_order();
    check_cycles();
    // Sorting brings equal sentences together for unique to remove, as when a file includes the
    // same undeclared header twice; it also makes the result independent of the order of the
    // checks.
    std::sort(problems_.begin(), problems_.end());
    problems_.erase(std::unique(problems_.begin(), problems_.end()), problems_.end());
    return problems_;
  }

 private:
  // A directory of the table with no file below it names no folder.
  void check_table_folders() {
    std::set<std::string> named;
    for (const auto& [dir, layer] : table_.layers) named.insert(dir);
    for (const auto& [from, to] : table_.allowed) {
      named.insert(from);
      named.insert(to);
    }
    for (const auto& dir : named) {
      // The paths are sorted, so the first one not below the prefix shows whether the folder holds
      // a file. The closing slash keeps "src/gpu2/a.h" from counting for "gpu".
      const auto below = files_.lower_bound("src/" + dir + "/");
      if (below == files_.end() || !below->first.starts_with("src/" + dir + "/")) {
        problems_.push_back(fmt::format("cmake/layers.txt names {}, which is no folder of src/", dir));
      }
    }
  }

  void check_layers_known() {
    for (const auto& [name, unit] : units_) {
      if (!layer_of(table_, below_src(unit->dir))) {
        problems_.push_back(fmt::format("{} ({}) has no layer in cmake/layers.txt", name, unit->dir));
      }
    }
  }

  // A listed source beats the folder rule. Otherwise the climb starts at the file's own directory,
  // so the deepest library folder wins.
  std::optional<std::string> owner_of(const std::string& path) const {
    if (auto found = owned_.find(path); found != owned_.end()) return found->second;
    for (auto dir = parent_of(path); !dir.empty(); dir = parent_of(dir)) {
      if (auto found = folders_.find(dir); found != folders_.end()) return found->second;
    }
    return std::nullopt;
  }

  std::optional<std::string> below_src_file(const std::string& name) const {
    if (files_.contains("src/" + name)) return "src/" + name;
    return std::nullopt;
  }

  std::optional<std::string> resolve(const std::string& from, const std::string& name) const {
    // The path below src/ is tried before the one beside the including file, so it wins when both
    // exist.
    for (const auto& path : {"src/" + name, parent_of(from) + "/" + name}) {
      if (files_.contains(path)) return path;
    }
    return std::nullopt;
  }

  // Looks at direct dependencies only; at() is fine here because owners come from the same units.
  bool declares(const std::string& unit, const std::string& dep) const {
    const auto& deps = units_.at(unit)->deps;
    return std::find(deps.begin(), deps.end(), dep) != deps.end();
  }

  void check_includes() {
    for (const auto& [path, includes] : files_) {
      const auto owner = owner_of(path);
      if (!owner) {
        problems_.push_back(fmt::format("{} belongs to no library", path));
        continue;
      }
      for (const auto& include : includes) {
        const bool angled = include.starts_with('<');
        // Dropping two characters removes both brackets, while the shown form keeps the include as
        // written for the message.
        const std::string name = angled ? include.substr(1, include.size() - 2) : include;
        const std::string shown = angled ? include : "\"" + include + "\"";
        const auto target = angled ? below_src_file(name) : resolve(path, name);
        if (!target) {
          // An angle-bracketed header that is no file of src/ is the system's.
          if (!angled) problems_.push_back(fmt::format("{} includes {}, which is no file of src/", path, shown));
          continue;
        }
        const auto target_owner = owner_of(*target);
        // A target without an owner is itself a key of files_, so the outer loop reports it once
        // there instead of at each include.
        if (!target_owner || *target_owner == *owner || declares(*owner, *target_owner)) continue;
        problems_.push_back(
            fmt::format("{} includes {} of {} without declaring it ({})", *owner, shown, *target_owner, path));
      }
    }
  }

  void check_order() {
    std::set<std::pair<std::string, std::string>> used;
    for (const auto& [name, unit] : units_) {
      const auto from = below_src(unit->dir);
      const auto from_layer = layer_of(table_, from);
      for (const auto& dep : unit->deps) {
        const auto found = units_.find(dep);
        // A dependency that is no listed unit has no directory to compare, so it is passed over.
        if (found == units_.end()) continue;
        const auto to = below_src(found->second->dir);
        const auto to_layer = layer_of(table_, to);
        if (!from_layer || !to_layer || *to_layer <= *from_layer) continue;
        if (table_.allowed.contains({from, to})) {
          // Only pairs that really point up are recorded, so an allow line for a level or downward
          // pair is reported as unused below.
          used.insert({from, to});
          continue;
        }
        problems_.push_back(fmt::format("{} depends on {}, which sits on a higher layer ({} above {})", name, dep, to,
                                        from));
      }
    }
    for (const auto& [from, to] : table_.allowed) {
      if (!used.contains({from, to})) {
        problems_.push_back(fmt::format("cmake/layers.txt allows {} -> {}, which no library declares upward", from, to));
      }
    }
  }

  // Depth-first walk: state 0 is unseen, 1 is on the current path, 2 is finished. The path holds
  // the chain from the starting unit to this one.
  void visit(const std::string& name, std::vector<std::string>& path) {
    state_[name] = 1;
    path.push_back(name);
    for (const auto& dep : units_.at(name)->deps) {
      if (!units_.contains(dep)) continue;
      if (state_[dep] == 1) {
        // The cycle starts where dep first stands, not at the root: with path a, b, c and dep b
        // the text is "b -> c -> b".
        const auto start = std::find(path.begin(), path.end(), dep);
        std::string cycle;
        for (auto at = start; at != path.end(); ++at) cycle += *at + " -> ";
        problems_.push_back(fmt::format("the dependencies form a cycle: {}{}", cycle, dep));
      } else if (state_[dep] == 0) {
        visit(dep, path);
      }
    }
    path.pop_back();
    // Finished units aren't walked again from another root, so shared dependencies cost one visit.
    state_[name] = 2;
  }

  void check_cycles() {
    for (const auto& [name, unit] : units_) {
      std::vector<std::string> path;
      if (state_[name] == 0) visit(name, path);
    }
  }

  const LayerTable& table_;
  const std::map<std::string, std::vector<std::string>>& files_;
  std::map<std::string, const BuildUnit*> units_;
  std::map<std::string, std::string> owned_;
  std::map<std::string, std::string> folders_;
  std::map<std::string, int> state_;
  std::vector<std::string> problems_;
};

}  // namespace

std::expected<std::vector<BuildUnit>, std::string> parse_build_units(std::string_view text) {
  std::vector<BuildUnit> units;
  for (auto line : split(text, '\n')) {
    if (trim(line).empty()) continue;
    // The line is split untrimmed, because a library without dependencies or sources ends in tabs,
    // and trimming those would leave fewer than five fields.
    const auto fields = split(line, '\t');
    if (fields.size() != 5 || (fields[1] != "library" && fields[1] != "program")) {
      return std::unexpected(fmt::format("a line of the library list doesn't read: {}", line));
    }
    units.push_back(BuildUnit{std::string(fields[0]), fields[1] == "program", std::string(fields[2]), words(fields[3]),
                              words(fields[4])});
  }
  return units;
}

std::expected<LayerTable, std::string> parse_layer_table(std::string_view text) {
  LayerTable table;
  int layer = 0;
  for (auto line : split(text, '\n')) {
    // Without a '#', find gives npos and substr keeps the whole line.
    line = trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    const auto parts = words(line);
    if (parts.front() == "allow") {
      if (parts.size() != 4 || parts[2] != "->") return std::unexpected(fmt::format("an allow line doesn't read: {}", line));
      table.allowed.insert({parts[1], parts[3]});
      continue;
    }
    for (const auto& dir : parts) {
      if (!table.layers.emplace(dir, layer).second) return std::unexpected(fmt::format("{} has two layers", dir));
    }
    // Reached only by directory lines, so blank, comment and allow lines don't use up a layer
    // number.
    ++layer;
  }
  return table;
}

std::vector<std::string> project_includes(std::string_view text) {
  std::vector<std::string> names;
  for (auto line : split(text, '\n')) {
    // Works line by line: a line opening with "//" fails the '#' test, but an #include on its own
    // line inside a block comment would be read.
    line = trim(line);
    if (!line.starts_with('#')) continue;
    line = trim(line.substr(1));
    if (!line.starts_with("include")) continue;
    line = trim(line.substr(7));
    if (line.starts_with('"')) {
      const auto end = line.find('"', 1);
      if (end != std::string_view::npos) names.emplace_back(line.substr(1, end - 1));
    } else if (line.starts_with('<')) {
      const auto end = line.find('>', 1);
      // Keeps both brackets, where the quoted branch drops its quotes; a name without its closing
      // mark is left out.
      if (end != std::string_view::npos) names.emplace_back(line.substr(0, end + 1));
    }
  }
  return names;
}

std::vector<std::string> check_layers(const std::vector<BuildUnit>& units, const LayerTable& table,
                                      const std::map<std::string, std::vector<std::string>>& files) {
  return Checker(units, table, files).run();
}

}  // namespace pvr::tests
