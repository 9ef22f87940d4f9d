// A start directory for the web-mail tests: the working folders, temp and
// WebEncrypt, the Serpent and Camellia tools with their key files, and an
// address book whose partner row encrypts with Serpent then Camellia and
// decrypts with the matching open tools.
#pragma once

#include <filesystem>
#include <optional>
#include <memory>
#include <string>

#include "core/app_settings.h"
#include "core/mail_store.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace zuv::test {

inline constexpr const char* kPartnerAddress = "partner@example.com";

class WebStartDir {
 public:
  // Lays the folder out; the address book opens once `openDoc` is called
  // with the start directory current.
  explicit WebStartDir(const std::filesystem::path& dir);

  // The mail document over the folder's databases, with the partner row.
  std::unique_ptr<CSQMailBoxDoc> openDoc(Ui& ui);
  // Adds a row for `address` whose every stage runs `program` (empty: a row
  // without stages).
  static void addRow(CSQMailBoxDoc& doc, const std::string& address, bool withStages, const std::string& badProgram = {});

  // Undoes the partner's encryption with the open tools run by hand, in
  // the reverse order: the plain bytes, or nothing when a tool failed.
  std::optional<std::string> openByHand(const std::filesystem::path& cipher) const;

  AppSettings settings;

 private:
  std::filesystem::path dir_;
};

}  // namespace zuv::test
