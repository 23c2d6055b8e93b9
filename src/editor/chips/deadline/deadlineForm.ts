// The deadline form's fields read from a stored value, and the value they give back.

export interface DeadlinePick {
  precision: "none" | "year" | "month" | "day" | "time";
  year: string;
  month: string;
  day: string;
  time: string;
}

/** The fields a stored value opens the form with; anything unrecognised opens it on none. */
export function deadlineFields(value: string): DeadlinePick {
  const fields: DeadlinePick = { precision: "none", year: "", month: "", day: "", time: "" };
  if (/^\d{4}$/.test(value)) return { ...fields, precision: "year", year: value };
  if (/^\d{4}-\d{2}$/.test(value)) return { ...fields, precision: "month", month: value };
  if (/^\d{4}-\d{2}-\d{2}$/.test(value)) return { ...fields, precision: "day", day: value };
  if (/^\d{4}-\d{2}-\d{2}T/.test(value)) return { ...fields, precision: "time", day: value.slice(0, 10), time: value.slice(11) };
  return fields;
}

/** The value to store, or "" for none (Confirm then does nothing). The fields are not checked further. */
export function deadlineValue(fields: DeadlinePick): string {
  switch (fields.precision) {
    case "none":
      return "";
    case "year":
      return String(fields.year);
    case "month":
      return fields.month;
    case "day":
      return fields.day;
    case "time":
      return fields.day && fields.time ? `${fields.day}T${fields.time}` : fields.day;
  }
}
