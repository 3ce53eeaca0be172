// The platform facts of the page. This build's texts and rules take their Windows form: the
// browser's own platform string says Linux here and is never read.
export const IS_WINDOWS = true;
export const OS_NAME = IS_WINDOWS ? 'Windows' : 'macOS';
export const APP_VERSION = '0.13.14';
