// The kinds of snapshot with the glyph each is shown by; an unknown kind reads as a manual one.
import type { SnapshotKind } from "../api/commands/history";

export const snapshotKinds: readonly { kind: SnapshotKind; glyph: string }[] = [
  { kind: "manual", glyph: "◆" },
  { kind: "automatic", glyph: "↶" },
  { kind: "deletion", glyph: "×" },
  { kind: "conflict", glyph: "⚠" },
];

export function kindOf(kind: string): { kind: SnapshotKind; glyph: string } {
  return snapshotKinds.find((entry) => entry.kind === kind) ?? snapshotKinds[0];
}
