export * from "./dates";
export * from "./mrz";
export * from "./names";
export * from "./schemas";
export * from "./travelers";
