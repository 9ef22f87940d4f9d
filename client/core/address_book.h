// The address book's in-memory row and the rules around it.
//
// AddrTbl holds, per correspondent, a name, the mail address (the lookup
// key), an organisation, a note and ten cipher stages: five (program, key
// file) pairs that encrypt what is sent to the address and five that decrypt
// what comes from it. AddressRow is one such row as the client keeps it:
// fixed fields of 21 or 41 bytes (CP932), so a longer value written into the
// table by other means is cut at a character boundary when it is read, never
// kept whole. The statements themselves are CSQMailBoxDoc's (mail_store.h),
// run on the document's address-book connection; they live in
// address_book.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace zuv {

// AddrTbl columns in table order; the value is the column's index in
// "select * from AddrTbl".
enum AddrColumn : int {
  kAddrId,
  kAddrName,
  kAddrAddress,
  kAddrOrg,
  kAddrEcPrg1, kAddrEcKey1, kAddrEcPrg2, kAddrEcKey2, kAddrEcPrg3, kAddrEcKey3,
  kAddrEcPrg4, kAddrEcKey4, kAddrEcPrg5, kAddrEcKey5,
  kAddrDcPrg1, kAddrDcKey1, kAddrDcPrg2, kAddrDcKey2, kAddrDcPrg3, kAddrDcKey3,
  kAddrDcPrg4, kAddrDcKey4, kAddrDcPrg5, kAddrDcKey5,
  kAddrNotes,
};
inline constexpr int kAddrColumns = 25;
inline constexpr int kCipherStages = 5;

struct AddrColumnInfo {
  const char* name;     // column name in AddrTbl
  std::size_t held;     // most bytes the in-memory row keeps
  std::size_t entry;    // most bytes the form accepts (0: not entered)
};
const AddrColumnInfo& addrColumnInfo(int column);

// The address inside a From or To text: between the first "<" and the first
// ">" when there is a "<", else between the first "(" and the first ")" when
// there is a "(", else the text without its leading white space; at most 255
// bytes. A missing closing mark takes the rest of the text; a closing mark
// before the opening one leaves nothing.
std::string ExtractAddress(std::string_view text);

class AddressRow {
 public:
  const std::string& get(int column) const { return fields_.at(static_cast<std::size_t>(column)); }
  // Cut to the column's held size.
  void set(int column, std::string_view value);
  void clear();

  const std::string& id() const { return get(kAddrId); }
  // Stage n counts from 1 to 5. A stage runs only when both its program and
  // its key file are non-empty.
  const std::string& encProgram(int stage) const { return get(kAddrEcPrg1 + 2 * (stage - 1)); }
  const std::string& encKey(int stage) const { return get(kAddrEcKey1 + 2 * (stage - 1)); }
  const std::string& decProgram(int stage) const { return get(kAddrDcPrg1 + 2 * (stage - 1)); }
  const std::string& decKey(int stage) const { return get(kAddrDcKey1 + 2 * (stage - 1)); }

  bool operator==(const AddressRow&) const = default;

 private:
  std::array<std::string, kAddrColumns> fields_;
};

}  // namespace zuv
