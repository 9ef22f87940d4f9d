// Encryption of a message written on a web-mail page inside the mail view,
// and the display of such a message once its recipient saved the cipher
// file. The browser side (finding the page's elements, the double-click
// hook) lives with the view; what happens after a double-click, with its
// questions and messages, lives here.
//
// In-page encryption: the compose text goes, in the local encoding, to
// .\temp\mdata05.bmp, through the recipient's encryption cascade (group mode
// never applies), and the result is copied to WebEncrypt\mdata05.bmp, which
// the user attaches on the page by hand. The page's compose area is then
// replaced by an instruction for the recipient.
//
// A run that produces no result never leaves an earlier run's file to pass
// for its own: WebEncrypt\mdata05.bmp (and, for the display, the body file)
// is removed before the cascade runs, and the user is told when nothing new
// came out.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/mail_store.h"
#include "crypt/cipher_cascade.h"
#include "platform/ui.h"

namespace zuv {

inline constexpr const char* kComposeAreaId = "compose_editorArea";
inline constexpr const char* kRecipientId = "to";
// The compose text as it went into the cascade, and where the result goes.
inline constexpr const char* kWebComposeFile = ".\\temp\\mdata05.bmp";
inline constexpr const char* kWebEncryptResult = "WebEncrypt\\mdata05.bmp";

// A double-click on the compose area is answered at the next browser event
// that is not the end of a navigation; one double-click asks at most once.
enum class BrowserEvent { NavigateComplete, Other };

class DoubleClickFlag {
 public:
  void set() { set_ = true; }
  bool isSet() const { return set_; }
  // True when `event` is the one that answers a double-click; the flag is
  // then clear again.
  bool consume(BrowserEvent event);

 private:
  bool set_ = false;
};

// The texts of the page's two elements in the local encoding; nothing for an
// element the page does not have.
struct ComposePage {
  std::optional<std::string> recipient;
  std::optional<std::string> compose;
};

enum class WebEncryptOutcome {
  Encrypted,  // the compose area was replaced; WebEncrypt\mdata05.bmp is new
  Declined,   // the question was not answered Yes: nothing touched
  Refused,    // no element, no address-book row, or stages refused
  NoResult,   // the cascade or the copy gave nothing; the user was told
};

// The answer to a double-click: asks "暗号化しますか？", encrypts the compose
// text for the recipient and, on success, hands the instruction text (local
// encoding) to `replaceCompose` before the two closing messages.
WebEncryptOutcome AnswerComposeDoubleClick(CSQMailBoxDoc& doc, CipherCascade& cascade, const ComposePage& page,
                                           const std::function<void(const std::string&)>& replaceCompose, Ui& ui);

// The encrypted web-mail display: decrypts each selected cipher file with
// the sender's decryption cascade (no group override) into
// .\temp\bodydata.txt, one after another. The body file to show (the last
// entry's text), or nothing: no file selected, sender unknown, or the last
// entry gave no result (the body file is then absent, never an older text).
std::optional<std::string> ShowEncryptedWebMail(CSQMailBoxDoc& doc, CipherCascade& cascade,
                                                const std::vector<std::string>& paths, const std::string& address,
                                                Ui& ui);

}  // namespace zuv
