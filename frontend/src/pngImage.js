// PNG bytes as a command answers them (a JSON array of numbers), as an object URL the caller
// releases with URL.revokeObjectURL when it replaces the image or goes away.
export function pngObjectUrl(bytes) {
  return URL.createObjectURL(new Blob([new Uint8Array(bytes ?? [])], { type: 'image/png' }));
}
