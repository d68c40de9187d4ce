// The page's own gzip unpacker (inflate.js, for a browser without DecompressionStream), under
// node against its zlib: every kind of DEFLATE block (stored, fixed and dynamic codes, long
// and overlapping copies) and every header field unpack to the very bytes, the page's own
// packed files included; and a file that is cut short, changed or followed by more bytes is
// refused, never unpacked wrong and never left running.
//
// Usage: node inflate_test.mjs PAGE_DIR SOURCE_DIR
import assert from 'node:assert/strict';
import {readdirSync, readFileSync} from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import {constants, crc32, deflateRawSync, gunzipSync, gzipSync} from 'node:zlib';

import {RunTest, Step, TestArguments} from './page_driver.mjs';

const [pageDir, sourceDir] = TestArguments('inflate_test');

const context = {};
context.self = context;
vm.runInNewContext(readFileSync(path.join(sourceDir, 'src/hosts/web/page/inflate.js'), 'utf8'),
                   context);
const Gunzip = context.molvekGunzip;
// How it refuses a file (its Error is of the script's own realm).
const kRefusal = /not a sound gzip file: /;

// A reproducible stream of pseudo-random bytes.
function Random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state >>> 24;
  };
}

function Samples() {
  const next = Random(31);
  const text = Buffer.from('Five in a row against the computer, on a board of 19 x 19. '.repeat(400));
  const noise = Buffer.from(Array.from({length: 70000}, next));
  // Words from a small alphabet: many short copies from near and far.
  const words = Buffer.from(Array.from({length: 90000}, () => 97 + (next() % 5)));
  const runs = Buffer.alloc(100000, 7);  // one long overlapping copy after another
  return {empty: Buffer.alloc(0), one: Buffer.from([42]), text, noise, words, runs};
}

function Matches(input, packed, what) {
  const unpacked = Gunzip(new Uint8Array(packed));
  assert.ok(Buffer.from(unpacked).equals(input), what);
}

async function Main() {
  const samples = Samples();
  const kinds = [
    ['stored blocks', {level: 0}],
    ['fixed codes', {level: 6, strategy: constants.Z_FIXED}],
    ['dynamic codes', {level: 9}],
    ['codes without copies', {level: 6, strategy: constants.Z_HUFFMAN_ONLY}],
    ['copies of the last byte', {level: 6, strategy: constants.Z_RLE}],
    ['a small window', {level: 1, windowBits: 9}],
  ];
  Step('every kind of block unpacks to the very bytes');
  for (const [kind, options] of kinds) {
    for (const [name, input] of Object.entries(samples)) {
      Matches(input, gzipSync(input, options), `${name}, ${kind}`);
    }
  }

  Step('the page\'s own packed files unpack as zlib unpacks them');
  const packedFiles = readdirSync(pageDir).filter((name) => name.endsWith('.gz'));
  assert.ok(packedFiles.length >= 3, 'the page has its packed files');
  for (const name of packedFiles) {
    const packed = readFileSync(path.join(pageDir, name));
    Matches(gunzipSync(packed), packed, name);
  }

  Step('a header with extra fields, a name, a comment and its own CRC');
  {
    const input = samples.text;
    const body = deflateRawSync(input);
    const trailer = Buffer.alloc(8);
    trailer.writeUInt32LE(crc32(input), 0);
    trailer.writeUInt32LE(input.length, 4);
    const fields = Buffer.concat([
      Buffer.from([0x1F, 0x8B, 8, 4 | 8 | 16 | 2, 0, 0, 0, 0, 0, 3]),
      Buffer.from([3, 0, 1, 2, 3]),  // extra fields: 3 bytes
      Buffer.from('board.txt\0'), Buffer.from('a comment\0'),
    ]);
    const headerCrc = Buffer.alloc(2);
    headerCrc.writeUInt16LE(crc32(fields) & 0xFFFF);
    const header = Buffer.concat([fields, headerCrc]);
    const packed = Buffer.concat([header, body, trailer]);
    assert.ok(gunzipSync(packed).equals(input), 'zlib reads the file made here');
    Matches(input, packed, 'every header field');
  }

  Step('a file cut short, changed or followed by more bytes is refused');
  {
    const input = samples.words.subarray(0, 3000);
    const packed = gzipSync(input, {level: 9});
    for (let length = 0; length < packed.length; ++length) {
      assert.throws(() => Gunzip(new Uint8Array(packed.subarray(0, length))), kRefusal,
                    `cut to ${length} bytes`);
    }
    assert.throws(() => Gunzip(new Uint8Array(Buffer.concat([packed, Buffer.from([0])]))),
                  kRefusal, 'a byte after its end');
    const next = Random(7);
    for (let trial = 0; trial < 1000; ++trial) {
      const changed = Buffer.from(packed);
      const at = next() * 256 + next();
      changed[at % changed.length] ^= 1 << (next() % 8);
      let unpacked = null;
      try {
        unpacked = Gunzip(new Uint8Array(changed));
      } catch (error) {
        assert.match(String(error && error.message), kRefusal, 'refused with its own words');
        continue;
      }
      // A change only the header's unchecked fields can take (its time, flags for the system).
      assert.ok(Buffer.from(unpacked).equals(input), `a changed bit ${at % changed.length}`);
    }
  }
  console.log('inflate test passed');
}

RunTest('inflate', Main);
