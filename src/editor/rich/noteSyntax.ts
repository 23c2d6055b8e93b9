// The note syntax in the rich editor: its groups in the one fixed order they are registered in
// (later groups see the text earlier ones left). Both the rich editor and the headless editor of
// the tests mount this list; a new group is a module under chips/ and one line here.
import { entryGroup } from "../chips/entry/entryGroup";
import { relationGroup } from "../chips/relation/relationGroup";
import { tagGroup } from "../chips/tag/tagGroup";
import { helpTriggerGroup, insertMenuGroup } from "../insertMenu/menuGroups";

export const noteSyntaxGroups = [
  // 6: tags.
  tagGroup,
  // 14: entry cards and their mentions.
  entryGroup,
  // 15: relations between notes.
  relationGroup,
  // 16: the typed help trigger.
  helpTriggerGroup,
  // 17: the insert menu.
  insertMenuGroup,
] as const;
