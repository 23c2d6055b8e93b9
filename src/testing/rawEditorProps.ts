// The props the note editor gives the raw editor, with callbacks that do nothing, for tests that
// mount the component; a test overrides what it watches.
export function rawEditorProps(value: string, extra: Record<string, unknown> = {}) {
  return {
    value,
    spellcheckEnabled: false,
    viewState: "{}",
    noteId: "n1",
    crossModeMarker: null,
    highlightWords: null,
    onCrossModeMarkerConsumed: () => {},
    onHighlightWordsConsumed: () => {},
    onChange: () => {},
    onBlur: () => {},
    onPositionChange: () => {},
    ...extra,
  };
}
