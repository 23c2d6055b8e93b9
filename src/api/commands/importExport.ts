// Import of a folder of Markdown files as notes, and export of every note as Markdown.
import { invoke } from "../bridge";

export type ImportFormat = "plain" | "obsidian" | "joplin";

export interface ImportOptions {
  frontmatterTitle: boolean;
  stripNumericPrefixes: boolean;
  dropComments: boolean;
}

export type ImportTarget = { kind: "root" } | { kind: "note"; id: string };

export interface ImportPlan {
  createImportRoot: string | null;
  defaultTarget: ImportTarget | null;
  overrides: { key: number; target: ImportTarget }[];
  excluded: number[];
  options: ImportOptions;
  whenLocal: string;
}

export interface ImportTreeNode {
  key: number;
  title: string;
  source: string;
  hasContent: boolean;
  imageCount: number;
  children: ImportTreeNode[];
}

export interface ImportCounts {
  notes: number;
  images: number;
  imageBytes: number;
  tags: number;
  newTags: number;
  warnings: number;
}

export interface ImportIssue {
  kind:
    | "unresolved_link"
    | "ambiguous_link"
    | "missing_attachment"
    | "oversize_image"
    | "unsupported_attachment"
    | "oversize_file"
    | "invalid_utf8"
    | "unknown_task_state"
    | "total_too_large"
    | "html_note";
  source: string;
  detail: string | null;
}

export interface ImportPreview {
  sourceName: string;
  sourceDisplay: string;
  profile: ImportFormat;
  roots: ImportTreeNode[];
  counts: ImportCounts;
  warnings: ImportIssue[];
  hint: "looks_like_obsidian" | null;
}

export interface ImportProgress {
  phase: "" | "notes" | "images" | "saving" | "report";
  done: number;
  total: number;
}

export interface ImportResult {
  createdIds: string[];
  branchHeadIds: string[];
  reportNoteId: string;
  primaryNoteId: string | null;
  notes: number;
  images: number;
  skipped: number;
  warnings: number;
}

export interface ExportSummary {
  root: string;
  notes: number;
  attachments: number;
}

export const importApi = {
  importPickSource: (format: ImportFormat) => invoke<ImportPreview>("import_pick_source", { format }),
  importPreview: (options: ImportOptions) => invoke<ImportPreview>("import_preview", { options }),
  importCommit: (plan: ImportPlan) => invoke<ImportResult>("import_commit", { plan }),
  async importCancel(): Promise<void> {
    await invoke("import_cancel");
  },
  importProgress: () => invoke<ImportProgress>("import_progress"),
  exportMarkdown: () => invoke<ExportSummary>("export_markdown"),
};
