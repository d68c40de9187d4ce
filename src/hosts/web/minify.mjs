// Shortens one of the page's scripts for the download (terser: no comments, no white space,
// short local names), its behaviour unchanged.
//
//  node minify.mjs IN OUT               the script shortened
//  node minify.mjs IN OUT --program     the program's script (emscripten's output, with the
//      page's own scripts in it), first closed in a function of its own so that its top-level
//      names are local and can be shortened too; it takes the page's Module, which loader.js
//      sets up on the window before it runs the script, as the function's parameter
//  node minify.mjs IN OUT --page PAGE   PAGE (the page's HTML) with the script shortened in
//      the place of its <script src="IN's name"></script>: it runs as soon as the page is
//      read, with no request of its own
//
// (npm ci in this folder first.)
import {readFileSync, writeFileSync} from 'node:fs';
import path from 'node:path';

import {minify} from 'terser';

function Usage() {
  console.error('usage: node minify.mjs IN OUT [--program | --page PAGE]');
  process.exit(2);
}

const [input, output, kind, page] = process.argv.slice(2);
if (!input || !output || (kind !== undefined && kind !== '--program' && kind !== '--page') ||
    (kind === '--page') !== (page !== undefined)) {
  Usage();
}
try {
  let code = readFileSync(input, 'utf8');
  if (kind === '--program') code = `(function (Module) {\n${code}\n})(self.Module);\n`;
  const result = await minify(code, {
    ecma: 2017,
    compress: {passes: 2},
    mangle: true,
    format: {comments: false},
  });
  if (kind !== '--page') {
    writeFileSync(output, result.code);
  } else {
    const tag = `<script src="${path.basename(input)}"></script>`;
    const html = readFileSync(page, 'utf8');
    if (html.split(tag).length !== 2) throw new Error(`${page} has no single ${tag}`);
    // The script's text must not end the element it stands in.
    if (/<\/script|<!--/i.test(result.code)) throw new Error('the script holds </script or <!--');
    writeFileSync(output, html.replace(tag, () => `<script>${result.code}</script>`));
  }
} catch (error) {
  console.error(`minify.mjs: ${input}: ${error.message}`);
  process.exit(1);
}
