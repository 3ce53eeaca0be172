'use strict';
// The photo booth's rendering helper. Called as
//   node renderer.cjs ACTION WORK_FOLDER REQUEST
// it writes what it makes into WORK_FOLDER and prints one JSON value on standard output; on failure
// it prints {"error": text} and exits with 1.
//
// Lengths of templates, boxes and layers are millimetres, measured from the page's top left corner;
// a product page is the template's width × height. A layer's `rotation` turns it by that many
// degrees about the centre of its box (x + width / 2, y + height / 2), positive angles clockwise as
// the page is seen, negative ones anticlockwise.
//
// "render" reads the request file REQUEST ("input.json") and answers
//   {"products": [{"label", "status": "ready", "filePath", "pages"}], "media": []}
// where `mode` "booth" gives the photo strip, "magnets" the magnet sheets and "both" the two. A
// magnet sheet has `magnetSheet`.`capacity` places (1 when that is not an integer 1–100; no other
// key of `magnetSheet` is read): one page holding a grid of places, each the magnet template's
// width × height, ceil(sqrt(capacity)) places across and as many rows as the capacity needs, filled
// left to right and top to bottom, one photo each, drawn with the magnet template and the guest
// data of that photo (`photoGuestData`[i] when the request has that list, else `guestData`). A
// magnet batch (at most one sheet of photos) is one page; more photos than places take further
// pages. `deferMagnets` true means the session's magnets go to the event's shared sheet, so the
// session itself gets no "Magnets" product.
//
// Pictures are decoded leniently (a frame cut short inside still shows what it holds); a signature
// that cannot be decoded is left out. "composite" reads the JSON text REQUEST ({"photos",
// "stickers"}) and answers {"photos": [{"path"}]} with one PNG per photo, each made by one pipeline
// (EXIF rotation, stickers, encoding). Photos are decoded with their EXIF rotation applied and
// scaled to at most 300 dpi in their box.
//
// A template package is one JSON file: {"format": "corvanta-template", "version": 1, "template",
// "assets": [{"name", "data"}]} with the images as Base64 and the template naming them by `name`.
// "templateExport" reads the template file REQUEST and answers {"path"} of the package it wrote;
// "templateImport" reads the package REQUEST, writes its images into WORK_FOLDER under names of its
// own ("asset-1.png", by their first bytes) and answers the template with their paths.
//
// "demo" reads the capture request REQUEST (JSON text) and answers {"photos": [{"path"}]} with
// `count` demonstration JPEGs; "import" reads {"paths"} and answers the same with each picture
// decoded (EXIF rotation applied) and stored as a JPEG in WORK_FOLDER.
const fs = require('fs');
const path = require('path');

const POINTS_PER_MM = 72 / 25.4;
const MAX_DPI = 300;
const FONT = path.join(__dirname, 'fonts', 'DejaVuSans.ttf');

class Refusal extends Error {}

function refuse(text) {
  throw new Refusal(text);
}

// What went wrong, in words: some libraries throw bare strings or objects without a message.
function causeOf(failure) {
  if (failure instanceof Error && failure.message) return failure.message;
  if (typeof failure === 'string' && failure !== '') return failure;
  return 'unknown failure';
}

function finite(value) {
  return typeof value === 'number' && Number.isFinite(value);
}

// The renderer checks every template itself: a request may come from anywhere.
function checkTemplate(template) {
  if (template === null || typeof template !== 'object') refuse('Invalid template');
  const { width, height, slots } = template;
  if (!finite(width) || !finite(height) || width < 10 || width > 500 || height < 10 || height > 500)
    refuse('Invalid template dimensions');
  if (!Array.isArray(slots) || slots.length < 1 || slots.length > 8) refuse('Use 1–8 photo slots');
  const layers = template.layers === undefined ? [] : template.layers;
  if (!Array.isArray(layers) || layers.length > 40) refuse('Invalid template layers');
  for (const box of [...slots, ...layers]) {
    if (box === null || typeof box !== 'object') refuse('Invalid box');
    for (const key of ['x', 'y', 'width', 'height'])
      if (!finite(box[key])) refuse('Invalid box');
  }
}

// A camera frame cut short inside is shown as far as it goes, as djpeg and vips show it.
const LENIENT = { failOn: 'truncated' };

async function sharpOf(file) {
  const sharp = require('sharp');
  const bytes = fs.readFileSync(file);
  if (bytes.length >= 2 && bytes[0] === 0x42 && bytes[1] === 0x4d) {
    const bmp = require('bmp-js').decode(bytes);
    // bmp-js gives ABGR; sharp wants RGBA.
    const rgba = Buffer.alloc(bmp.data.length);
    for (let i = 0; i < bmp.data.length; i += 4) {
      rgba[i] = bmp.data[i + 3];
      rgba[i + 1] = bmp.data[i + 2];
      rgba[i + 2] = bmp.data[i + 1];
      rgba[i + 3] = 255;
    }
    return sharp(rgba, { raw: { width: bmp.width, height: bmp.height, channels: 4 } });
  }
  return sharp(bytes, LENIENT).rotate();
}

function pixelsFor(mm) {
  return Math.max(1, Math.round((mm / 25.4) * MAX_DPI));
}

// The picture cut to fill the box, as a JPEG of at most 300 dpi there.
async function boxJpeg(file, box) {
  const image = await sharpOf(file);
  return image
    .resize(pixelsFor(box.width), pixelsFor(box.height), { fit: 'cover', withoutEnlargement: true })
    .flatten({ background: '#ffffff' })
    .jpeg({ quality: 92 })
    .toBuffer();
}

async function pagePng(file, box) {
  const image = await sharpOf(file);
  return image
    .resize(pixelsFor(box.width), pixelsFor(box.height), { fit: 'fill', withoutEnlargement: true })
    .png()
    .toBuffer();
}

// Where a template is drawn: its page and the top left corner of its place there, in millimetres.
function placeOn(page, left = 0, top = 0) {
  return { page, left, top };
}

function pdfBox(place, box) {
  return {
    x: (place.left + box.x) * POINTS_PER_MM,
    y: place.page.getHeight() - (place.top + box.y + box.height) * POINTS_PER_MM,
    width: box.width * POINTS_PER_MM,
    height: box.height * POINTS_PER_MM,
  };
}

async function drawPicture(doc, place, file, box, asPng) {
  let image;
  try {
    const bytes = asPng ? await pagePng(file, box) : await boxJpeg(file, box);
    image = asPng ? await doc.embedPng(bytes) : await doc.embedJpg(bytes);
  } catch (failure) {
    refuse(`Picture ${path.basename(String(file))} could not be read: ${causeOf(failure)}`);
  }
  place.page.drawImage(image, pdfBox(place, box));
}

// The guest's drawn signature as a PNG that the PDF can hold, or null when it cannot be decoded:
// one guest's damaged signature must not stop the sheet it shares with other guests.
async function signaturePng(signature) {
  const prefix = 'data:image/png;base64,';
  if (typeof signature !== 'string' || !signature.startsWith(prefix) || signature.length === prefix.length)
    return null;
  try {
    const sharp = require('sharp');
    return await sharp(Buffer.from(signature.slice(prefix.length), 'base64'), LENIENT).png().toBuffer();
  } catch (failure) {
    return null;
  }
}

// Runs `draw` with the page turned clockwise by `degrees` about the centre of `box`.
async function rotatedAbout(place, box, degrees, draw) {
  if (!finite(degrees) || degrees % 360 === 0) return draw();
  const { pushGraphicsState, popGraphicsState, concatTransformationMatrix } = require('pdf-lib');
  const frame = pdfBox(place, box);
  const cx = frame.x + frame.width / 2;
  const cy = frame.y + frame.height / 2;
  // PDF space has y upwards, so a clockwise turn on the page is a negative angle there.
  const radians = (-degrees * Math.PI) / 180;
  const cos = Math.cos(radians);
  const sin = Math.sin(radians);
  place.page.pushOperators(
    pushGraphicsState(),
    concatTransformationMatrix(cos, sin, -sin, cos, cx - cos * cx + sin * cy, cy - sin * cx - cos * cy),
  );
  try {
    return await draw();
  } finally {
    place.page.pushOperators(popGraphicsState());
  }
}

function layerText(layer, guestData) {
  if (typeof layer.text === 'string') return layer.text;
  if (layer.type === 'survey' && guestData && Array.isArray(guestData.answers))
    return guestData.answers.map((answer) => String(answer.value ?? '')).join('\n');
  return '';
}

async function drawLayerContent(doc, place, font, layer, photos, guestData) {
  const box = pdfBox(place, layer);
  if (layer.type === 'image' && typeof layer.assetPath === 'string' && layer.assetPath !== '') {
    await drawPicture(doc, place, layer.assetPath, layer, true);
  } else if (layer.type === 'photo' && photos.length > 0) {
    const index = Number.isInteger(layer.photoIndex) ? layer.photoIndex : 0;
    await drawPicture(doc, place, photos[index % photos.length], layer, false);
  } else if (layer.type === 'signature') {
    const signature = await signaturePng(guestData && guestData.signature);
    if (signature) place.page.drawImage(await doc.embedPng(signature), box);
  } else {
    const text = layerText(layer, guestData);
    if (text !== '') {
      const size = finite(layer.fontSize) ? layer.fontSize : Math.max(4, box.height * 0.6);
      place.page.drawText(text, { x: box.x, y: box.y + box.height - size, size, font, maxWidth: box.width, lineHeight: size * 1.2 });
    }
  }
}

async function drawLayer(doc, place, font, layer, photos, guestData) {
  await rotatedAbout(place, layer, layer.rotation, () => drawLayerContent(doc, place, font, layer, photos, guestData));
}

// One template drawn at its place: background, photo slots, then the layers in order.
async function drawTemplate(doc, place, font, template, photos, guestData) {
  if (typeof template.backgroundPath === 'string' && template.backgroundPath !== '')
    await drawPicture(doc, place, template.backgroundPath, { x: 0, y: 0, width: template.width, height: template.height }, false);
  for (const slot of template.slots) {
    const index = Number.isInteger(slot.photoIndex) ? slot.photoIndex : 0;
    if (index < photos.length) await drawPicture(doc, place, photos[index], slot, false);
  }
  for (const layer of template.layers || []) await drawLayer(doc, place, font, layer, photos, guestData);
}

async function newDocument() {
  const { PDFDocument } = require('pdf-lib');
  const doc = await PDFDocument.create();
  doc.registerFontkit(require('@pdf-lib/fontkit'));
  const font = await doc.embedFont(fs.readFileSync(FONT), { subset: true });
  return { doc, font };
}

async function writeProduct(work, name, label, doc) {
  const filePath = path.join(work, name);
  fs.writeFileSync(filePath, await doc.save());
  return { label, status: 'ready', filePath, pages: doc.getPageCount() };
}

async function stripProduct(work, template, photos, guestData) {
  const { doc, font } = await newDocument();
  const page = doc.addPage([template.width * POINTS_PER_MM, template.height * POINTS_PER_MM]);
  await drawTemplate(doc, placeOn(page), font, template, photos, guestData);
  return writeProduct(work, 'photo-booth.pdf', 'Photo booth', doc);
}

function sheetCapacity(magnetSheet) {
  const capacity = magnetSheet && typeof magnetSheet === 'object' ? magnetSheet.capacity : undefined;
  return Number.isInteger(capacity) && capacity >= 1 && capacity <= 100 ? capacity : 1;
}

// The sheet's places as a grid as near square as the capacity allows.
function sheetGrid(capacity) {
  const columns = Math.ceil(Math.sqrt(capacity));
  return { capacity, columns, rows: Math.ceil(capacity / columns) };
}

// `magnets` is one [photo, guestData] pair a place, in order; each sheet is one page.
async function magnetProduct(work, template, grid, magnets) {
  const { doc, font } = await newDocument();
  const size = [grid.columns * template.width * POINTS_PER_MM, grid.rows * template.height * POINTS_PER_MM];
  for (let first = 0; first < magnets.length; first += grid.capacity) {
    const page = doc.addPage(size);
    for (const [offset, [photo, guestData]] of magnets.slice(first, first + grid.capacity).entries()) {
      const left = (offset % grid.columns) * template.width;
      const top = Math.floor(offset / grid.columns) * template.height;
      await drawTemplate(doc, placeOn(page, left, top), font, template, [photo], guestData);
    }
  }
  return writeProduct(work, 'magnets.pdf', 'Magnets', doc);
}

async function render(work, requestFile) {
  const request = JSON.parse(fs.readFileSync(requestFile, 'utf8'));
  const photos = Array.isArray(request.photos) ? request.photos.filter((p) => typeof p === 'string') : [];
  if (photos.length === 0) refuse('No photos selected');
  const mode = typeof request.mode === 'string' ? request.mode : 'booth';
  const guestData = request.guestData || null;
  if (!['booth', 'magnets', 'both'].includes(mode)) refuse('Unknown layout mode');
  const products = [];
  if (mode === 'booth' || mode === 'both') {
    checkTemplate(request.boothTemplate);
    products.push(await stripProduct(work, request.boothTemplate, photos, guestData));
  }
  if ((mode === 'magnets' || mode === 'both') && request.deferMagnets !== true) {
    checkTemplate(request.magnetTemplate);
    // A batch sheet holds photos of several guests, each place with its own guest's answers.
    const guestOf = (index) => (Array.isArray(request.photoGuestData) ? request.photoGuestData[index] || null : guestData);
    const magnets = photos.map((photo, index) => [photo, guestOf(index)]);
    products.push(await magnetProduct(work, request.magnetTemplate, sheetGrid(sheetCapacity(request.magnetSheet)), magnets));
  }
  return { products, media: [] };
}

// The size of the picture once its EXIF rotation is applied, from its header alone.
async function orientedSize(file) {
  const { width, height, orientation } = await (await sharpOf(file)).metadata();
  // sharpOf has already turned a BMP's pixels; only EXIF orientations 5–8 swap the sides.
  return orientation >= 5 && orientation <= 8 ? { width: height, height: width } : { width, height };
}

async function stickerLayer(sticker, width, height) {
  const size = Math.max(1, Math.round(sticker.width * width));
  const image = await (await sharpOf(sticker.assetPath))
    .resize(size, size, { fit: 'inside' })
    .rotate(sticker.rotation, { background: { r: 0, g: 0, b: 0, alpha: 0 } })
    .png()
    .toBuffer({ resolveWithObject: true });
  const left = Math.min(Math.max(0, Math.round(sticker.x * width - image.info.width / 2)), Math.max(0, width - image.info.width));
  const top = Math.min(Math.max(0, Math.round(sticker.y * height - image.info.height / 2)), Math.max(0, height - image.info.height));
  return { input: image.data, left, top };
}

// One pipeline a photo (EXIF rotation, stickers, PNG), so no photo is ever held decoded whole twice.
async function composite(work, requestText) {
  const request = JSON.parse(requestText);
  const made = [];
  for (const [index, photo] of request.photos.entries()) {
    const { width, height } = await orientedSize(photo);
    const layers = [];
    for (const sticker of request.stickers.filter((s) => s.photoIndex === index))
      layers.push(await stickerLayer(sticker, width, height));
    const file = path.join(work, `composite-${index + 1}.png`);
    await (await sharpOf(photo)).composite(layers).png().toFile(file);
    made.push({ path: file });
  }
  return { photos: made };
}

const PACKAGE_FORMAT = 'corvanta-template';
const MAX_PACKAGE_BYTES = 100 * 1024 * 1024;

// The extension of an image by its first bytes; null for anything else.
function imageExtension(bytes) {
  const starts = (...values) => values.every((value, i) => bytes[i] === value);
  if (starts(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a)) return 'png';
  if (starts(0xff, 0xd8, 0xff)) return 'jpg';
  if (starts(0x47, 0x49, 0x46, 0x38)) return 'gif';
  if (starts(0x42, 0x4d)) return 'bmp';
  if (starts(0x52, 0x49, 0x46, 0x46) && bytes.subarray(8, 12).toString('latin1') === 'WEBP') return 'webp';
  if (bytes.subarray(4, 12).toString('latin1') === 'ftypavif') return 'avif';
  return null;
}

// The template's image references: the background and each layer's asset.
function imageSlots(template) {
  const slots = [{ owner: template, key: 'backgroundPath' }];
  for (const layer of Array.isArray(template.layers) ? template.layers : [])
    if (layer && typeof layer === 'object') slots.push({ owner: layer, key: 'assetPath' });
  return slots.filter(({ owner, key }) => typeof owner[key] === 'string' && owner[key] !== '');
}

async function templateExport(work, requestFile) {
  const template = JSON.parse(fs.readFileSync(requestFile, 'utf8'));
  checkTemplate(template);
  const assets = [];
  for (const slot of imageSlots(template)) {
    const bytes = fs.readFileSync(slot.owner[slot.key]);
    const extension = imageExtension(bytes);
    if (!extension) refuse('Template images must be pictures');
    const name = `asset-${assets.length + 1}.${extension}`;
    assets.push({ name, data: bytes.toString('base64') });
    slot.owner[slot.key] = name;
  }
  const safeName = String(template.name || 'template').replace(/[^A-Za-z0-9 _-]+/g, '').trim() || 'template';
  const file = path.join(work, `${safeName}.json`);
  fs.writeFileSync(file, JSON.stringify({ format: PACKAGE_FORMAT, version: 1, template, assets }));
  return { path: file };
}

async function templateImport(work, packageFile) {
  if (fs.statSync(packageFile).size > MAX_PACKAGE_BYTES) refuse('Template file is too large');
  let packaged;
  try {
    packaged = JSON.parse(fs.readFileSync(packageFile, 'utf8'));
  } catch (failure) {
    refuse('Template file cannot be read');
  }
  if (!packaged || packaged.format !== PACKAGE_FORMAT || packaged.version !== 1 || !Array.isArray(packaged.assets))
    refuse('Not a CORVANTA template');
  const template = packaged.template;
  checkTemplate(template);
  // Assets are named here, never by the package: no name from outside becomes a path.
  const written = new Map();
  for (const asset of packaged.assets) {
    if (!asset || typeof asset.name !== 'string' || typeof asset.data !== 'string') refuse('Invalid template asset');
    const bytes = Buffer.from(asset.data, 'base64');
    const extension = imageExtension(bytes);
    if (!extension) refuse('Template images must be pictures');
    const file = path.join(work, `asset-${written.size + 1}.${extension}`);
    fs.writeFileSync(file, bytes);
    written.set(asset.name, file);
  }
  for (const slot of imageSlots(template)) {
    const file = written.get(slot.owner[slot.key]);
    if (!file) refuse('Template image is missing from the file');
    slot.owner[slot.key] = file;
  }
  return template;
}

const MAX_PHOTOS = 30;

async function demo(work, requestText) {
  const request = JSON.parse(requestText);
  const count = request.count;
  if (!Number.isInteger(count) || count < 1 || count > MAX_PHOTOS) refuse('Choose 1–30 photos.');
  const sharp = require('sharp');
  const photos = [];
  for (let i = 0; i < count; ++i) {
    const hue = (i * 47) % 360;
    let image = sharp({ create: { width: 1800, height: 1200, channels: 3, background: `hsl(${hue}, 60%, 55%)` } });
    const rotation = [0, 90, 180, 270].includes(request.rotation) ? request.rotation : 0;
    if (rotation !== 0) image = sharp(await image.png().toBuffer()).rotate(rotation);
    const file = path.join(work, `demo-${i + 1}.jpg`);
    await image.jpeg({ quality: 90 }).toFile(file);
    photos.push({ path: file });
  }
  return { photos };
}

async function importPhotos(work, requestText) {
  const request = JSON.parse(requestText);
  const paths = Array.isArray(request.paths) ? request.paths : [];
  if (paths.length < 1 || paths.length > MAX_PHOTOS) refuse('Choose 1–30 images.');
  const photos = [];
  for (const [index, source] of paths.entries()) {
    const file = path.join(work, `photo-${index + 1}.jpg`);
    try {
      await (await sharpOf(String(source))).flatten({ background: '#ffffff' }).jpeg({ quality: 92 }).toFile(file);
    } catch (failure) {
      refuse(`Image ${index + 1} could not be read`);
    }
    photos.push({ path: file });
  }
  return { photos };
}

const ACTIONS = { render, composite, templateExport, templateImport, demo, import: importPhotos };

async function main() {
  const [action, work, request] = process.argv.slice(2);
  const run = ACTIONS[action];
  if (!run) refuse(`This layout action is not available: ${action}`);
  return run(work, request);
}

main().then(
  (answer) => {
    process.stdout.write(JSON.stringify(answer));
  },
  (failure) => {
    const text = failure instanceof Refusal ? failure.message : `Layout failed: ${causeOf(failure)}`;
    process.stdout.write(JSON.stringify({ error: text }));
    process.exitCode = 1;
  },
);
