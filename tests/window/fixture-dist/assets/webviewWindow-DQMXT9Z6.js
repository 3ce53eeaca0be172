export const window = "fixture window module";
