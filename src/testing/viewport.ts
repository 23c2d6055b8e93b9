// Resizes the test window (happy-dom's), which media queries and window sizes then follow.

interface HappyDomWindow {
  happyDOM: { setViewport(size: { width: number; height: number }): void };
}

export function setViewport(width: number, height = 600): void {
  (window as unknown as HappyDomWindow).happyDOM.setViewport({ width, height });
}
