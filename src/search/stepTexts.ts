// A search step's chip label and its description, as the chips show them.
import { t } from "../i18n/messages";
import type { SearchStep } from "./searchNotes";

const scopeLetters = { full: "F", title: "T", content: "C", hits: "H" } as const;

export function stepLabel(step: SearchStep): string {
  switch (step.kind) {
    case "term":
      return `${scopeLetters[step.scope]}:${step.term}`;
    case "recents":
      return `R${step.days}`;
    case "deadline":
      return step.mode === "overdue" ? "D:overdue" : `D${step.days ?? 0}`;
    case "conflicts":
      return "⚠";
    case "action_points_unchecked":
      return "✓";
  }
}

export function stepDescription(step: SearchStep): string {
  switch (step.kind) {
    case "term":
      return t("searchPanel.stepDescription.term", { scope: t(`searchPanel.scopeText.${step.scope}`), term: step.term });
    case "recents":
      return t("searchPanel.stepDescription.recents", { n: step.days }, step.days);
    case "deadline":
      return step.mode === "overdue"
        ? t("searchPanel.stepDescription.deadlineOverdue")
        : t("searchPanel.stepDescription.deadlineUpcoming", { n: step.days ?? 0 }, step.days ?? 0);
    case "conflicts":
      return t("searchPanel.stepDescription.conflicts");
    case "action_points_unchecked":
      return t("searchPanel.stepDescription.actionPoints");
  }
}
