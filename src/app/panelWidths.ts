// The four panels whose width the user drags, with their bounds and storage keys.
import type { ResizablePanelOptions } from "./resizablePanel";

const quarterOfWindow = () => Math.round(window.innerWidth * 0.25);

export const notesPanel: ResizablePanelOptions = {
  storageKey: "tessalineNotesPanelWidth",
  min: 160,
  max: 520,
  defaultWidth: 220,
  direction: "grow-right",
};

export const historyPanel: ResizablePanelOptions = {
  storageKey: "tessalineHistoryPanelWidth",
  min: 320,
  max: 900,
  defaultWidth: 420,
  direction: "grow-left",
  viewportMax: () => Math.round(window.innerWidth * 0.7),
};

export const appearancePanel: ResizablePanelOptions = {
  storageKey: "tessalineAppearancePanelWidth",
  min: 280,
  max: 720,
  defaultWidth: quarterOfWindow,
  direction: "grow-left",
};

export const helpPanel: ResizablePanelOptions = {
  storageKey: "tessalineHelpPanelWidth",
  min: 280,
  max: 720,
  defaultWidth: quarterOfWindow,
  direction: "grow-left",
};
