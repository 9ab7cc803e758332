// The case files of tests/data, which the pytest suite reads, read by the C++ tests as well: a
// module whose Python and C++ faces are tested on the same rows keeps them in one file.
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vx::testing {

// The text of tests/data/<name>.
inline std::string case_file(const std::string& name) {
  const std::string path = std::string(VOXTREL_TEST_DATA) + "/" + name;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct CaseRow {
  std::size_t line;                // 1-based, for messages
  std::vector<std::string> cells;  // UTF-8
};

// The rows of a tab-separated case file, as the Python tests read it: lines split at "\n",
// empty lines and lines starting with "#" skipped, cells split at tabs; with `newlines`, the
// two characters "\n" in a cell stand for a line feed.
inline std::vector<CaseRow> tsv_rows(const std::string& name, bool newlines = false) {
  const std::string text = case_file(name);
  std::vector<CaseRow> rows;
  std::size_t start = 0, line = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    ++line;
    const std::string l = text.substr(start, end - start);
    start = end + 1;
    if (l.empty() || l[0] == '#') continue;
    CaseRow row{line, {}};
    std::size_t from = 0;
    for (;;) {
      std::size_t tab = l.find('\t', from);
      std::string cell = l.substr(from, tab == std::string::npos ? std::string::npos : tab - from);
      if (newlines)
        for (std::size_t at = cell.find("\\n"); at != std::string::npos;
             at = cell.find("\\n", at + 1))
          cell.replace(at, 2, "\n");
      row.cells.push_back(std::move(cell));
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace vx::testing
