// The verification's report as the panel shows it: one row per problem, the item's short id and the
// problem in words, or its code and detail where there are no words for it.
import type { VerifyReport } from "../api/commands/vault";

export interface VerifyRow {
  shortId: string;
  text: string;
}

export function verifyRows(report: VerifyReport, wordsFor: (problem: string) => string | null): VerifyRow[] {
  return report.problems.map((problem) => ({
    shortId: problem.item.slice(0, 8),
    text: wordsFor(problem.problem) ?? `${problem.problem} — ${problem.detail}`,
  }));
}
