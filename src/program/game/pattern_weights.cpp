#include "program/game/game_state.h"

namespace molvek {

void FillPatternWeights(PatternWeights& weights) {
  // Index: the four cells behind a point as a base-3 number, nearest cell most significant
  // (0 empty, 1 computer, 2 player). Index 81 stands for no pattern and stays 0.
  struct Entry {
    int index;
    int16_t weight;
  };
  static constexpr Entry kWeights[] = {
      {10, 40},  {12, 30}, {13, 47}, {20, 1},  {24, 1},  {26, 21}, {27, 15}, {28, 20},
      {29, 10},  {30, 40}, {31, 50}, {32, 30}, {36, 39}, {37, 65}, {38, 40}, {39, 70},
      {40, 100}, {41, 60}, {42, 30}, {43, 30}, {44, 30}, {60, 21}, {61, 11}, {62, 41},
      {72, 31},  {73, 11}, {74, 41}, {78, 51}, {79, 40}, {80, 90},
  };
  weights.fill(0);
  for (const Entry& entry : kWeights) weights[entry.index] = entry.weight;
}

}  // namespace molvek
