// How the rich editor hands the note back: the listener's Markdown after a change, passed on
// only once it differs from the note as loaded, with a save asked for 500 ms after the last one;
// nothing while the integrity lock is on. A flush hands over what is typed but not yet reported,
// so a note switch, a mode switch or a save point right after a keystroke loses nothing; it asks
// for no save of its own, since whoever flushes saves or replaces the editor, so that a save
// point met while the user keeps typing does not start the next save 500 ms later.

const saveDelayMs = 500;

export interface ChangeCallbacks {
  onChange(markdown: string): void;
  onSave(): void;
}

const trimEnd = (text: string) => text.replace(/\s+$/u, "");

export class ChangeReports {
  #loaded: string;
  #changed = false;
  #last: string | null = null;
  #locked = false;
  #timer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    loadedMarkdown: string,
    private readonly callbacks: ChangeCallbacks,
    private readonly serialize: () => string | null,
  ) {
    this.#loaded = trimEnd(loadedMarkdown);
  }

  /** From now on nothing is reported or saved. */
  lock(): void {
    this.#locked = true;
    this.#clearTimer();
  }

  get locked(): boolean {
    return this.#locked;
  }

  get changedSinceLoad(): boolean {
    return this.#changed;
  }

  /** A report of the whole document's Markdown. */
  report(markdown: string): void {
    if (!this.#handOver(markdown)) return;
    this.#clearTimer();
    this.#timer = setTimeout(() => {
      this.#timer = null;
      this.callbacks.onSave();
    }, saveDelayMs);
  }

  /** Hands over the document as it stands now, when that differs from what was handed over. */
  flush(): void {
    if (this.#locked) return;
    const markdown = this.serialize();
    if (markdown !== null) this.#handOver(markdown);
  }

  /** A text changed elsewhere is now the document: it counts as loaded. A save asked for stays asked. */
  rebase(markdown: string): void {
    this.#loaded = trimEnd(markdown);
    this.#changed = false;
    this.#last = null;
  }

  /** The editor goes away: what was typed is handed over, the pending save is dropped. */
  dispose(): void {
    this.flush();
    this.#clearTimer();
  }

  /** Passes the Markdown on when it is news; answers whether it was. */
  #handOver(markdown: string): boolean {
    if (this.#locked || markdown === this.#last) return false;
    if (!this.#changed) {
      if (trimEnd(markdown) === this.#loaded) return false;
      this.#changed = true;
    }
    this.#last = markdown;
    this.callbacks.onChange(markdown);
    return true;
  }

  #clearTimer(): void {
    if (this.#timer !== null) clearTimeout(this.#timer);
    this.#timer = null;
  }
}
