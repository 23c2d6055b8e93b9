// How long ago the open note's last checkpoint was taken, as the note editor's meta row says it.
import { readTimestamp } from "../format/formatHelpers";
import { t } from "../i18n/messages";

const minuteMs = 60_000;

/** "No checkpoints yet" for none, else the age in whole minutes, hours or days. */
export function checkpointAgeText(lastCheckpointAt: string | null, now: Date = new Date()): string {
  const at = lastCheckpointAt === null ? null : readTimestamp(lastCheckpointAt);
  if (at === null) return t("noteEditor.noCheckpoints");
  const minutes = Math.floor((now.getTime() - at.getTime()) / minuteMs);
  if (minutes < 1) return t("noteEditor.checkpointJustNow");
  if (minutes < 60) return t("noteEditor.checkpointMinutesAgo", { n: minutes }, minutes);
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return t("noteEditor.checkpointHoursAgo", { n: hours }, hours);
  const days = Math.floor(hours / 24);
  return t("noteEditor.checkpointDaysAgo", { n: days }, days);
}
