// A slow reference for the formatter's first rounding step: the exact expansion's digits rounded as text.
//
// It knows nothing of the integer path: it takes every digit of the
// double's exact value from exactDecimal and rounds the digit string half-up
// by hand, so that it and roundTo17Digits can only agree by both being
// right. The formatter's reference rounds the 17 digits again with the same
// string rounding.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

#include "numtext/exact_decimal.h"

namespace corvalen::testing {

// Adds one to a decimal digit string; "" counts as 0. Returns true when the
// string grew a digit ("999" -> "1000").
inline bool incrementDigits(std::string& digits) {
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
    return true;
}

// The first `kept` digits of `digits`, rounded half-up at the next one.
inline std::string roundDigitString(const std::string& digits, int kept) {
    if (kept < 0) return "";
    std::string head = digits.substr(0, static_cast<std::size_t>(kept));
    if (static_cast<std::size_t>(kept) < digits.size() && digits[static_cast<std::size_t>(kept)] >= '5') {
        incrementDigits(head);
    }
    return head;
}

// 17 digits with value = 0.d1...d17 * 10^pointPosition; no digits for zero.
struct Reference17 {
    std::string digits;
    int pointPosition;
};

inline Reference17 reference17(double value) {
    ExactDecimal exact;
    exactDecimal(value, exact);
    if (exact.count == 0) return {"", 0};
    std::string all(exact.digits, exact.count);
    all.resize(std::max<std::size_t>(all.size(), 17), '0');
    std::string digits = roundDigitString(all, 17);
    int point = exact.pointPosition;
    if (digits.size() > 17) {  // 99..9 -> 100..0
        digits.pop_back();
        ++point;
    }
    return {digits, point};
}

}  // namespace corvalen::testing
