'use strict';
// The photo booth's rendering helper. Called as
//   node renderer.cjs ACTION WORK_FOLDER REQUEST
// it writes what it makes into WORK_FOLDER and prints one JSON value on standard output; on failure
// it prints {"error": text} and exits with 1.
//
// Lengths of templates, boxes and layers are millimetres; a product page is the template's width ×
// height. "render" reads the request file REQUEST ("input.json") and answers
//   {"products": [{"label", "status": "ready", "filePath", "pages"}], "media": []}
// where `mode` "booth" gives the photo strip, "magnets" one printable magnet sheet (one page of the
// magnet template per photo) and "both" the two. "composite" reads the JSON text REQUEST
// ({"photos", "stickers"}) and answers {"photos": [{"path"}]} with one PNG per photo. Photos are
// decoded with their EXIF rotation applied and scaled to at most 300 dpi in their box.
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
  return sharp(bytes).rotate();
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

function pdfBox(page, box) {
  return {
    x: box.x * POINTS_PER_MM,
    y: page.getHeight() - (box.y + box.height) * POINTS_PER_MM,
    width: box.width * POINTS_PER_MM,
    height: box.height * POINTS_PER_MM,
  };
}

async function drawPicture(doc, page, file, box, asPng) {
  const bytes = asPng ? await pagePng(file, box) : await boxJpeg(file, box);
  const image = asPng ? await doc.embedPng(bytes) : await doc.embedJpg(bytes);
  page.drawImage(image, pdfBox(page, box));
}

function layerText(layer, guestData) {
  if (typeof layer.text === 'string') return layer.text;
  if (layer.type === 'survey' && guestData && Array.isArray(guestData.answers))
    return guestData.answers.map((answer) => String(answer.value ?? '')).join('\n');
  return '';
}

async function drawLayer(doc, page, font, layer, photos, guestData) {
  const box = pdfBox(page, layer);
  if (layer.type === 'image' && typeof layer.assetPath === 'string' && layer.assetPath !== '') {
    await drawPicture(doc, page, layer.assetPath, layer, true);
  } else if (layer.type === 'photo' && photos.length > 0) {
    const index = Number.isInteger(layer.photoIndex) ? layer.photoIndex : 0;
    await drawPicture(doc, page, photos[index % photos.length], layer, false);
  } else if (layer.type === 'signature' && guestData && typeof guestData.signature === 'string') {
    const prefix = 'data:image/png;base64,';
    if (guestData.signature.startsWith(prefix) && guestData.signature.length > prefix.length) {
      const image = await doc.embedPng(Buffer.from(guestData.signature.slice(prefix.length), 'base64'));
      page.drawImage(image, box);
    }
  } else {
    const text = layerText(layer, guestData);
    if (text !== '') {
      const size = finite(layer.fontSize) ? layer.fontSize : Math.max(4, box.height * 0.6);
      page.drawText(text, { x: box.x, y: box.y + box.height - size, size, font, maxWidth: box.width, lineHeight: size * 1.2 });
    }
  }
}

async function drawTemplatePage(doc, font, template, photos, guestData) {
  const page = doc.addPage([template.width * POINTS_PER_MM, template.height * POINTS_PER_MM]);
  if (typeof template.backgroundPath === 'string' && template.backgroundPath !== '')
    await drawPicture(doc, page, template.backgroundPath, { x: 0, y: 0, width: template.width, height: template.height }, false);
  for (const slot of template.slots) {
    const index = Number.isInteger(slot.photoIndex) ? slot.photoIndex : 0;
    if (index < photos.length) await drawPicture(doc, page, photos[index], slot, false);
  }
  for (const layer of template.layers || []) await drawLayer(doc, page, font, layer, photos, guestData);
}

async function newDocument() {
  const { PDFDocument } = require('pdf-lib');
  const doc = await PDFDocument.create();
  doc.registerFontkit(require('@pdf-lib/fontkit'));
  const font = await doc.embedFont(fs.readFileSync(FONT), { subset: true });
  return { doc, font };
}

async function product(work, name, label, pages) {
  const { doc, font } = await newDocument();
  for (const [template, photos, guestData] of pages) await drawTemplatePage(doc, font, template, photos, guestData);
  const filePath = path.join(work, name);
  fs.writeFileSync(filePath, await doc.save());
  return { label, status: 'ready', filePath, pages: doc.getPageCount() };
}

async function render(work, requestFile) {
  const request = JSON.parse(fs.readFileSync(requestFile, 'utf8'));
  const photos = Array.isArray(request.photos) ? request.photos.filter((p) => typeof p === 'string') : [];
  if (photos.length === 0) refuse('No photos selected');
  const mode = typeof request.mode === 'string' ? request.mode : 'booth';
  const guestData = request.guestData || null;
  const products = [];
  if (mode === 'booth' || mode === 'both') {
    checkTemplate(request.boothTemplate);
    products.push(await product(work, 'photo-booth.pdf', 'Photo booth', [[request.boothTemplate, photos, guestData]]));
  }
  if (mode === 'magnets' || mode === 'both') {
    checkTemplate(request.magnetTemplate);
    // A batch sheet holds photos of several guests, each page with its own guest's answers.
    const guestOf = (index) => (Array.isArray(request.photoGuestData) ? request.photoGuestData[index] || null : guestData);
    const pages = photos.map((photo, index) => [request.magnetTemplate, [photo], guestOf(index)]);
    products.push(await product(work, 'magnets.pdf', 'Magnets', pages));
  }
  if (products.length === 0) refuse('Unknown layout mode');
  return { products, media: [] };
}

async function composite(work, requestText) {
  const request = JSON.parse(requestText);
  const sharp = require('sharp');
  const made = [];
  for (const [index, photo] of request.photos.entries()) {
    const base = await (await sharpOf(photo)).raw().toBuffer({ resolveWithObject: true });
    const { width, height } = base.info;
    const layers = [];
    for (const sticker of request.stickers.filter((s) => s.photoIndex === index)) {
      const size = Math.max(1, Math.round(sticker.width * width));
      const image = await (await sharpOf(sticker.assetPath))
        .resize(size, size, { fit: 'inside' })
        .rotate(sticker.rotation, { background: { r: 0, g: 0, b: 0, alpha: 0 } })
        .png()
        .toBuffer({ resolveWithObject: true });
      const left = Math.min(Math.max(0, Math.round(sticker.x * width - image.info.width / 2)), Math.max(0, width - image.info.width));
      const top = Math.min(Math.max(0, Math.round(sticker.y * height - image.info.height / 2)), Math.max(0, height - image.info.height));
      layers.push({ input: image.data, left, top });
    }
    const file = path.join(work, `composite-${index + 1}.png`);
    await sharp(base.data, { raw: base.info }).composite(layers).png().toFile(file);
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
    const text = failure instanceof Refusal ? failure.message : `Layout failed: ${failure.message}`;
    process.stdout.write(JSON.stringify({ error: text }));
    process.exitCode = 1;
  },
);
