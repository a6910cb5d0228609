export * from "./currencies";
export * from "./money";
export * from "./format";
export * from "./vouchers";
export * from "./balances";
export * from "./schemas";
export * from "./today";
