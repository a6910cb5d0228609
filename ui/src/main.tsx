import "../assets/fonts.css";
import "../assets/theme.css";
import "../assets/kit.css";
import "../assets/shell.css";
import { startApp } from "../shell/startup";

void startApp(document.getElementById("root")!);
