// The one place where the core's local-encoding text (CP932 bytes) meets
// Qt's QString. Every text the windows take from or give to the core
// crosses here; texts the windows own are UTF-8 literals.
//
// The CP932 mapping is glibc's, so 0x8160 shows as U+FF5E (full-width
// tilde), the character a user of the local code page typed.
#pragma once

#include <QString>
#include <string>

namespace zuv::ui {

QString fromLocal(const std::string& local);
// Characters CP932 lacks become "?".
std::string toLocal(const QString& text);
// Whether `text` survives toLocal() unchanged.
bool fitsLocal(const QString& text);
// Bytes `text` takes in the local encoding: the length the core's fields count.
int localLength(const QString& text);

}  // namespace zuv::ui
