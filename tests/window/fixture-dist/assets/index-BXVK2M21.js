export const app = "fixture script";
