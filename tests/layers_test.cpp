// The layers of the product code and what each may include. A file of a
// layer may include its own layer and the layers it is allowed below it, and
// only the Qt modules its layer links: the engine knows no Qt, the picture
// files and the logic of both programs no widgets, and neither program
// includes the other. The test reads every product source under the
// repository's root, resolves each quoted include from the root (the one
// include folder of the build) and names every include that goes up a layer
// or sideways.
//
// Test support, tests, benchmarks and fuzzers are not layered: they may reach
// into any layer to test it. Every file, layered or not, writes the includes
// of our own files from the root ("core/detectfile.h"): one that names a file
// beside it ("mainform.h") is named too (tools/fix_includes.py rewrites it).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

enum class Qt { None, Gui, Widgets };

struct Layer {
  std::string name;
  Qt qt;                           // the most of Qt that the layer may include
  std::vector<std::string> below;  // the layers it may include besides itself
};

// Lowest first. Each layer names everything it may include, so that a reader
// sees the whole rule in one line.
const std::vector<Layer>& layers() {
  static const std::vector<Layer> all = {
      {"engine", Qt::None, {}},
      {"cli-common", Qt::None, {"engine"}},
      {"demo", Qt::None, {"engine"}},
      {"search-text", Qt::None, {"engine"}},
      {"imaging", Qt::Gui, {"engine"}},
      {"ui", Qt::Widgets, {"engine", "imaging"}},
      {"editor-logic", Qt::Gui, {"engine", "imaging"}},
      {"search-logic", Qt::Gui, {"engine", "imaging", "search-text"}},
      {"sorvane-cli", Qt::None, {"engine", "cli-common"}},
      {"quendal-cli", Qt::None, {"engine", "cli-common", "search-text"}},
      {"cli-pictures",
       Qt::Gui,
       {"engine", "cli-common", "imaging", "editor-logic", "search-text", "search-logic",
        "sorvane-cli", "quendal-cli"}},
      {"editor-window", Qt::Widgets, {"engine", "imaging", "ui", "editor-logic"}},
      {"search-window", Qt::Widgets, {"engine", "imaging", "ui", "search-text", "search-logic"}},
  };
  return all;
}

const Layer* layerNamed(const std::string& name) {
  for (const Layer& layer : layers())
    if (layer.name == name) return &layer;
  return nullptr;
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// Test support lives in testing/ (the finder's own in finder/testing/).
bool isTestSupport(const std::string& path) {
  return path.find("_test.") != std::string::npos || path.find("/testing/") != std::string::npos ||
         startsWith(path, "testing/");
}

// The layer of a product file (a path from the root), or "" for a file that
// is not layered.
std::string layerOf(const std::string& path) {
  if (isTestSupport(path)) return "";
  const std::string stem = fs::path(path).stem().string();
  const std::string folder = fs::path(path).parent_path().string();
  auto among = [&stem](std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&stem](const char* n) { return stem == n; });
  };
  if (folder == "core" || startsWith(folder, "core/")) return "engine";
  if (folder == "imaging") return "imaging";
  if (folder == "ui") return "ui";
  if (folder == "cli/common") return "cli-common";
  if (folder == "finder" || startsWith(folder, "finder/")) return "engine";
  if (folder == "demo") return stem == "main" ? "" : "demo";
  if (folder == "editor")
    return among({"editorlogic", "drawing", "flashsave", "bitmapfolder", "filemessage", "session",
                  "picture", "pictureimage", "jobresults", "workbenchtools"})
               ? "editor-logic"
               : "editor-window";
  if (folder == "cli")
    return among({"pictures_module", "export_import"}) ? "cli-pictures" : "sorvane-cli";
  if (folder == "search/cli") {
    return among({"cmd_strip", "cmd_bmp2hex"}) ? "cli-pictures" : "quendal-cli";
  }
  if (folder == "search") {
    if (among({"knownranges", "numbercodes", "rowreader", "shifteddiffs", "textsearch",
               "textshifts"}))
      return "search-text";
    if (among({"bitmaphex", "detectdocument", "detectedit", "finderlogic", "manualinput",
               "numberinput", "stripmarks", "texthits", "visualsearch"}))
      return "search-logic";
    return "search-window";
  }
  return "";
}

struct Include {
  int line;
  std::string name;
  bool quoted;
};

// The include of one line ("#  include <name>" or "name" in quotes), if any.
std::optional<Include> includeOn(const std::string& text, int line) {
  size_t i = text.find_first_not_of(" \t");
  if (i == std::string::npos || text[i] != '#') return std::nullopt;
  i = text.find_first_not_of(" \t", i + 1);
  if (i == std::string::npos || text.compare(i, 7, "include") != 0) return std::nullopt;
  i = text.find_first_not_of(" \t", i + 7);
  if (i == std::string::npos || (text[i] != '"' && text[i] != '<')) return std::nullopt;
  const char close = text[i] == '"' ? '"' : '>';
  const size_t end = text.find(close, i + 1);
  if (end == std::string::npos) return std::nullopt;
  return Include{line, text.substr(i + 1, end - i - 1), close == '"'};
}

std::vector<Include> includesOf(const fs::path& file) {
  std::vector<Include> found;
  std::ifstream in(file);
  std::string text;
  for (int line = 1; std::getline(in, text); ++line)
    if (std::optional<Include> inc = includeOn(text, line)) found.push_back(*inc);
  return found;
}

class LayerCheck {
 public:
  explicit LayerCheck(fs::path root) : root_(std::move(root)) {}

  // Where a quoted include leads: the file it names from the root, or ""
  // where it names none (a generated .moc, say).
  std::string resolve(const std::string& name) const {
    std::error_code ec;
    if (name.find("..") != std::string::npos || !fs::is_regular_file(root_ / name, ec)) return "";
    return name;
  }

  // Whether a quoted include names a file beside `from` rather than from the root.
  static bool besideOnly(const fs::path& from, const std::string& name) {
    std::error_code ec;
    return fs::is_regular_file(from.parent_path() / name, ec);
  }

  // What of Qt a system include is: a Qt Widgets header, another Qt header,
  // or none.
  static Qt qtOf(const std::string& name) {
    if (!startsWith(name, "Q")) return Qt::None;
    if (startsWith(name, "QtWidgets") || widgetHeaders().count(name) != 0) return Qt::Widgets;
    return Qt::Gui;
  }

  std::vector<std::string> problems() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      const fs::path& p = entry.path();
      const std::string rel = fs::relative(p, root_).generic_string();
      if (startsWith(rel, "build") || startsWith(rel, ".")) continue;
      if (!entry.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".h")) continue;
      const std::string name = layerOf(rel);
      const Layer* layer = name.empty() ? nullptr : layerNamed(name);
      for (const Include& inc : includesOf(p)) {
        const std::string where = rel + ":" + std::to_string(inc.line) + ": ";
        const std::string target = inc.quoted ? resolve(inc.name) : "";
        if (inc.quoted && target.empty() && besideOnly(p, inc.name)) {
          out.push_back(where + "\"" + inc.name + "\" is not written from the root");
          continue;
        }
        if (layer == nullptr) continue;
        if (!inc.quoted) {
          const Qt qt = qtOf(inc.name);
          if (qt > layer->qt)
            out.push_back(where + "<" + inc.name + "> is more of Qt than the layer " + name +
                          " may use");
          continue;
        }
        if (target.empty()) continue;
        const std::string targetLayer = layerOf(target);
        if (targetLayer.empty()) {
          out.push_back(where + "\"" + inc.name + "\" is test support, included by product code");
          continue;
        }
        if (targetLayer == name) continue;
        if (std::find(layer->below.begin(), layer->below.end(), targetLayer) == layer->below.end())
          out.push_back(where + "\"" + inc.name + "\" (" + targetLayer +
                        ") is not below the layer " + name);
      }
    }
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  // The headers of Qt Widgets, as installed (the folder named by the build).
  static const std::set<std::string>& widgetHeaders() {
    static const std::set<std::string> names = [] {
      std::set<std::string> found;
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(QT_WIDGETS_INCLUDE_DIR, ec))
        found.insert(e.path().filename().string());
      return found;
    }();
    return names;
  }

  fs::path root_;
};

TEST(Layers, TheQtWidgetsHeadersAreKnown) {
  // Without them every widget include would pass as a plain Qt one.
  EXPECT_EQ(LayerCheck::qtOf("QWidget"), Qt::Widgets);
  EXPECT_EQ(LayerCheck::qtOf("QFileDialog"), Qt::Widgets);
  EXPECT_EQ(LayerCheck::qtOf("QImage"), Qt::Gui);
  EXPECT_EQ(LayerCheck::qtOf("vector"), Qt::None);
}

TEST(Layers, TheRuleNamesOnlyLayersThatExist) {
  for (const Layer& layer : layers())
    for (const std::string& below : layer.below)
      EXPECT_NE(layerNamed(below), nullptr) << layer.name << " names " << below;
}

void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

TEST(Layers, NamesEachIncludeThatGoesUpOrSideways) {
  const fs::path root = fs::temp_directory_path() / ("layers_test_" + std::to_string(::getpid()));
  fs::remove_all(root);
  writeFile(root / "core/engine.h", "#include <vector>\n#include <QImage>\n");
  writeFile(root / "imaging/surface.h", "#include <QImage>\n#include \"core/engine.h\"\n");
  writeFile(root / "imaging/imageio.cpp", "#include <QFileDialog>\n");
  writeFile(root / "search/visualsearch.h", "#include \"imaging/surface.h\"\n");
  writeFile(root / "editor/mainform.cpp",
            "#include <QWidget>\n#include \"imaging/surface.h\"\n"
            "#include \"search/visualsearch.h\"\n#include \"testing/files.h\"\n"
            "#include \"mainform.moc\"\n#include \"mainform.h\"\n");
  writeFile(root / "editor/mainform.h", "#include \"core/engine.h\"\n");
  writeFile(root / "cli/common/cliargs.h", "#include \"core/engine.h\"\n");
  writeFile(root / "core/flashfile.h", "#include \"cli/common/cliargs.h\"\n");
  writeFile(
      root / "testing/files.h",
      "#include <QWidget>\n#include \"editor/mainform.h\"\n#include \"../editor/mainform.h\"\n");
  const std::vector<std::string> problems = LayerCheck(root).problems();
  fs::remove_all(root);
  const std::vector<std::string> expected = {
      "core/engine.h:2: <QImage> is more of Qt than the layer engine may use",
      "core/flashfile.h:1: \"cli/common/cliargs.h\" (cli-common) is not below the layer engine",
      "editor/mainform.cpp:3: \"search/visualsearch.h\" (search-logic) is not below the layer "
      "editor-window",
      "editor/mainform.cpp:4: \"testing/files.h\" is test support, included by product code",
      "editor/mainform.cpp:6: \"mainform.h\" is not written from the root",
      "imaging/imageio.cpp:1: <QFileDialog> is more of Qt than the layer imaging may use",
      "testing/files.h:3: \"../editor/mainform.h\" is not written from the root",
  };
  EXPECT_EQ(problems, expected);
}

TEST(Layers, NoIncludeGoesUpALayer) {
  const LayerCheck check{fs::path(SORVANE_SOURCE_DIR)};
  const std::vector<std::string> problems = check.problems();
  std::string all;
  for (const std::string& p : problems) all += p + "\n";
  EXPECT_TRUE(problems.empty()) << all;
}

}  // namespace
