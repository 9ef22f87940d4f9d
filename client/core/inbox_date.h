// The date column of the inbox: a received Date header text rewritten, by
// fixed character positions chosen by its length, to the form sent mail is
// stored in ("%Y/%m/%d %H:%M:%S"), so that the two folders read alike. The
// usual layouts of the Date header (with and without weekday, one- or
// two-digit day, numeric or named zone) are covered; a text of any other
// length is kept as it is, and the time zone is ignored.
#pragma once

#include <string>

namespace zuv {

std::string NormaliseInboxDate(const std::string& date);

}  // namespace zuv
