// The props the note editor gives its raw and rich editors, with callbacks that do nothing, for
// tests that mount the components; a test overrides what it watches.
function commonProps(value: string) {
  return {
    value,
    spellcheckEnabled: false,
    viewState: "{}",
    noteId: "n1",
    crossModeMarker: null,
    onCrossModeMarkerConsumed: () => {},
    onChange: () => {},
    onBlur: () => {},
    onPositionChange: () => {},
  };
}

export function rawEditorProps(value: string, extra: Record<string, unknown> = {}) {
  return {
    ...commonProps(value),
    highlightWords: null,
    onHighlightWordsConsumed: () => {},
    ...extra,
  };
}

export function richEditorProps(value: string, extra: Record<string, unknown> = {}) {
  return {
    ...commonProps(value),
    availableTags: [],
    notes: [],
    checklistStatuses: [],
    onOpenHelp: () => {},
    onSave: () => {},
    onTagsChanged: () => {},
    onNavigateRef: () => {},
    onNavigateRel: () => {},
    onRequestRawHighlight: () => {},
    onFoldToggle: () => {},
    onFoldsEnabledChange: () => {},
    onFilterChange: () => {},
    onFiltersEnabledChange: () => {},
    ...extra,
  };
}
