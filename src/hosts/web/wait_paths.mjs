// Lists the functions of the page's program that can be on the stack while it waits for the
// browser, for Asyncify to instrument (-sASYNCIFY_ONLY=@list) and no others: every function
// on the list costs the download about its own size again, and a function left off that does
// wait stops the page with "unreachable".
//
// It reads the program as the page's link makes it, optimised (so that the list names the
// very functions the instrumenting pass sees, which comes after the optimiser), with the
// names the optimiser gave its functions (em++ --emit-symbol-map), the script's table of the
// functions it lends the program (which import is which), and the linker's map of that link
// (which function came from which file); and follows every call back from the imports that
// wait:
//  - a direct call;
//  - a call through the page's script that lets a C++ exception pass (invoke_<signature>,
//    whose first argument is the function to call): to that function where the argument is
//    a constant, else to every function of the table with that signature;
//  - an indirect call (a virtual function, a function object): to every function of the
//    table with its signature, for the program's own code. An indirect call that the C and
//    C++ libraries make is taken to reach no wait: they call back into the program only
//    where it cannot wait (a comparison, an exception's destructor, an exit handler).
// So the list holds every function that can wait whatever the program's code; only a new
// kind of waiting import (one emscripten lists as such) would have to be added to
// kWaitingImports.
//
// Usage: node wait_paths.mjs PROGRAM OWN_FOLDER LIST.json
//   PROGRAM: the link's output without its suffix: PROGRAM.wasm, PROGRAM.js, em++'s symbol
//   map PROGRAM.js.symbols and the linker's map PROGRAM.map (wasm-ld --print-map);
//   OWN_FOLDER: the build folder, where the program's own objects and libraries are (the C
//   and C++ libraries lie elsewhere).
import {readFileSync, writeFileSync} from 'node:fs';

// The imports through which the program gives control back to the browser and is resumed,
// by the names of the script's functions behind them: emscripten's own (its list of Asyncify
// imports for this version) and every EM_ASYNC_JS function, which it names __asyncjs__*.
const kWaitingImports = [
  '_emscripten_sleep', '_emscripten_wget', '_emscripten_wget_data', '_emscripten_idb_load',
  '_emscripten_idb_store', '_emscripten_idb_delete', '_emscripten_idb_exists',
  '_emscripten_idb_load_blob', '_emscripten_idb_store_blob', '_SDL_Delay',
  '_emscripten_scan_registers', '_emscripten_lazy_load_code', '_emscripten_fiber_swap',
  '_fd_sync', '___wasi_fd_sync', '__emval_await', '__dlopen_js', /^__asyncjs__/,
];
// invoke_<return><parameters>: v void, i i32, j i64, f f32, d f64.
const kInvokePrefix = 'invoke_';

class Reader {
  constructor(bytes, at = 0, end = bytes.length) {
    this.bytes = bytes;
    this.at = at;
    this.end = end;
  }
  Byte() {
    if (this.at >= this.end) throw new Error(`the program ends early at byte ${this.at}`);
    return this.bytes[this.at++];
  }
  Unsigned() {
    let value = 0;
    let scale = 1;
    for (;;) {
      const byte = this.Byte();
      value += (byte & 0x7f) * scale;
      if (!(byte & 0x80)) return value;
      scale *= 128;
    }
  }
  Signed32() {
    let value = 0;
    let shift = 0;
    let byte;
    do {
      byte = this.Byte();
      if (shift < 32) value |= (byte & 0x7f) << shift;
      shift += 7;
    } while (byte & 0x80);
    if (shift < 32 && (byte & 0x40)) value |= -1 << shift;
    return value | 0;
  }
  SkipLeb() {
    while (this.Byte() & 0x80) {}
  }
  Skip(count) {
    this.at += count;
    if (this.at > this.end) throw new Error('the program ends early');
  }
  Name() {
    const length = this.Unsigned();
    const text = new TextDecoder().decode(this.bytes.subarray(this.at, this.at + length));
    this.Skip(length);
    return text;
  }
}

const kValueLetters = {0x7f: 'i', 0x7e: 'j', 0x7d: 'f', 0x7c: 'd'};

function Signature(type) {
  const letter = (code) => kValueLetters[code] || `?${code}`;
  return (type.results.length ? type.results.map(letter).join('') : 'v') +
         type.params.map(letter).join('');
}

function SkipLimits(reader) {
  const flags = reader.Byte();
  reader.Unsigned();
  if (flags & 1) reader.Unsigned();
}

// An initialiser expression, up to its end: the functions it names (ref.func) and the value
// of its i32.const, if any.
function ReadExpression(reader) {
  const functions = [];
  let value = null;
  for (;;) {
    const op = reader.Byte();
    if (op === 0x0b) return {functions, value};
    if (op === 0x41) value = reader.Signed32();
    else if (op === 0x42) reader.SkipLeb();
    else if (op === 0x23) reader.Unsigned();
    else if (op === 0xd2) functions.push(reader.Unsigned());
    else if (op === 0xd0) reader.Byte();
    else throw new Error(`unknown initialiser instruction 0x${op.toString(16)}`);
  }
}

// How many values each instruction without immediates of interest takes from the stack and
// gives back: [taken, given].
const kStackEffects = new Map();
function Effects(first, last, taken, given) {
  for (let op = first; op <= last; ++op) kStackEffects.set(op, [taken, given]);
}
Effects(0x00, 0x01, 0, 0);   // unreachable (handled apart), nop
Effects(0x1a, 0x1a, 1, 0);   // drop
Effects(0x1b, 0x1b, 3, 1);   // select
Effects(0x28, 0x35, 1, 1);   // loads
Effects(0x36, 0x3e, 2, 0);   // stores
Effects(0x3f, 0x3f, 0, 1);   // memory.size
Effects(0x40, 0x40, 1, 1);   // memory.grow
Effects(0x45, 0x45, 1, 1);   // i32.eqz
Effects(0x46, 0x4f, 2, 1);   // i32 comparisons
Effects(0x50, 0x50, 1, 1);   // i64.eqz
Effects(0x51, 0x5a, 2, 1);   // i64 comparisons
Effects(0x5b, 0x66, 2, 1);   // f32 and f64 comparisons
Effects(0x67, 0x69, 1, 1);   // i32 clz ctz popcnt
Effects(0x6a, 0x78, 2, 1);   // i32 arithmetic
Effects(0x79, 0x7b, 1, 1);   // i64 clz ctz popcnt
Effects(0x7c, 0x8a, 2, 1);   // i64 arithmetic
Effects(0x8b, 0x91, 1, 1);   // f32 unary
Effects(0x92, 0x98, 2, 1);   // f32 binary
Effects(0x99, 0x9f, 1, 1);   // f64 unary
Effects(0xa0, 0xa6, 2, 1);   // f64 binary
Effects(0xa7, 0xc4, 1, 1);   // conversions, sign extensions
Effects(0xd1, 0xd1, 1, 1);   // ref.is_null

// The calls out of one function body: each direct call with what is known of its arguments
// (a constant's value, {param: i} for the body's own parameter i, else null), the type of
// each indirect call, the constants whose value the body keeps or hands on otherwise
// (`escaped`: a function's slot in the table, where one is, taken as a pointer to it), and
// which of its parameters it keeps or hands on otherwise (`escapedParams`) or changes
// (`changedParams`). Follows the operand stack through the body for that; past an
// instruction that never ends (br, return, unreachable) the rest of the block is not reached.
function ReadCalls(reader, ownType, functionType, types) {
  const direct = [];
  const indirect = [];
  const escaped = new Set();
  const escapedParams = new Set();
  const changedParams = new Set();
  const Escape = (values) => {
    for (const value of values) {
      if (typeof value === 'number') escaped.add(value);
      else if (value !== null) escapedParams.add(value.param);
    }
  };
  for (let groups = reader.Unsigned(); groups > 0; --groups) {
    reader.Unsigned();
    reader.Byte();
  }
  const stack = [];
  // Per open block: the stack height at its start, its results, whether the rest is reached.
  const blocks = [{height: 0, results: ownType.results.length, reached: true}];
  // The reader checks itself where it can: in code that is reached, an instruction never
  // takes more than its block gave it, and a block ends with just its results.
  const Lost = () => new Error('the reader lost track of the operand stack (an instruction ' +
                               'it takes wrongly)');
  const Take = (count) => {
    const block = blocks[blocks.length - 1];
    const taken = [];
    for (let i = 0; i < count; ++i) {
      if (stack.length > block.height) taken.unshift(stack.pop());
      else if (block.reached) throw Lost();
      else taken.unshift(null);
    }
    return taken;
  };
  const Ends = (block) => {
    if (block.reached && stack.length !== block.height + block.results) throw Lost();
  };
  const Give = (count, value = null) => {
    for (let i = 0; i < count; ++i) stack.push(value);
  };
  const Drop = (height) => {
    Escape(stack.splice(height));
  };
  const BlockType = () => {
    const kind = reader.bytes[reader.at];
    if (kind === 0x40) {
      reader.Byte();
      return {params: 0, results: 0};
    }
    if (kind >= 0x6f && kind <= 0x7f) {
      reader.Byte();
      return {params: 0, results: 1};
    }
    const type = types[reader.Signed32()];
    return {params: type.params.length, results: type.results.length};
  };
  const Open = (type) => {
    const params = Take(type.params);
    Escape(params);
    blocks.push({height: stack.length, results: type.results, params: type.params,
                 reached: true});
    stack.push(...params);
  };
  const EndOfReach = () => {
    const block = blocks[blocks.length - 1];
    Drop(block.height);
    block.reached = false;
  };
  while (reader.at < reader.end) {
    const op = reader.Byte();
    if (op === 0x10 || op === 0x12) {
      const callee = reader.Unsigned();
      const type = functionType(callee);
      direct.push({callee, args: Take(type.params.length)});
      if (op === 0x12) EndOfReach();
      else Give(type.results.length);
    } else if (op === 0x11 || op === 0x13) {
      const typeIndex = reader.Unsigned();
      reader.Unsigned();
      indirect.push(typeIndex);
      Escape(Take(types[typeIndex].params.length + 1));
      if (op === 0x13) EndOfReach();
      else Give(types[typeIndex].results.length);
    } else if (op === 0x02 || op === 0x03) {
      Open(BlockType());
    } else if (op === 0x04) {
      Escape(Take(1));
      Open(BlockType());
    } else if (op === 0x05) {
      const block = blocks[blocks.length - 1];
      Ends(block);
      Drop(block.height);
      Give(block.params);
      block.reached = true;
    } else if (op === 0x0b) {
      const block = blocks.pop();
      Ends(block);
      Drop(block.height);
      if (blocks.length === 0) break;
      Give(block.results);
    } else if (op === 0x0c || op === 0x0e || op === 0x0f || op === 0x00) {
      if (op === 0x0c) reader.Unsigned();
      if (op === 0x0e) {
        for (let count = reader.Unsigned(); count >= 0; --count) reader.Unsigned();
      }
      EndOfReach();
    } else if (op === 0x0d) {
      reader.Unsigned();
      Escape(Take(1));
    } else if (op === 0x20) {
      const local = reader.Unsigned();
      Give(1, local < ownType.params.length ? {param: local} : null);
    } else if (op === 0x21) {
      changedParams.add(reader.Unsigned());
      Escape(Take(1));
    } else if (op === 0x22) {
      changedParams.add(reader.Unsigned());
      Give(1, Take(1)[0]);
    } else if (op === 0x23) {
      reader.Unsigned();
      Give(1);
    } else if (op === 0x24) {
      reader.Unsigned();
      Escape(Take(1));
    } else if (op === 0x1c) {
      reader.Skip(reader.Unsigned());
      Escape(Take(3));
      Give(1);
    } else if (op >= 0x28 && op <= 0x3e) {
      reader.Unsigned();
      reader.Unsigned();
      const [taken, given] = kStackEffects.get(op);
      Escape(Take(taken));
      Give(given);
    } else if (op === 0x3f || op === 0x40) {
      reader.Byte();
      const [taken, given] = kStackEffects.get(op);
      Escape(Take(taken));
      Give(given);
    } else if (op === 0x41) {
      Give(1, reader.Signed32());
    } else if (op === 0x42) {
      reader.SkipLeb();
      Give(1);
    } else if (op === 0x43 || op === 0x44) {
      reader.Skip(op === 0x43 ? 4 : 8);
      Give(1);
    } else if (op === 0xd0 || op === 0xd2) {
      if (op === 0xd0) reader.Byte();
      else reader.Unsigned();
      Give(1);
    } else if (op === 0xfc) {
      const sub = reader.Unsigned();
      // trunc_sat; memory.init, data.drop, memory.copy, memory.fill; table.init, elem.drop,
      // table.copy, table.grow, table.size, table.fill: [immediates, taken, given].
      const kinds = [[0, 1, 1], [0, 1, 1], [0, 1, 1], [0, 1, 1], [0, 1, 1], [0, 1, 1],
                     [0, 1, 1], [0, 1, 1], [2, 3, 0], [1, 0, 0], [2, 3, 0], [1, 3, 0],
                     [2, 3, 0], [1, 0, 0], [2, 3, 0], [1, 2, 1], [1, 0, 1], [1, 3, 0]];
      if (sub >= kinds.length) throw new Error(`unknown instruction 0xfc ${sub}`);
      const [immediates, taken, given] = kinds[sub];
      for (let i = 0; i < immediates; ++i) reader.Unsigned();
      Escape(Take(taken));
      Give(given);
    } else if (kStackEffects.has(op)) {
      const [taken, given] = kStackEffects.get(op);
      Escape(Take(taken));
      Give(given);
    } else {
      throw new Error(`unknown instruction 0x${op.toString(16)} (a newer emscripten: teach ` +
                      'this reader its instructions)');
    }
  }
  return {direct, indirect, escaped, escapedParams, changedParams};
}

// The names of a symbol map ("index:name" lines), as the optimiser writes them (escaped:
// "\\28" for "("), taken back to the program's own text.
export function ReadSymbols(text) {
  const names = new Map();
  for (const line of text.split('\n')) {
    const colon = line.indexOf(':');
    if (colon < 1) continue;
    names.set(Number(line.slice(0, colon)), line.slice(colon + 1).replace(
        /\\([0-9a-f]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16))));
  }
  return names;
}

// Which of the script's functions each import of the program is: the script's table of
// them, `asmLibraryArg = {"field": function, ...}`.
export function ReadImportTable(script) {
  const table = /\basmLibraryArg\s*=\s*\{([^}]*)\}/.exec(script);
  if (!table) throw new Error('the script has no table of the functions it lends the program');
  const imports = new Map();
  for (const entry of table[1].matchAll(/["']?([\w$]+)["']?\s*:\s*([\w$]+)/g)) {
    imports.set(entry[1], entry[2]);
  }
  return imports;
}

// The program's types, functions (by index: name, type; for an import, the field it is
// imported by and the script's function behind it; for a defined function, its calls) and
// table (slot to function). Names come from `symbols` where given, else from the program's
// own name section.
export function ReadProgram(bytes, symbols = null, importTable = null) {
  if (bytes.length < 8 || bytes.readUInt32LE(0) !== 0x6d736100) {
    throw new Error('not a WebAssembly program');
  }
  const reader = new Reader(bytes, 8);
  const types = [];
  const functions = [];  // {name, named, type, import?, calls?}
  const table = new Map();  // slot -> function
  const dataWords = new Set();  // every aligned 32-bit word of the initial memory
  const exported = new Set();
  while (reader.at < reader.end) {
    const id = reader.Byte();
    const size = reader.Unsigned();
    const section = new Reader(bytes, reader.at, reader.at + size);
    reader.Skip(size);
    if (id === 1) {
      for (let count = section.Unsigned(); count > 0; --count) {
        if (section.Byte() !== 0x60) throw new Error('unknown kind of type');
        const params = Array.from({length: section.Unsigned()}, () => section.Byte());
        const results = Array.from({length: section.Unsigned()}, () => section.Byte());
        types.push({params, results});
      }
    } else if (id === 2) {
      for (let count = section.Unsigned(); count > 0; --count) {
        const module = section.Name();
        const field = section.Name();
        const kind = section.Byte();
        if (kind === 0) {
          functions.push({name: field, import: field, type: section.Unsigned()});
        } else if (kind === 1) {
          section.Byte();
          SkipLimits(section);
        } else if (kind === 2) {
          SkipLimits(section);
        } else if (kind === 3) {
          section.Skip(2);
        } else if (kind === 4) {
          section.Byte();
          section.Unsigned();
        } else {
          throw new Error(`unknown kind of import ${kind}`);
        }
      }
    } else if (id === 3) {
      for (let count = section.Unsigned(); count > 0; --count) {
        functions.push({name: `function ${functions.length}`, type: section.Unsigned()});
      }
    } else if (id === 9) {
      for (let count = section.Unsigned(); count > 0; --count) {
        const flags = section.Unsigned();
        if (flags & 2 && !(flags & 1)) section.Unsigned();
        const offset = flags & 1 ? null : ReadExpression(section).value;
        if (flags & 3) section.Byte();
        const entries = section.Unsigned();
        for (let i = 0; i < entries; ++i) {
          const index = flags & 4 ? ReadExpression(section).functions[0] : section.Unsigned();
          // A passive or declared segment fills no slot a constant could name.
          table.set(offset === null ? `passive ${table.size}` : offset + i, index);
        }
      }
    } else if (id === 10) {
      const first = functions.findIndex((f) => !f.import);
      const functionType = (index) => types[functions[index].type];
      const count = section.Unsigned();
      for (let i = 0; i < count; ++i) {
        const body = section.Unsigned();
        functions[first + i].calls = ReadCalls(new Reader(bytes, section.at, section.at + body),
                                               functionType(first + i), functionType, types);
        section.Skip(body);
      }
    } else if (id === 7) {
      for (let count = section.Unsigned(); count > 0; --count) {
        section.Name();
        const kind = section.Byte();
        const index = section.Unsigned();
        if (kind === 0) exported.add(index);
      }
    } else if (id === 11) {
      for (let count = section.Unsigned(); count > 0; --count) {
        const flags = section.Unsigned();
        if (flags & 2) section.Unsigned();
        const offset = flags & 1 ? 0 : ReadExpression(section).value || 0;
        const length = section.Unsigned();
        const data = bytes.subarray(section.at, section.at + length);
        section.Skip(length);
        for (let at = (4 - (offset % 4)) % 4; at + 4 <= length; at += 4) {
          dataWords.add(data.readInt32LE(at));
        }
      }
    } else if (id === 0 && section.Name() === 'name') {
      while (section.at < section.end) {
        const sub = section.Byte();
        const length = section.Unsigned();
        const names = new Reader(bytes, section.at, section.at + length);
        section.Skip(length);
        if (sub !== 1) continue;
        for (let count = names.Unsigned(); count > 0; --count) {
          const index = names.Unsigned();
          functions[index].name = names.Name();
          functions[index].named = true;
        }
      }
    }
  }
  functions.forEach((f, index) => {
    if (f.import) f.script = importTable ? importTable.get(f.import) : f.import;
    if (!symbols || !symbols.has(index)) return;
    f.name = symbols.get(index);
    f.named = true;
  });
  return {types, functions, table, dataWords, exported};
}

function WaitingImport(f) {
  return Boolean(f.script) && kWaitingImports.some(
      (known) => (known instanceof RegExp ? known.test(f.script) : known === f.script));
}

const IsInvoke = (f) => Boolean(f.import && f.script && f.script.startsWith(kInvokePrefix));

// Whether function f only ever hands its parameter on as the function an invoke_* calls
// (as a function does that the optimiser made of several alike that called different
// functions): its callers' constants there then name the functions called.
function HandsOnToInvoke(functions, f, param) {
  if (!f.calls || f.calls.escapedParams.has(param) || f.calls.changedParams.has(param)) {
    return false;
  }
  return f.calls.direct.every(({callee, args}) => args.every(
      (value, i) => !value || value.param !== param || (i === 0 && IsInvoke(functions[callee]))));
}

// Every call the program can make, as callers[callee] = the functions that may call it:
//  - a direct call;
//  - invoke_<signature>(function, ...): to that function where the argument is a constant,
//    or is the caller's parameter that it only hands on so and whose callers all give a
//    constant there; else to every function of that signature a pointer can point at;
//  - an indirect call, by the program's own code: to every function of its signature that a
//    pointer can point at.
// A pointer can point at a function whose slot in the table the program keeps or hands on
// as a value: in its initial memory (a virtual table) or from its code. A slot that is only
// the constant first argument of invoke_* is not kept so: that call is followed to its
// function, which is in the table for that call alone.
function Callers(program, ownFunction) {
  const {types, functions, table, dataWords, exported} = program;
  const signature = (index) => Signature(types[functions[index].type]);
  const handsOn = (index, param) => !functions[index].import &&
                                    HandsOnToInvoke(functions, functions[index], param);
  const pointed = new Set(dataWords);
  const handed = new Set();  // constants given to a parameter that is handed on to invoke_*
  const sites = functions.map(() => []);  // the arguments of every call of each function
  for (const f of functions) {
    if (!f.calls) continue;
    for (const value of f.calls.escaped) pointed.add(value);
    for (const {callee, args} of f.calls.direct) {
      sites[callee].push(args);
      const invoke = IsInvoke(functions[callee]);
      if (invoke && table.has(args[0])) sites[table.get(args[0])].push(args.slice(1));
      args.forEach((value, i) => {
        if (typeof value !== 'number' || (i === 0 && invoke)) return;
        (handsOn(callee, i) ? handed : pointed).add(value);
      });
    }
  }
  const pointedAt = new Set();
  const bySignature = (slots) => {
    const functionsOf = new Map();
    for (const [slot, index] of table) {
      if (typeof slot === 'number' && !slots.has(slot)) continue;
      if (slots === pointed) pointedAt.add(index);
      const key = signature(index);
      if (!functionsOf.has(key)) functionsOf.set(key, new Set());
      functionsOf.get(key).add(index);
    }
    return functionsOf;
  };
  const pointedBySignature = bySignature(pointed);
  const invokableBySignature = bySignature(new Set([...pointed, ...handed]));
  const calledFromAnywhere = (index) => exported.has(index) || pointedAt.has(index) ||
      [...handed].some((slot) => table.get(slot) === index);

  // The functions invoke_<invoked>(value, ...) in function `caller` may call.
  const Invoked = (caller, value, invoked) => {
    const all = invokableBySignature.get(invoked) || new Set();
    if (typeof value === 'number') {
      const known = table.get(value);
      return known !== undefined && signature(known) === invoked ? [known] : [...all];
    }
    if (value === null || !handsOn(caller, value.param) || calledFromAnywhere(caller)) {
      return [...all];
    }
    const known = [];
    for (const args of sites[caller]) {
      const slot = args[value.param];
      if (typeof slot !== 'number' || !table.has(slot)) return [...all];
      known.push(table.get(slot));
    }
    return known.filter((index) => signature(index) === invoked);
  };

  const callers = functions.map(() => new Set());
  functions.forEach((f, caller) => {
    if (!f.calls) return;
    const own = ownFunction(f);
    for (const {callee, args} of f.calls.direct) {
      callers[callee].add(caller);
      const target = functions[callee];
      if (!IsInvoke(target)) continue;
      // A library's call through a pointer reaches no wait (see WaitPaths).
      if (!own && typeof args[0] !== 'number') continue;
      const invoked = target.script.slice(kInvokePrefix.length);
      for (const index of Invoked(caller, args[0], invoked)) callers[index].add(caller);
    }
    if (!own) return;
    for (const typeIndex of f.calls.indirect) {
      for (const index of pointedBySignature.get(Signature(types[typeIndex])) || []) {
        callers[index].add(caller);
      }
    }
  });
  return callers;
}

// The indices of every function that can be on the stack at a wait: those that call, by any
// path, an import that waits. `ownFunction(f)` says whether f is the program's own code (its
// sources and the templates they instantiate) rather than the C and C++ libraries': a call
// through a pointer that a library makes is taken to reach no wait, as the libraries call back
// into the program only where it cannot wait (a comparison, an exception's destructor, an
// exit handler).
export function WaitPaths(program, ownFunction = () => true) {
  const {functions} = program;
  const callers = Callers(program, ownFunction);
  const found = new Set();
  const work = [];
  functions.forEach((f, index) => {
    if (f.import && WaitingImport(f)) {
      found.add(index);
      work.push(index);
    }
  });
  while (work.length) {
    for (const caller of callers[work.pop()]) {
      if (!found.has(caller)) {
        found.add(caller);
        work.push(caller);
      }
    }
  }
  return [...found].filter((index) => !functions[index].import).sort((a, b) => a - b);
}

// The names of the functions the linker took from a library outside `ownFolder`, read from
// its map (wasm-ld --print-map): in the code section, each input "file:(symbol)" is followed
// by its symbols' names as the program names them.
export function LibraryFunctions(map, ownFolder) {
  const library = new Set();
  let inCode = false;
  let fromLibrary = false;
  for (const line of map.split('\n')) {
    const columns = /^\s+(\S+)\s+([0-9a-f]+)\s+([0-9a-f]+) (\s*)(.*)$/.exec(line);
    if (!columns) continue;
    const [, , , , indent, text] = columns;
    if (indent.length === 0) {
      inCode = text === 'CODE';
    } else if (!inCode) {
      continue;
    } else if (indent.length <= 8) {
      const file = text.slice(0, text.lastIndexOf(':('));
      fromLibrary = file.startsWith('/') && !file.startsWith(ownFolder);
    } else if (fromLibrary) {
      library.add(text);
    }
  }
  if (!library.size) throw new Error('the link map names no function of a library');
  return library;
}

// One function's entry in the list as em++ hands it to the instrumenting pass. em++ reads
// '.' as ' ', '#' as '&' and '?' as ','; a name with one of them (the optimiser's ".1" that
// tells two functions of one name apart) is listed by its text up to it and the wildcard '*',
// which the pass matches against any text: it may take in a function more, never one fewer.
// The list is then joined with commas, which the pass splits again, joining back the parts
// of an entry until its brackets close; a name whose brackets do not close by themselves at
// its end alone (operator<, operator->) would swallow the entries after it, and is listed by
// its text up to its first bracket and the wildcard.
function ListEntry(name) {
  const entry = /[.#?]/.test(name) ? name.replace(/[.#?].*$/, '') + '*' : name;
  const parts = entry.split(',');
  let nesting = 0;
  const closesAtEndOnly = parts.every((part, i) => {
    for (const c of part) {
      if ('(<[{'.includes(c)) ++nesting;
      else if (')>]}'.includes(c)) --nesting;
    }
    return (nesting === 0) === (i === parts.length - 1);
  });
  return closesAtEndOnly ? entry : entry.replace(/[,()<>[\]{}*].*$/, '') + '*';
}

export function AsyncifyList(program, indices) {
  const entries = new Set();
  for (const index of indices) {
    const f = program.functions[index];
    if (!f.named) throw new Error(`function ${index} has no name in the symbol map`);
    entries.add(ListEntry(f.name));
  }
  return [...entries].sort();
}

function Main() {
  const [prefix, ownFolder, output] = process.argv.slice(2);
  if (!prefix || !ownFolder || !output) {
    console.error('usage: node wait_paths.mjs PROGRAM OWN_FOLDER LIST.json');
    process.exit(2);
  }
  const program = ReadProgram(readFileSync(`${prefix}.wasm`),
                              ReadSymbols(readFileSync(`${prefix}.js.symbols`, 'utf8')),
                              ReadImportTable(readFileSync(`${prefix}.js`, 'utf8')));
  if (!program.functions.some((f) => f.import && WaitingImport(f))) {
    throw new Error('the program imports nothing that waits: is this the page\'s program?');
  }
  const library = LibraryFunctions(readFileSync(`${prefix}.map`, 'utf8'), ownFolder);
  const list = AsyncifyList(program, WaitPaths(program, (f) => !library.has(f.name)));
  writeFileSync(output, '[' + list.map((name) => JSON.stringify(name)).join(',\n') + ']\n');
  const defined = program.functions.filter((f) => !f.import).length;
  console.log(`wait_paths: ${list.length} of ${defined} functions can be on the stack at a wait`);
}

if (import.meta.url === `file://${process.argv[1]}`) Main();
