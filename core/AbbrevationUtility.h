// The short coin text every label shows: 1.5K, 25K, 1.2M, 2B.
#pragma once

#include <string>

namespace paddock {

class AbbrevationUtility {
 public:
  // Scales by the largest threshold not above |number| and keeps one decimal, dropped when
  // it is 0. There is no promotion: 999999 gives 1000K. Below 1000, the number's general
  // text with up to 7 significant digits.
  static std::string AbbreviateNumber(float number);
};

}  // namespace paddock
