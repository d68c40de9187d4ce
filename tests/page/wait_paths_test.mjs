// The list of the functions Asyncify instruments (src/hosts/web/wait_paths.mjs) on a small
// program made for it: every function that can be on the stack at a wait is listed, whatever
// way it is called (directly, through invoke_* with a constant or with a parameter handed on,
// through a pointer the program keeps), and a function that cannot wait is left off where the
// calls show it; and the list's entries reach em++ and the instrumenting pass whole.
//
// Usage: node wait_paths_test.mjs PAGE_DIR SOURCE_DIR   (needs binaryen's wasm-as)
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';

import {RunTest, Step, TestArguments} from './page_driver.mjs';

const [, sourceDir] = TestArguments('wait_paths_test');
const {AsyncifyList, ReadProgram, WaitPaths} =
    await import(path.resolve(sourceDir, 'src/hosts/web/wait_paths.mjs'));

// Slots 1 to 8 of the table; the initial memory keeps slots 3 ($kept) and 6 ($iiQuick) as
// a virtual table would, and $storesPointer keeps slot 8 ($viiWaits). Every other slot is
// only ever a constant or a parameter handed to invoke_*.
const kProgram = `
(module
  (type $vi (func (param i32)))
  (type $ii (func (param i32) (result i32)))
  (type $vii (func (param i32 i32)))
  (import "env" "a" (func $sleep (param i32)))
  (import "env" "b" (func $invoke_vi (param i32 i32)))
  (import "env" "c" (func $invoke_ii (param i32 i32) (result i32)))
  (import "env" "d" (func $present (param i32)))
  (memory 1)
  (table 9 funcref)
  (elem (i32.const 1) $waits $quick $kept $viaParam $iiWaits $iiQuick $library $viiWaits)
  (data (i32.const 16) "\\03\\00\\00\\00\\06\\00\\00\\00")
  (export "callFromScript" (func $exported))
  (func $waits (param i32) (call $sleep (local.get 0)))
  (func $quick (param i32) (call $present (local.get 0)))
  (func $kept (param i32) (call $waits (local.get 0)))
  (func $viaParam (param i32) (call $sleep (i32.const 0)))
  (func $iiWaits (param i32) (result i32) (call $sleep (i32.const 0)) (local.get 0))
  (func $iiQuick (param i32) (result i32) (local.get 0))
  (func $library (param i32) (call_indirect (type $vi) (local.get 0) (i32.const 16)))
  (func $invokesWaits (call $invoke_vi (i32.const 1) (i32.add (i32.const 100) (i32.const 200))))
  (func $invokesQuick (call $invoke_vi (i32.const 2) (i32.const 100)))
  (func $indirectVi (param i32) (call_indirect (type $vi) (i32.const 7) (local.get 0)))
  (func $indirectIi (param i32) (result i32)
    (drop (call $invoke_ii (i32.const 6) (i32.const 100)))
    (call_indirect (type $ii) (i32.const 7) (local.get 0)))
  (func $shared (param i32 i32) (call $invoke_vi (local.get 0) (local.get 1)))
  (func $thunkQuick (call $shared (i32.const 2) (i32.const 9)))
  (func $thunkWaits (call $shared (i32.const 4) (i32.const 9)))
  (func $sharedQuick (param i32) (call $invoke_vi (local.get 0) (i32.const 100)))
  (func $thunkOnlyQuick (call $sharedQuick (i32.const 2)))
  (func $exported (param i32) (call $invoke_vi (local.get 0) (i32.const 100)))
  (func $unknownTarget (param i32) (call $invoke_vi (i32.load (local.get 0)) (i32.const 100)))
  (func $invokesIiWaits (result i32) (call $invoke_ii (i32.const 5) (i32.const 0)))
  (func $viiWaits (param i32 i32) (call $sleep (local.get 1)))
  (func $storesPointer (i32.store (i32.const 32) (i32.const 8)))
  (func $indirectVii (param i32)
    (call_indirect (type $vii) (i32.const 100) (i32.const 200) (local.get 0)))
  (func $blocks (param i32) (result i32)
    (block $out (result i32)
      (drop (br_if $out (i32.const 300) (local.get 0)))
      (drop (i32.const 3))
      (call $invoke_vi (i32.const 2) (if (result i32) (local.get 0) (then (i32.const 100))
                                             (else (i32.const 200))))
      (i32.const 0)))
)`;
const kImports = new Map([['a', '_emscripten_sleep'], ['b', 'invoke_vi'], ['c', 'invoke_ii'],
                          ['d', 'molvek_present']]);

function Assemble(text) {
  const folder = mkdtempSync(path.join(tmpdir(), 'molvek-wait-paths-'));
  try {
    writeFileSync(path.join(folder, 'program.wat'), text);
    execFileSync('wasm-as', ['-g', path.join(folder, 'program.wat'), '-o',
                             path.join(folder, 'program.wasm')]);
    return readFileSync(path.join(folder, 'program.wasm'));
  } finally {
    rmSync(folder, {recursive: true, force: true});
  }
}

async function Main() {
  const program = ReadProgram(Assemble(kProgram), null, kImports);
  const Listed = (own) => new Set(WaitPaths(program, own).map((i) => program.functions[i].name));

  Step('every function that can wait is listed, and those the calls show cannot are not');
  const listed = Listed((f) => f.name !== 'library');
  const waiting = ['waits', 'kept', 'viaParam', 'iiWaits', 'invokesWaits', 'indirectVi', 'shared',
                   'thunkQuick', 'thunkWaits', 'exported', 'unknownTarget', 'invokesIiWaits',
                   'viiWaits', 'indirectVii'];
  for (const name of waiting) assert.ok(listed.has(name), `${name} can wait`);
  // $blocks hands slot 2 ($quick) to invoke_vi; the 8 and 3 before it are not its argument.
  const idle = ['quick', 'iiQuick', 'invokesQuick', 'indirectIi', 'sharedQuick',
                'thunkOnlyQuick', 'blocks', 'library', 'storesPointer'];
  for (const name of idle) assert.ok(!listed.has(name), `${name} cannot wait`);
  assert.equal(listed.size, waiting.length, [...listed].join(' '));

  Step('an indirect call of the program\'s own code is followed; a library\'s is not');
  assert.ok(Listed(() => true).has('library'), 'its own code\'s indirect call reaches $kept');

  Step('the list\'s entries reach em++ and the pass whole');
  const names = ['a::f(int, int)', 'b::g() const', 'c::h().1', 'bool d::operator<(e, e)',
                 'f::operator->()', 'g<int, h>::i(j*, k)'];
  const list = AsyncifyList({functions: names.map((name) => ({name, named: true}))},
                            names.map((_, i) => i));
  assert.deepEqual(list, ['a::f(int, int)', 'b::g() const', 'bool d::operator*', 'c::h()*',
                          'f::operator-*', 'g<int, h>::i(j*, k)']);
  console.log('wait paths test passed');
}

RunTest('wait paths', Main);
