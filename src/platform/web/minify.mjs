// Shortens one of the page's scripts for the download (terser: no comments, no white space,
// short local names), its behaviour unchanged.
//
// The program's script (--program: emscripten's output, with the page's own scripts in it) is
// first closed in a function of its own, so that its top-level names are local and can be
// shortened too. It takes the page's Module, which loader.js sets up on the window before it
// runs the script, as the function's parameter.
//
// Usage: node minify.mjs IN OUT [--program]   (npm ci in this folder first)
import {readFileSync, writeFileSync} from 'node:fs';

import {minify} from 'terser';

const [input, output, kind] = process.argv.slice(2);
if (!input || !output || (kind !== undefined && kind !== '--program')) {
  console.error('usage: node minify.mjs IN OUT [--program]');
  process.exit(2);
}
let code = readFileSync(input, 'utf8');
if (kind === '--program') code = `(function (Module) {\n${code}\n})(self.Module);\n`;
try {
  const result = await minify(code, {
    ecma: 2017,
    compress: {passes: 2},
    mangle: true,
    format: {comments: false},
  });
  writeFileSync(output, result.code);
} catch (error) {
  console.error(`minify.mjs: ${input}: ${error.message}`);
  process.exit(1);
}
