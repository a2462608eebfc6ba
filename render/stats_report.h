#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <string>
#include <vector>

#include "render/traffic_stats.h"
#include "sink/console_color.h"

namespace wirepeek {

// The statistics as text: a table of cells, for aligned columns or TABs,
// and JSON Lines.
struct StatsTable {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
};

// One row per topic, by id: a column for each data type that occurs.
StatsTable TopicTable(const TrafficStats& stats);
StatsTable TotalsTable(const TrafficTotals& totals);
// One object a line, each ended by LF: a topic's, then the totals.
std::string StatsJson(const TrafficStats& stats);

// Columns aligned to the right, two spaces apart, the header ruled off in
// DarkGray.
template <typename Sink>
void WriteAligned(Sink& out, const StatsTable& table) {
  std::vector<std::size_t> widths(table.header.size());
  for (std::size_t column = 0; column < widths.size(); ++column) {
    widths[column] = table.header[column].size();
    for (const auto& row : table.rows) widths[column] = std::max(widths[column], row[column].size());
  }
  // Empty cells at a row's end leave no trailing blanks.
  const auto writeRow = [&](const std::vector<std::string>& cells) {
    std::size_t used = cells.size();
    while (used > 0 && cells[used - 1].empty()) --used;
    for (std::size_t column = 0; column < used; ++column) {
      if (column > 0) out.Write("  ");
      out.Write(std::string(widths[column] - cells[column].size(), ' '));
      out.Write(cells[column]);
    }
    out.WriteLine();
  };
  out.SetForegroundColor(ConsoleColor::White);
  writeRow(table.header);
  out.SetForegroundColor(ConsoleColor::DarkGray);
  for (std::size_t column = 0; column < widths.size(); ++column) {
    if (column > 0) out.Write("  ");
    out.Write(std::string(widths[column], '-'));
  }
  out.WriteLine();
  out.SetForegroundColor(ConsoleColor::White);
  for (const auto& row : table.rows) writeRow(row);
}

template <typename Sink>
void WriteTabSeparated(Sink& out, const StatsTable& table) {
  const auto writeRow = [&](const std::vector<std::string>& cells) {
    for (std::size_t column = 0; column < cells.size(); ++column) {
      if (column > 0) out.Write('\t');
      out.Write(cells[column]);
    }
    out.WriteLine();
  };
  writeRow(table.header);
  for (const auto& row : table.rows) writeRow(row);
}

enum class StatsForm { Table, Tsv, Json };

// The whole report in `form`; a blank line between the topics and the
// totals of a table. A sink without colour takes only JSON.
template <typename Sink>
void WriteStats(Sink& out, const TrafficStats& stats, StatsForm form) {
  if constexpr (!requires { out.SetForegroundColor(ConsoleColor::White); }) {
    assert(form == StatsForm::Json);
    out.Write(StatsJson(stats));
  } else {
    switch (form) {
      case StatsForm::Json:
        out.Write(StatsJson(stats));
        return;
      case StatsForm::Tsv:
        WriteTabSeparated(out, TopicTable(stats));
        WriteTabSeparated(out, TotalsTable(stats.totals));
        return;
      case StatsForm::Table:
        WriteAligned(out, TopicTable(stats));
        out.WriteLine();
        WriteAligned(out, TotalsTable(stats.totals));
        return;
    }
  }
}

}  // namespace wirepeek
