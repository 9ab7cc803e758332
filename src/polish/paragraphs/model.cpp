// The paragraph-break model: bins of three lengths, the sentence count, the discourse marker that
// opens the next sentence, and a bias, summed left to right and put through the logistic
// function. Compiled without floating-point contraction, so every sum and product is rounded
// as Python rounds it.
#include <cmath>
#include <stdexcept>
#include <string>

#include "polish/paragraphs/paragraphs.hpp"

namespace vx::paragraphs {

double bin(double value, std::span<const BinRow> table) {
  for (const BinRow& row : table)
    if (value < row.bound) return row.weight;
  throw std::domain_error("no row of the bin table has a bound above " + std::to_string(value));
}

std::optional<double> marker_rate(u32v sentence) {
  std::size_t start = 0;
  while (start < sentence.size() &&
         (sentence[start] == U'，' || sentence[start] == U',' || sentence[start] == U' '))
    ++start;
  const u32v head = sentence.substr(start);
  for (std::size_t n : {4, 3, 2}) {
    const u32v key = head.substr(0, n);
    for (const Marker& m : MARKERS)
      if (m.key == key) return m.rate;
  }
  return std::nullopt;
}

double break_probability(double current_length, std::int64_t current_sentences,
                         u32v next_sentence, double remaining, double total) {
  const std::optional<double> rate = marker_rate(next_sentence);
  // The sentence weight is read as a Python index would be: counts of 0 to -4 count back from
  // the end of the table.
  std::int64_t index = std::min<std::int64_t>(current_sentences, 5) - 1;
  if (index < 0) index += static_cast<std::int64_t>(SENTENCES_SO_FAR.size());
  if (index < 0) throw std::out_of_range("tuple index out of range");
  double score = bin(current_length, CURRENT_LENGTH);
  score += SENTENCES_SO_FAR[static_cast<std::size_t>(index)];
  score += bin(remaining, REMAINING);
  score += bin(total, TOTAL);
  score += rate ? MARKER_WEIGHT * *rate : NO_MARKER;
  score += BIAS;
  return 1.0 / (1.0 + std::exp(-score));
}

}  // namespace vx::paragraphs
