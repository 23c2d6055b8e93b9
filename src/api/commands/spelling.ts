// Spell checking with the installed Hunspell dictionaries and the personal word list.
import { invoke } from "../bridge";

export interface DictionaryEntry {
  name: string;
  active: boolean;
}

export interface SpellingStatus {
  dictionaries: DictionaryEntry[];
  personal: string[];
}

/** [start, end) of one misspelled word, in UTF-16 code units. */
export type MisspelledRange = [number, number];

export const spellingCommands = {
  spellStatus: () => invoke<SpellingStatus>("spell_status"),
  /** One list of ranges per text, in the order of the texts. */
  spellCheck: (texts: string[], markdown: boolean) => invoke<MisspelledRange[][]>("spell_check", { texts, markdown }),
  spellSuggest: (word: string) => invoke<string[]>("spell_suggest", { word }),
  spellAddWord: (word: string) => invoke<SpellingStatus>("spell_add_word", { word }),
  spellRemoveWord: (word: string) => invoke<SpellingStatus>("spell_remove_word", { word }),
  spellSetDictionaryActive: (name: string, active: boolean) =>
    invoke<SpellingStatus>("spell_set_dictionary_active", { name, active }),
  spellRemoveDictionary: (name: string) => invoke<SpellingStatus>("spell_remove_dictionary", { name }),
  spellAddDictionary: () => invoke<SpellingStatus>("spell_add_dictionary"),
};
