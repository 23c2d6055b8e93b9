// The note syntax in the rich editor: its groups in the one fixed order they are registered in
// (later groups see the text earlier ones left). Both the rich editor and the headless editor of
// the tests mount this list; a new group is a module under chips/ and one line here.
import { imageGroup } from "../chips/image/imageGroup";
import { secretGroup } from "../chips/secret/secretGroup";
import { snippetGroup } from "../chips/snippet/snippetGroup";
import { tagGroup } from "../chips/tag/tagGroup";
import { helpTriggerGroup, insertMenuGroup } from "../insertMenu/menuGroups";

export const noteSyntaxGroups = [
  // 1: snippet blocks.
  snippetGroup,
  // 3: image blocks.
  imageGroup,
  // 6: tags.
  tagGroup,
  // 9: secret chips.
  secretGroup,
  // 16: the typed help trigger.
  helpTriggerGroup,
  // 17: the insert menu.
  insertMenuGroup,
] as const;
