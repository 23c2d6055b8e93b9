// Russian plural forms. Messages list the forms one | few | many, and a message that needs its own
// text for nothing at all puts a zero form in front of those three.

type RussianCategory = 0 | 1 | 2; // one, few, many

function russianCategory(count: number): RussianCategory {
  const lastTwo = count % 100;
  const last = count % 10;
  if (last === 1 && lastTwo !== 11) return 0;
  if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) return 1;
  return 2;
}

/** The index of the form for `choice` among `choicesLength` forms, as vue-i18n asks for it. */
export function russianPluralRule(choice: number, choicesLength: number): number {
  const count = Math.abs(Math.trunc(choice));
  if (choicesLength === 4) return count === 0 ? 0 : 1 + russianCategory(count);
  return Math.min(russianCategory(count), choicesLength - 1);
}
