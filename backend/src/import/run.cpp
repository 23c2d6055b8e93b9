/*
 * Carries out an import plan against the open vault. Run::go checks the image total and the
 * destinations first, then makes the optional import root, places the nodes, and builds notes,
 * tags and the report in that order, because the later steps read what the earlier ones left in
 * the members. The steps only append sealed rows to rows_; the single write at the end hands them
 * over together, so an earlier failure simply returns. A Run serves for one call of go, which
 * takes the texts out of its analysis.
 */
#include "import/run.h"

#include <map>
#include <set>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "blobs/blobs.h"
#include "import/analysis.h"
#include "import/placement.h"
#include "import/report.h"
#include "base/bytes.h"
#include "base/unicode.h"
#include "notes/note_records.h"
#include "notes/tags.h"
#include "notes/tree_operations.h"
#include "sync_store/marked_writes.h"
#include "vault/codecs.h"
#include "base/clock.h"
#include "crypto/crypto.h"
#include "vault/id_lists.h"

namespace tsl::import_ {
namespace {

constexpr std::string_view kNewTagColor = "#cdd6f4";

// The blob list is computed from the text given here, so callers pass the final text, with
// attachment links already in place.
vault::NoteMeta import_note_meta(std::string title, const Destination& parent, std::int64_t sort,
                                 std::string created, std::string updated, std::string_view text) {
  vault::NoteMeta meta;
  meta.title = std::move(title);
  meta.parent = parent;
  meta.sort = sort;
  meta.created = std::move(created);
  meta.updated = std::move(updated);
  meta.auto_checkpoint = true;
  meta.blobs = blobs::sorted_blob_refs(text);
  return meta;
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would be found at every position and
// the loop would not end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Everything one run makes, in the order it is made: what the final transaction writes.
class Run {
 public:
  Run(vault::Vault& vault, const ImportSource& source, const ScanBatch& batch, ImportFormat format,
      const ImportPlan& plan, const ImportProgressSink& progress)
      : vault_(vault), source_(source), batch_(batch), format_(format), plan_(plan), progress_(progress) {}

  Result<ImportResult> go() {
    analysis_ = analyse_import(batch_, format_, plan_.options);
    if (analysis_.image_bytes > kMaxImportImageBytes) {
      return fail("This import carries {} MiB of images; the limit for one import is {} MiB",
                  analysis_.image_bytes / kMiB, kMaxImportImageBytes / kMiB);
    }
    std::set<std::uint32_t> excluded(plan_.excluded.begin(), plan_.excluded.end());
    std::map<std::uint32_t, Destination> overrides;
    for (const ImportOverride& entry : plan_.overrides) overrides.insert_or_assign(entry.key, destination_of(entry.target));
    // Two levels of optional: an empty outer value means the plan names no default, an empty
    // Destination inside it means the top level.
    std::optional<Destination> default_target;
    if (plan_.default_target) default_target = destination_of(*plan_.default_target);

    auto listed = vault::list_notes(vault_, ItemKind::Note);
    if (!listed) return listed.failure();
    notes_ = std::move(*listed);
    std::set<std::string> note_ids;
    vault::insert_note_ids_hex(notes_, note_ids);
    // Targets are checked before any row is made, including overrides for excluded keys and a
    // default that the import root is about to replace.
    for (const auto& [key, target] : overrides) {
      if (target && !note_ids.contains(*target)) return fail("Destination note {} no longer exists", *target);
    }
    if (default_target && *default_target && !note_ids.contains(**default_target)) {
      return fail("Destination note {} no longer exists", **default_target);
    }

    // Read once, before the root is made, so that the import root, blobs, new tags and report note
    // carry the same import time.
    import_time_ = now_utc();
    // From here on the new root stands in for the plan's default target; overrides keep their own.
    // This comes after the checks above, whose id set does not hold the new root.
    if (plan_.create_import_root) {
      if (auto root = make_import_root(trim_white_space(*plan_.create_import_root)); !root) return root.failure();
      default_target = Destination(*root_id_);
    }
    auto placements = place_nodes(analysis_.nodes, excluded, overrides, default_target);
    if (!placements) return placements.failure();
    if (auto built = build_notes(*placements); !built) return built.failure();
    if (auto tags = add_new_tags(*placements); !tags) return tags.failure();

    progress_(ImportProgress{"report", 0, 0});
    auto report = add_report(*placements);
    if (!report) return report.failure();
    progress_(ImportProgress{"saving", 0, 0});
    if (auto written = sync_store::put_item_rows_marked(vault_, rows_); !written) return written.failure();
    return result(*placements, std::move(*report));
  }

 private:
  // The next sort number under a parent: above what the vault has there, then one by one.
  std::int64_t next_sort_for_parent(const Destination& parent) {
    // Only the first request for a parent consults notes_. Notes built from the source are not
    // added there, so the counter has to remember them: if the vault's next number is 5, three new
    // siblings get 5, 6 and 7.
    auto [at, first] = next_sort_.try_emplace(parent, 0);
    if (first) at->second = notes::next_sort_order(notes_, parent ? std::optional<std::string_view>(*parent) : std::nullopt);
    return at->second++;
  }

  Result<void> add_note_row(const std::string& id_text, const vault::NoteMeta& meta, std::string_view text) {
    auto id = parse_item_id(id_text);
    if (!id) return id.failure();
    auto row = vault::seal_note_row(vault_, *id, ItemKind::Note, meta, bytes_of(text));
    if (!row) return row.failure();
    rows_.push_back(std::move(*row));
    return {};
  }

  Result<void> make_import_root(std::string_view title) {
    const std::string id = new_import_id();
    const vault::NoteMeta meta = import_note_meta(std::string(title.empty() ? batch_.source_name : title),
                                                  std::nullopt, next_sort_for_parent(std::nullopt), import_time_,
                                                  import_time_, "");
    if (auto added = add_note_row(id, meta, ""); !added) return added;
    auto parsed = parse_item_id(id);
    // The root joins the vault's notes so that the report can build a breadcrumb to it. The
    // top-level sort counter was set before this, so the root is not counted twice.
    notes_.emplace_back(*parsed, meta);
    root_id_ = id;
    created_ids_.push_back(id);
    return {};
  }

  // The file of one attachment as a blob link, or its path when it cannot be stored.
  Result<std::string> store_attachment(const ScanNode& node, const NoteAttachment& attachment) {
    // An unreadable file or an oversize image does not end the run: the issue is recorded and the
    // plain path takes the placeholder's place in the text. Only failures on the vault's side are
    // passed up.
    auto bytes = source_.read_file(attachment.path, kMaxImageBytes);
    if (!bytes) {
      run_issues_.push_back(ImportIssue{std::string(issue_kind::kMissingAttachment), node.source,
                                        fmt::format("{}: {}", attachment.path, bytes.error())});
      return attachment.path;
    }
    if (bytes->size() > kMaxImageBytes) {
      run_issues_.push_back(ImportIssue{std::string(issue_kind::kOversizeImage), node.source, attachment.path});
      return attachment.path;
    }
    const ItemId id = crypto::keyed_content_hash(vault_.header().addressing_key, bytes->view());
    std::string hex = item_id_hex(id);
    // Equal bytes hash to the same id, so a picture is sealed once however often it is used. The
    // set covers repeats within this run, which item_exists cannot see because their rows are
    // still waiting in rows_; item_exists covers what the vault already holds.
    if (blob_ids_.insert(hex).second) {
      auto exists = vault_.connection().item_exists(id);
      if (!exists) return exists.failure();
      if (!*exists) {
        const vault::BlobMeta meta{1, attachment.mime, static_cast<std::int64_t>(bytes->size()), import_time_};
        auto row = vault::seal_item_row(vault_, id, ItemKind::Blob, bytes_of(vault::encode_blob_meta(meta)),
                                        bytes->view());
        if (!row) return row.failure();
        rows_.push_back(std::move(*row));
      }
    }
    // Counts links made, not blobs stored: one picture used in two notes counts twice.
    ++images_;
    return "tsl-blob:" + hex;
  }

  Result<void> build_notes(const std::vector<ImportPlacement>& placements) {
    std::uint64_t images_to_read = 0;
    for (const ImportPlacement& placement : placements) images_to_read += analysis_.notes[placement.key].attachments.size();
    progress_(ImportProgress{"notes", 0, placements.size()});
    std::uint64_t images_read = 0;
    std::uint64_t notes_built = 0;
    // Parents have to come before their children in the placements: a child looks up its parent's
    // new id in created_for_, and at() throws when it is not there yet.
    for (const ImportPlacement& placement : placements) {
      const ScanNode& node = analysis_.nodes[placement.key];
      TransformedNote& converted = analysis_.notes[placement.key];
      const Destination parent = placement.head ? placement.target : Destination(created_for_.at(*placement.parent));
      const std::int64_t sort = next_sort_for_parent(parent);
      // The analysis is this run's own: its texts can be taken rather than copied.
      std::string text = std::move(analysis_.notes[placement.key].text);
      // Attachment i belongs to placeholder i. Moving the text out left converted.attachments
      // untouched, so the loop can still read them.
      for (std::size_t i = 0; i < converted.attachments.size(); ++i) {
        progress_(ImportProgress{"images", ++images_read, images_to_read});
        auto link = store_attachment(node, converted.attachments[i]);
        if (!link) return link.failure();
        replace_all(text, attachment_placeholder(i), *link);
      }
      const vault::NoteMeta meta = import_note_meta(node.title, parent, sort, node.created, node.updated, text);
      if (auto added = add_note_row(node.id, meta, text); !added) return added;
      created_for_.emplace(node.key, node.id);
      created_ids_.push_back(node.id);
      if (placement.head) heads_.push_back(Head{node.id, node.key, placement.target});
      progress_(ImportProgress{"notes", ++notes_built, placements.size()});
    }
    return {};
  }

  Result<void> add_new_tags(const std::vector<ImportPlacement>& placements) {
    auto existing = notes::load_tag_names(vault_);
    if (!existing) return existing.failure();
    // Only tags of placed notes count. The set merges repeats, so a new tag used by several notes
    // gets one row.
    for (const ImportPlacement& placement : placements) {
      const auto& names = analysis_.notes[placement.key].tags;
      tags_.insert(names.begin(), names.end());
    }
    for (const std::string& name : tags_) {
      if (existing->contains(name)) continue;
      auto id = new_item_id();
      if (!id) return id.failure();
      const vault::TagMeta meta{1, name, std::string(kNewTagColor), import_time_, now_unix_nanos()};
      auto row = vault::seal_tag_row(vault_, *id, ItemKind::Tag, meta, std::nullopt);
      if (!row) return row.failure();
      rows_.push_back(std::move(*row));
      ++new_tags_;
    }
    return {};
  }

  struct Report {
    std::string id;
    std::size_t skipped = 0;
    std::size_t warnings = 0;
  };

  // Has to run after the notes and tags are built, since it reads their issues, counters and
  // branch heads. The skipped and warning counts go back to the caller for the result.
  Result<Report> add_report(const std::vector<ImportPlacement>& placements) {
    ImportReportData data;
    data.source_name = batch_.source_name;
    data.source_display = batch_.source_display;
    data.warnings = analysis_.warnings;
    data.warnings.insert(data.warnings.end(), run_issues_.begin(), run_issues_.end());
    std::set<std::uint32_t> placed;
    for (const ImportPlacement& placement : placements) placed.insert(placement.key);
    for (const ScanNode& node : analysis_.nodes) {
      // Nodes without a note of their own are not listed as skipped, only notes that got no
      // placement.
      if (node.note && !placed.contains(node.key)) data.skipped.push_back(node.source);
    }
    std::map<std::string, vault::NoteMeta> index;
    vault::index_notes_by_id(notes_, index);
    for (const Head& head : heads_) {
      std::string placed_under(kRootLevel);
      if (head.target) {
        auto breadcrumb = notes::note_breadcrumb(index, *head.target);
        if (!breadcrumb) return breadcrumb.failure();
        placed_under = std::move(*breadcrumb);
      }
      data.destinations.emplace_back(analysis_.nodes[head.key].title, std::move(placed_under));
    }
    const bool local = plan_.when_local && !is_blank(*plan_.when_local);
    data.when = local ? *plan_.when_local : now_utc();
    data.notes = placements.size();
    data.images = images_;
    data.image_bytes = analysis_.image_bytes;
    data.tags = tags_.size();
    data.new_tags = new_tags_;
    data.format = format_;
    const std::string text = write_import_report(data);
    Report report{new_import_id(), data.skipped.size(), data.warnings.size()};
    // The top-level counter goes on from the root and any branches placed there, so the report
    // gets a higher sort number than they did.
    const vault::NoteMeta meta =
        import_note_meta(format_report_title(data.source_name, data.when), std::nullopt,
                         next_sort_for_parent(std::nullopt), import_time_, import_time_, text);
    if (auto added = add_note_row(report.id, meta, text); !added) return added.failure();
    return report;
  }

  ImportResult result(const std::vector<ImportPlacement>& placements, Report report) const {
    ImportResult result;
    result.created_ids = created_ids_;
    if (root_id_) result.branch_head_ids.push_back(*root_id_);
    for (const Head& head : heads_) {
      // A branch under the import root is already covered by the root's own entry; branches that
      // an override sent elsewhere are listed themselves.
      if (!root_id_ || head.target != Destination(*root_id_)) result.branch_head_ids.push_back(head.id);
    }
    result.report_note_id = std::move(report.id);
    // The first match wins: the import root, else the note named as default target, else the first
    // branch head. With no root, a top-level default and nothing placed, the member stays empty.
    if (root_id_) {
      result.primary_note_id = root_id_;
    } else if (plan_.default_target && destination_of(*plan_.default_target)) {
      result.primary_note_id = destination_of(*plan_.default_target);
    } else if (!heads_.empty()) {
      result.primary_note_id = heads_.front().id;
    }
    result.notes = placements.size();
    result.images = images_;
    result.skipped = report.skipped;
    result.warnings = report.warnings;
    return result;
  }

  struct Head {
    std::string id;
    std::uint32_t key = 0;
    Destination target;
  };

  vault::Vault& vault_;
  const ImportSource& source_;
  const ScanBatch& batch_;
  ImportFormat format_;
  const ImportPlan& plan_;
  const ImportProgressSink& progress_;

  ImportAnalysis analysis_;
  vault::ItemList<vault::NoteMeta> notes_;  // the vault's notes, and the import root once made
  std::string import_time_;
  std::optional<std::string> root_id_;
  std::map<Destination, std::int64_t> next_sort_;
  std::unordered_set<std::string> blob_ids_;
  std::map<std::uint32_t, std::string> created_for_;
  // Filled in the order root, then for each note its new blobs before the note itself, then tags,
  // then the report.
  std::vector<db::ItemRow> rows_;
  std::vector<ImportIssue> run_issues_;
  std::vector<std::string> created_ids_;
  std::vector<Head> heads_;
  std::set<std::string> tags_;
  std::uint64_t images_ = 0;
  std::uint64_t new_tags_ = 0;
};

}  // namespace

Result<ImportResult> run_import(vault::Vault& vault, const ImportSource& source, const ScanBatch& batch,
                                ImportFormat format, const ImportPlan& plan, const ImportProgressSink& progress) {
  return Run(vault, source, batch, format, plan, progress).go();
}

}  // namespace tsl::import_
