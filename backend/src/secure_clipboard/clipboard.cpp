#include "secure_clipboard/clipboard.h"

#include <memory>
#include <vector>

#include <gtk/gtk.h>

#include "base/secure.h"
#include "secure_clipboard/clipboard_loop.h"

namespace tsl::secure_clipboard {
namespace {

// The info of every text target; extra target i has info i + 1.
constexpr guint kTextInfo = 0;

// What the clipboard serves while this process owns it.
struct Offer {
  SecureString text;
  std::vector<ClipboardTarget> extra;
};

// The offer GTK serves now, or null. Touched on the GTK thread only.
Offer* current = nullptr;

struct TargetListUnref {
  void operator()(GtkTargetList* list) const { gtk_target_list_unref(list); }
};

GtkClipboard* clipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

void serve(GtkClipboard*, GtkSelectionData* data, guint info, gpointer owner) {
  const auto* offer = static_cast<const Offer*>(owner);
  if (info == kTextInfo) {
    const std::string_view text = offer->text.view();
    gtk_selection_data_set_text(data, text.data(), static_cast<gint>(text.size()));
    return;
  }
  const std::string& value = offer->extra[info - 1].value;
  gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                         reinterpret_cast<const guchar*>(value.data()), static_cast<gint>(value.size()));
}

// GTK is done with the offer: replaced by a newer one, taken by another program, or cleared.
// Destroying it wipes the text.
void release(GtkClipboard*, gpointer owner) {
  std::unique_ptr<Offer> offer(static_cast<Offer*>(owner));
  if (current == offer.get()) current = nullptr;
}

// Another program may have taken the selection before GTK has heard of it, so the display
// server is asked as well: it names a window of this process only while we own the selection.
bool offers(std::string_view text) {
  if (current == nullptr || current->text.view() != text) return false;
  return gdk_selection_owner_get_for_display(gtk_clipboard_get_display(clipboard()), GDK_SELECTION_CLIPBOARD) !=
         nullptr;
}

}  // namespace

Result<void> clipboard_set_text(std::string_view text, std::span<const ClipboardTarget> extra) {
  bool taken = false;
  auto ran = run_on_gtk_thread([&] {
    auto offer = std::make_unique<Offer>(Offer{SecureString(text), {extra.begin(), extra.end()}});
    std::unique_ptr<GtkTargetList, TargetListUnref> list(gtk_target_list_new(nullptr, 0));
    gtk_target_list_add_text_targets(list.get(), kTextInfo);
    for (guint i = 0; i < offer->extra.size(); ++i) {
      gtk_target_list_add(list.get(), gdk_atom_intern(offer->extra[i].name.c_str(), FALSE), 0, i + 1);
    }
    gint count = 0;
    GtkTargetEntry* targets = gtk_target_table_new_from_list(list.get(), &count);
    // The previous offer is released inside this call, and only when the new one is taken.
    taken = gtk_clipboard_set_with_data(clipboard(), targets, static_cast<guint>(count), serve, release,
                                        offer.get());
    gtk_target_table_free(targets, count);
    if (taken) current = offer.release();
  });
  if (!ran) return ran;
  if (!taken) return fail("The clipboard could not be taken");
  return {};
}

void clipboard_clear_text(std::string_view text) {
  // Without a GTK thread nothing of ours can be on the clipboard.
  (void)run_on_gtk_thread([&] {
    if (offers(text)) gtk_clipboard_clear(clipboard());
  });
}

namespace {

// Whether a window of this process owns PRIMARY: GDK also knows other programs' windows it has
// talked to, as foreign ones.
bool owns_primary(GdkDisplay* display) {
  GdkWindow* owner = gdk_selection_owner_get_for_display(display, GDK_SELECTION_PRIMARY);
  return owner != nullptr && gdk_window_get_window_type(owner) != GDK_WINDOW_FOREIGN;
}

}  // namespace

void primary_clear_own() {
  (void)run_on_gtk_thread([] {
    GtkClipboard* primary = gtk_clipboard_get(GDK_SELECTION_PRIMARY);
    GdkDisplay* display = gtk_clipboard_get_display(primary);
    if (!owns_primary(display)) return;
    gtk_clipboard_clear(primary);
    // An owner GTK's clipboard did not set is replaced by an empty text.
    if (owns_primary(display)) gtk_clipboard_set_text(primary, "", 0);
  });
}

}  // namespace tsl::secure_clipboard
