#pragma once
// The system clipboard (the CLIPBOARD selection) for texts this process must keep control of:
// the text is served on request from this process's own memory, wiped when it is replaced or
// released, and only the offer this process still owns can be taken back.
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tsl::secure_clipboard {

// A target offered beside the text targets, its value served as raw bytes.
struct ClipboardTarget {
  std::string name;
  std::string value;
};

// Offers `text` under GTK's text targets (UTF8_STRING, text/plain;charset=utf-8, STRING, TEXT …)
// and `extra`. On failure whatever the clipboard held before stays.
Result<void> clipboard_set_text(std::string_view text, std::span<const ClipboardTarget> extra);

// Empties the clipboard while this process still owns it and offers exactly `text` on it;
// anything copied since, here or in another program, is left alone. A clipboard that cannot be
// reached holds nothing of ours.
void clipboard_clear_text(std::string_view text);

// Gives up the PRIMARY selection while this process owns it: the web view puts every selection
// there, the text area of revealed secrets among them. Another program's selection is left alone.
void primary_clear_own();

}  // namespace tsl::secure_clipboard
