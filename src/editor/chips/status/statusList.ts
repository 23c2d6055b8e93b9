// The statuses as the editors show them: the five keys in their fixed order, each with the user's
// glyph (the built-in one when that is empty), colour and catalog label.
import { STATUS_KEYS, type StatusKey } from "../../../syntax";
import { t } from "../../../i18n/messages";
import { builtInChecklistStyles, type ChecklistStatusStyles } from "../../../settings/settingsDefaults";

export interface StatusRecord {
  key: StatusKey;
  glyph: string;
  color: string;
  label: string;
}

const labelKeys: Record<StatusKey, string> = {
  "in-progress": "checklistStatuses.inProgress",
  done: "checklistStatuses.done",
  cancelled: "checklistStatuses.cancelled",
  failed: "checklistStatuses.failed",
  deferred: "checklistStatuses.deferred",
};

export function checklistStatusList(styles: Partial<ChecklistStatusStyles> = {}): StatusRecord[] {
  const builtIn = builtInChecklistStyles();
  return STATUS_KEYS.map((key) => {
    const style = styles[key] ?? builtIn[key];
    return { key, glyph: style.glyph.trim() || builtIn[key].glyph, color: style.color || builtIn[key].color, label: t(labelKeys[key]) };
  });
}
