// The note syntax in the rich editor: its groups in the one fixed order they are registered in
// (later groups see the text earlier ones left). Both the rich editor and the headless editor of
// the tests mount this list; a new group is a module under chips/ and one line here.
import { foldGroup } from "../chips/fold/foldGroup";
import { filterGroup } from "../chips/filter/filterGroup";
import { statusGroup } from "../chips/status/statusGroup";
import { entryGroup } from "../chips/entry/entryGroup";
import { relationGroup } from "../chips/relation/relationGroup";
import { imageGroup } from "../chips/image/imageGroup";
import { secretGroup } from "../chips/secret/secretGroup";
import { snippetGroup } from "../chips/snippet/snippetGroup";
import { tagGroup } from "../chips/tag/tagGroup";
import { deadlineGroup } from "../chips/deadline/deadlineGroup";
import { linkTextGroup } from "../chips/linkText/linkTextGroup";
import { planGroup } from "../chips/plan/planGroup";
import { valueGroup } from "../chips/value/valueGroup";
import { whenGroup } from "../chips/when/whenGroup";
import { helpTriggerGroup, insertMenuGroup } from "../insertMenu/menuGroups";

export const noteSyntaxGroups = [
  // 1: snippet blocks.
  snippetGroup,
  // 3: image blocks.
  imageGroup,
  // 5: checklist statuses.
  statusGroup,
  // 6: tags.
  tagGroup,
  // 7: deadlines.
  deadlineGroup,
  // 8: when values.
  whenGroup,
  // 9: secret chips.
  secretGroup,
  // 10: numbers, sums and durations.
  valueGroup,
  // 11: plans and roll-ups.
  planGroup,
  // 12: the text of links written without one.
  linkTextGroup,
  // 14: entry cards and their mentions.
  entryGroup,
  // 15: relations between notes.
  relationGroup,
  // 16: the typed help trigger.
  helpTriggerGroup,
  // 17: the insert menu.
  insertMenuGroup,
  // Folds of sections and sub-lists.
  foldGroup,
  // Filters of list branches.
  filterGroup,
] as const;
