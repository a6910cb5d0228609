export * from "./dates";
export * from "./rules";
export * from "./profit";
export * from "./cash";
export * from "./balances";
export * from "./pnl";
export * from "./dashboard";
export * from "./sample";
export { compareText } from "./text";
