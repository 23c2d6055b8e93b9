// The props the note editor gives the rich editor, with callbacks that do nothing, for tests that
// mount the component; a test overrides what it watches.
export function richEditorProps(value: string, extra: Record<string, unknown> = {}) {
  return {
    value,
    spellcheckEnabled: false,
    viewState: "{}",
    noteId: "n1",
    crossModeMarker: null,
    onCrossModeMarkerConsumed: () => {},
    onBlur: () => {},
    availableTags: [],
    notes: [],
    checklistStatuses: [],
    onOpenHelp: () => {},
    onChange: () => {},
    onSave: () => {},
    onPositionChange: () => {},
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
