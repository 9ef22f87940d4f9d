#include "web_fixture.h"

#include "core/settings_files.h"
#include "support/tool_run.h"

namespace zuv::test {

namespace fs = std::filesystem;

WebStartDir::WebStartDir(const fs::path& dir) : dir_(dir) {
  for (int k = 0; k <= kCipherStages; ++k) {
    fs::create_directories(dir / ("ecws/ec" + std::to_string(k)));
    fs::create_directories(dir / ("dcws/dc" + std::to_string(k)));
  }
  for (const char* folder : {"mailbox", "address", "messid", "temp", "WebEncrypt"}) fs::create_directory(dir / folder);
  for (const char* tool : {"serpent-seal", "serpent-open", "camellia-seal", "camellia-open"})
    fs::create_symlink(binPath(tool), dir / tool);
  writeText(dir / "serpent.key", "2\n128\n000102030405060708090A0B0C0D0E0F\n0F0E0D0C0B0A09080706050403020100\n");
  writeText(dir / "cam.key", "256 0123456789ABCDEFFEDCBA987654321000112233445566778899AABBCCDDEEFF\n");
  setDefaultDatabasePaths(settings);
  // Group mode must never reach these paths.
  settings.groupMode = 1;
  settings.groupEncProgram = "nonexistent-group-tool";
  settings.groupEncKey = "cam.key";
  settings.groupDecProgram = "nonexistent-group-tool";
  settings.groupDecKey = "cam.key";
}

std::unique_ptr<CSQMailBoxDoc> WebStartDir::openDoc(Ui& ui) {
  auto doc = std::make_unique<CSQMailBoxDoc>(settings, ui);
  addRow(*doc, kPartnerAddress, true);
  return doc;
}

void WebStartDir::addRow(CSQMailBoxDoc& doc, const std::string& address, bool withStages,
                         const std::string& badProgram) {
  doc.InsertEmptyAddressRow();
  AddressRow row;
  row.set(kAddrId, doc.NewRowId());
  row.set(kAddrAddress, address);
  if (withStages) {
    const char* encryption[] = {"serpent-seal", "serpent.key", "camellia-seal", "cam.key"};
    const char* decryption[] = {"serpent-open", "serpent.key", "camellia-open", "cam.key"};
    for (int i = 0; i < 4; ++i) {
      row.set(kAddrEcPrg1 + i, badProgram.empty() || i % 2 ? encryption[i] : badProgram.c_str());
      row.set(kAddrDcPrg1 + i, badProgram.empty() || i % 2 ? decryption[i] : badProgram.c_str());
    }
  }
  doc.UpdateAddressRow(row);
}

std::optional<std::string> WebStartDir::openByHand(const fs::path& cipher) const {
  const std::optional<Bytes> plain =
      runToolsByHand({{"camellia-open", dir_ / "cam.key"}, {"serpent-open", dir_ / "serpent.key"}}, readFile(cipher));
  if (!plain) return std::nullopt;
  return std::string(plain->begin(), plain->end());
}

}  // namespace zuv::test
