import "../assets/fonts.css";
import "../assets/theme.css";
import "../assets/kit.css";
import "../assets/shell.css";

// The logo in index.html reaches the screen before the interface's code is compiled and run. A hidden
// window draws no frames, so the interface also starts after a short wait.
let started = false;
function start() {
  if (started) return;
  started = true;
  void import("./start");
}
requestAnimationFrame(() => setTimeout(start, 0));
setTimeout(start, 100);
