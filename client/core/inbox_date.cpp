#include "core/inbox_date.h"

#include <optional>
#include <string_view>

namespace zuv {
namespace {

// Where the parts of a received Date text stand, chosen by its length.
struct DateLayout {
  std::size_t length, year, month, day, dayLength;
};
constexpr DateLayout kDateLayouts[] = {
    {25, 6, 2, 0, 1},   {26, 7, 3, 0, 2},  {28, 24, 4, 8, 2}, {29, 12, 8, 5, 2},
    {30, 11, 7, 5, 1},  {31, 12, 8, 5, 2}, {32, 12, 8, 5, 2}, {34, 12, 8, 5, 2},
    {35, 12, 8, 5, 2},  {36, 11, 7, 5, 1}, {37, 12, 8, 5, 2}, {43, 12, 8, 5, 2},
};

std::optional<DateLayout> layoutFor(const std::string& date) {
  for (DateLayout layout : kDateLayouts) {
    if (layout.length != date.size()) continue;
    // At these lengths a one-digit day may stand after two blanks.
    if ((layout.length == 37 || layout.length == 43) && date[5] == ' ') {
      layout.day = 6;
      layout.dayLength = 1;
    }
    return layout;
  }
  return std::nullopt;
}

std::string piece(const std::string& text, std::size_t start, std::size_t length) {
  return start < text.size() ? text.substr(start, length) : std::string();
}

}  // namespace

std::string NormaliseInboxDate(const std::string& date) {
  const std::optional<DateLayout> layout = layoutFor(date);
  if (!layout) return date;
  static constexpr std::string_view kMonths[][2] = {{"Jan", "01"}, {"Feb", "02"}, {"Mar", "03"}, {"Apr", "04"},
                                                    {"May", "05"}, {"Jun", "06"}, {"Jul", "07"}, {"Aug", "08"},
                                                    {"Sep", "09"}, {"Oct", "10"}, {"Nov", "11"}, {"Dec", "12"}};
  const std::string monthName = piece(date, layout->month, 3);
  std::string month;  // any other text gives an empty month
  for (const auto& [name, digits] : kMonths) {
    if (name == monthName) month = digits;
  }
  std::string day = piece(date, layout->day, layout->dayLength);
  if (day.size() == 1) day = "0" + day;
  // The time is the 8 characters from 2 before the first colon.
  const std::size_t colon = date.find(':');
  const std::string time = colon == std::string::npos ? std::string() : piece(date, colon < 2 ? 0 : colon - 2, 8);
  return piece(date, layout->year, 4) + "/" + month + "/" + day + " " + time;
}

}  // namespace zuv
