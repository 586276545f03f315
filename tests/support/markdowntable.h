// The rows of a table in a Markdown page, for the tests that hold a page to
// the code. Header only, as the picture library's tests link the library
// alone.
#pragma once

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

using MarkdownRow = std::vector<std::string>;

// The rows of the first table whose header line starts with `header`, each
// as its cells without their padding. The separator line is skipped and the
// table ends at the first line that is not a row; no rows without such a
// header. A cell holds no "|" of its own.
inline std::vector<MarkdownRow> markdownTableRows(const std::vector<std::string>& lines,
                                                  std::string_view header) {
    std::vector<MarkdownRow> rows;
    bool inTable = false;
    for (const std::string& line : lines) {
        if (!inTable) {
            inTable = line.starts_with(header);
        } else if (line.starts_with("|---")) {
            continue;
        } else if (!line.starts_with("| ")) {
            break;
        } else {
            MarkdownRow cells;
            size_t start = 1;
            for (size_t end; (end = line.find('|', start)) != std::string::npos; start = end + 1) {
                const std::string cell = line.substr(start, end - start);
                const size_t first = cell.find_first_not_of(' ');
                cells.push_back(first == std::string::npos
                                    ? ""
                                    : cell.substr(first, cell.find_last_not_of(' ') + 1 - first));
            }
            rows.push_back(cells);
        }
    }
    return rows;
}

// The lines of a file; none when it cannot be read.
inline std::vector<std::string> linesOfFile(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}
