// Text files as the mail code keeps them: a message or a body is an array of
// lines, each ending in CR LF, in the local encoding (CP932).
//
// Paths are local-encoding paths as the client writes them
// (".\temp\mimedata.txt"); they reach the file system through nativePath().
// Files are written byte for byte (no newline translation). Failures that the
// user must know about are shown through the Ui given.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace zuv {

// Creates or replaces the file (private, mode 0600) and writes the bytes of
// `text`. On failure
// shows "u_String2File Error" and returns false.
bool u_String2File(const std::string& text, const std::string& path, Ui& ui);

// Creates or replaces the file (private) and writes every element's bytes one after
// another, adding nothing between them. On failure shows
// "u_CStringArray2File Error" and returns false.
bool u_CStringArray2File(const std::string& path, const std::vector<std::string>& lines, Ui& ui);

// Reads the file line by line: `lines` gets one element per line, each ending
// in "\r\n" (the last one too, with or without a newline in the file). A CR
// LF in the file counts as one line end. False when the file cannot be opened.
bool u_File2CStringArray(const std::string& path, std::vector<std::string>& lines);

// `text` becomes all elements joined.
void u_CStringArray2String(const std::vector<std::string>& lines, std::string& text);

// `target` becomes source[first] .. source[last], both included (clipped to
// the source; empty when first > last).
void u_CopyCStringArray(const std::vector<std::string>& source, std::vector<std::string>& target, std::size_t first,
                        std::size_t last);

// True when a directory search for the path finds an entry, file or folder.
// The last part may hold the wildcards "*" and "?" ("*.*" matches every name).
bool u_FileExists(const std::string& path);

// A header value made tidy: trailing CR and LF characters go, then leading
// tabs and spaces.
void u_TrimHeaderValue(std::string& text);

}  // namespace zuv
