// What the page's download holds, by function and by library: the WebAssembly's code by
// function (its size in the code section, named by em++'s symbol map) and by the library the
// function belongs to, and the program's script by the page's own scripts in it against
// emscripten's part, each as the page ships it (shortened by terser, packed by gzip -9).
//
// Usage: node bench/web_size_profile.mjs PROGRAM_DIR SOURCE_DIR [COUNT]
//   PROGRAM_DIR: the page's program as the linker left it (molvek.wasm, molvek.js and
//   molvek.js.symbols: build-web/page-program); COUNT: how many functions to list (25).
import {createRequire} from 'node:module';
import {readdirSync, readFileSync} from 'node:fs';
import path from 'node:path';
import {gzipSync} from 'node:zlib';

const [programDir, sourceDir, countArgument] = process.argv.slice(2);
if (!programDir || !sourceDir) {
  console.error('usage: node bench/web_size_profile.mjs PROGRAM_DIR SOURCE_DIR [COUNT]');
  process.exit(2);
}
const kListed = Number(countArgument) || 25;

function Kb(bytes) {
  return `${(bytes / 1024).toFixed(1)} KB`;
}

function Unsigned(bytes, at) {
  let value = 0;
  let scale = 1;
  for (;;) {
    const byte = bytes[at.at++];
    value += (byte & 0x7f) * scale;
    if (!(byte & 0x80)) return value;
    scale *= 128;
  }
}

// The WebAssembly's sections by size, and the size of each function's body by its index.
function ReadSizes(bytes) {
  const at = {at: 8};
  const sections = [];
  const bodies = [];
  let imports = 0;
  const kNames = ['custom', 'type', 'import', 'function', 'table', 'memory', 'global', 'export',
                  'start', 'element', 'code', 'data', 'data count'];
  while (at.at < bytes.length) {
    const id = bytes[at.at++];
    const size = Unsigned(bytes, at);
    const end = at.at + size;
    sections.push([kNames[id] || `section ${id}`, size]);
    if (id === 2) {
      for (let count = Unsigned(bytes, at); count > 0; --count) {
        for (let name = 0; name < 2; ++name) {  // the module's and the field's
          const length = Unsigned(bytes, at);
          at.at += length;
        }
        const kind = bytes[at.at++];
        if (kind === 0) {
          Unsigned(bytes, at);
          ++imports;
        } else if (kind === 1 || kind === 2) {
          if (kind === 1) ++at.at;
          const flags = bytes[at.at++];
          Unsigned(bytes, at);
          if (flags & 1) Unsigned(bytes, at);
        } else {
          at.at += 2;
        }
      }
    } else if (id === 10) {
      for (let count = Unsigned(bytes, at); count > 0; --count) {
        const size = Unsigned(bytes, at);
        bodies.push({index: imports + bodies.length, size});
        at.at += size;
      }
    }
    at.at = end;
  }
  return {sections, bodies};
}

function ReadSymbols(text) {
  const names = new Map();
  for (const line of text.split('\n')) {
    const colon = line.indexOf(':');
    if (colon < 1) continue;
    names.set(Number(line.slice(0, colon)), line.slice(colon + 1).replace(
        /\\([0-9a-f]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16))));
  }
  return names;
}

// The library a function belongs to, by its name: the program's own code, the C++ standard
// library (its templates included, whatever they are instantiated for), its ABI and
// exceptions, the C library and the allocator, and what emscripten and Asyncify add.
function Library(name) {
  const bare = name.replace(/^byn\$mgfn-shared\$/, '');
  if (/^(asyncify_|dynCall_|legalstub\$|legalfunc\$|stack|emscripten_stack|__wasm_|__set_stack|__errno_location$|_emscripten)/.test(bare)) {
    return 'emscripten and Asyncify';
  }
  if (/^(__cxa_|__cxxabiv1::|__dynamic_cast|__gxx_personality|std::terminate|__cxx_global)/.test(bare) ||
      /(^| )(std::type_info|typeinfo)/.test(bare)) {
    return 'C++ ABI and exceptions (libc++abi)';
  }
  if (/^(\(anonymous namespace\)::|main$|__original_main$)|^([\w:<>, *&()]* )?molvek::/.test(bare) &&
      !/^(std::|void std::|bool std::|decltype)/.test(bare)) {
    return 'the program (molvek::, main)';
  }
  if (/std::__2::(__fs|filesystem)/.test(bare)) return 'C++ filesystem (libc++)';
  if (/std::|^operator (new|delete)/.test(bare)) return 'C++ standard library (libc++)';
  if (/^(em|dl)malloc|^(emscripten_builtin_)?(malloc|free|realloc|calloc|memalign)|^(dispose_chunk|sbrk|claim_more_memory|allocate_memory|attempt_allocate)/.test(bare)) {
    return 'the allocator';
  }
  return 'C library (musl) and compiler run time';
}

function Profile() {
  const wasm = readFileSync(path.join(programDir, 'molvek.wasm'));
  const names = ReadSymbols(readFileSync(path.join(programDir, 'molvek.js.symbols'), 'utf8'));
  const {sections, bodies} = ReadSizes(wasm);
  console.log(`molvek.wasm: ${Kb(wasm.length)}, ${Kb(gzipSync(wasm, {level: 9}).length)} gzip`);
  console.log('  by section: ' + sections.filter(([, size]) => size > 256)
      .map(([name, size]) => `${name} ${Kb(size)}`).join(', '));
  const code = bodies.reduce((sum, body) => sum + body.size, 0);
  const byLibrary = new Map();
  for (const body of bodies) {
    const library = Library(names.get(body.index) || '');
    const entry = byLibrary.get(library) || {size: 0, count: 0};
    entry.size += body.size;
    entry.count += 1;
    byLibrary.set(library, entry);
  }
  console.log(`  code by library (${Kb(code)} in ${bodies.length} functions):`);
  for (const [library, {size, count}] of [...byLibrary].sort((a, b) => b[1].size - a[1].size)) {
    console.log(`    ${Kb(size).padStart(9)} ${(100 * size / code).toFixed(1).padStart(5)} %` +
                `  ${String(count).padStart(5)} functions  ${library}`);
  }
  console.log(`  the ${kListed} largest functions:`);
  for (const body of [...bodies].sort((a, b) => b.size - a.size).slice(0, kListed)) {
    const name = names.get(body.index) || `function ${body.index}`;
    console.log(`    ${String(body.size).padStart(7)} B  ${name.length > 110 ? name.slice(0, 107) + '...' : name}`);
  }
}

// The program's script: each of the page's own scripts shortened as the build does, and
// emscripten's part as what is left of the whole.
async function ScriptProfile() {
  const require = createRequire(path.resolve(sourceDir, 'src/hosts/web/package.json'));
  const {minify} = require('terser');
  const Shortened = async (code) => (await minify(code, {ecma: 2017, compress: {passes: 2},
                                                         mangle: true})).code;
  const whole = await Shortened(`(function (Module) {\n${readFileSync(path.join(programDir,
      'molvek.js'), 'utf8')}\n})(self.Module);\n`);
  const gzip = (text) => gzipSync(Buffer.from(text), {level: 9}).length;
  console.log(`molvek.js shortened: ${Kb(whole.length)}, ${Kb(gzip(whole))} gzip`);
  // Every script of page/ is in the program (--pre-js) but the loader and the unpacker.
  const pageFolder = path.join(sourceDir, 'src/hosts/web/page');
  const scripts = readdirSync(pageFolder).filter(
      (name) => name.endsWith('.js') && !['loader.js', 'inflate.js'].includes(name)).sort();
  let own = 0;
  for (const name of scripts) {
    const shortened = await Shortened(readFileSync(path.join(pageFolder, name), 'utf8'));
    own += shortened.length;
    console.log(`  ${name.padEnd(18)} ${Kb(shortened.length).padStart(9)}`);
  }
  console.log(`  ${'emscripten\'s part'.padEnd(18)} ${Kb(whole.length - own).padStart(9)}` +
              '   (the run time, its file system, the exports, Asyncify)');
}

Profile();
await ScriptProfile();
