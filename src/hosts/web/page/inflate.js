// Unpacks a gzip file (RFC 1952, its data compressed by DEFLATE, RFC 1951) for a browser that
// cannot do it itself (one without DecompressionStream): the page's big files come packed, and
// loader.js fetches this only where it needs it.
//
// molvekGunzip(bytes) takes the file as a Uint8Array and gives back what it holds, checked
// against the file's own length and CRC-32; a file that is not whole and sound is refused with
// an Error, whatever its bytes (every read is checked against the input's end, every copy
// against what was written, and every step takes input or gives output, so it ends).

(function () {
  'use strict';

  const kLengthBase = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59,
                       67, 83, 99, 115, 131, 163, 195, 227, 258];
  const kLengthExtra = [0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4,
                        5, 5, 5, 5, 0];
  const kDistanceBase = [1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385,
                         513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385,
                         24577];
  const kDistanceExtra = [0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10,
                          10, 11, 11, 12, 12, 13, 13];
  // The order in which a dynamic block gives the lengths of its code-length code.
  const kCodeLengthOrder = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];
  const kMaxBits = 15;
  const kEndOfBlock = 256;

  function Refuse(why) {
    throw new Error('not a sound gzip file: ' + why);
  }

  let crcTable = null;

  function Crc32(bytes) {
    if (crcTable === null) {
      crcTable = new Int32Array(256);
      for (let n = 0; n < 256; ++n) {
        let c = n;
        for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
        crcTable[n] = c;
      }
    }
    let crc = -1;
    for (let i = 0; i < bytes.length; ++i) crc = crcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >>> 8);
    return (crc ^ -1) >>> 0;
  }

  // A canonical Huffman code from the code length of each symbol (0: no code): how many codes
  // there are of each length, and the symbols in code order.
  function Code(lengths) {
    const counts = new Uint16Array(kMaxBits + 1);
    for (const length of lengths) ++counts[length];
    counts[0] = 0;
    let left = 1;
    for (let length = 1; length <= kMaxBits; ++length) {
      left = 2 * left - counts[length];
      if (left < 0) Refuse('a code with more codes than bits');
    }
    const offsets = new Uint16Array(kMaxBits + 2);
    for (let length = 1; length <= kMaxBits; ++length) {
      offsets[length + 1] = offsets[length] + counts[length];
    }
    const symbols = new Uint16Array(lengths.length);
    lengths.forEach(function (length, symbol) {
      if (length !== 0) symbols[offsets[length]++] = symbol;
    });
    return {counts: counts, symbols: symbols};
  }

  function Inflater(input, start, expected) {
    this.input = input;
    this.at = start;
    this.bits = 0;  // bits read ahead, lowest first
    this.count = 0;  // how many
    this.output = new Uint8Array(Math.max(1024, expected));
    this.size = 0;
  }

  Inflater.prototype.Bits = function (count) {
    while (this.count < count) {
      if (this.at >= this.input.length) Refuse('it ends early');
      this.bits |= this.input[this.at++] << this.count;
      this.count += 8;
    }
    const value = this.bits & ((1 << count) - 1);
    this.bits >>>= count;
    this.count -= count;
    return value;
  };

  // The next symbol of `code`, a bit at a time (codes are sent from their first bit).
  Inflater.prototype.Decode = function (code) {
    let value = 0;
    let first = 0;
    let index = 0;
    for (let length = 1; length <= kMaxBits; ++length) {
      value |= this.Bits(1);
      const count = code.counts[length];
      if (value - first < count) return code.symbols[index + value - first];
      index += count;
      first = (first + count) << 1;
      value <<= 1;
    }
    Refuse('a code that is not in its table');
    return -1;
  };

  Inflater.prototype.Room = function (more) {
    if (this.size + more <= this.output.length) return;
    const larger = new Uint8Array(Math.max(2 * this.output.length, this.size + more));
    larger.set(this.output.subarray(0, this.size));
    this.output = larger;
  };

  Inflater.prototype.Stored = function () {
    this.bits = 0;
    this.count = 0;
    const input = this.input;
    if (this.at + 4 > input.length) Refuse('it ends early');
    const length = input[this.at] | (input[this.at + 1] << 8);
    const check = input[this.at + 2] | (input[this.at + 3] << 8);
    if ((length ^ 0xFFFF) !== check) Refuse('a stored block whose length is not its own');
    this.at += 4;
    if (this.at + length > input.length) Refuse('it ends early');
    this.Room(length);
    this.output.set(input.subarray(this.at, this.at + length), this.size);
    this.size += length;
    this.at += length;
  };

  Inflater.prototype.Codes = function (literals, distances) {
    for (;;) {
      const symbol = this.Decode(literals);
      if (symbol < kEndOfBlock) {
        this.Room(1);
        this.output[this.size++] = symbol;
        continue;
      }
      if (symbol === kEndOfBlock) return;
      const lengthCode = symbol - 257;
      if (lengthCode >= kLengthBase.length) Refuse('a length that does not exist');
      const length = kLengthBase[lengthCode] + this.Bits(kLengthExtra[lengthCode]);
      const distanceCode = this.Decode(distances);
      if (distanceCode >= kDistanceBase.length) Refuse('a distance that does not exist');
      const distance = kDistanceBase[distanceCode] + this.Bits(kDistanceExtra[distanceCode]);
      if (distance > this.size) Refuse('a copy from before its start');
      this.Room(length);
      const output = this.output;
      for (let i = 0; i < length; ++i, ++this.size) output[this.size] = output[this.size - distance];
    }
  };

  let fixedCodes = null;

  Inflater.prototype.Fixed = function () {
    if (fixedCodes === null) {
      const lengths = new Array(288);
      for (let symbol = 0; symbol < 288; ++symbol) {
        lengths[symbol] = symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
      }
      fixedCodes = [Code(lengths), Code(new Array(30).fill(5))];
    }
    this.Codes(fixedCodes[0], fixedCodes[1]);
  };

  Inflater.prototype.Dynamic = function () {
    const literalCount = this.Bits(5) + 257;
    const distanceCount = this.Bits(5) + 1;
    const lengthCount = this.Bits(4) + 4;
    if (literalCount > 286 || distanceCount > 30) Refuse('too many codes');
    const codeLengths = new Array(19).fill(0);
    for (let i = 0; i < lengthCount; ++i) codeLengths[kCodeLengthOrder[i]] = this.Bits(3);
    const lengthCode = Code(codeLengths);
    const lengths = [];
    while (lengths.length < literalCount + distanceCount) {
      const symbol = this.Decode(lengthCode);
      if (symbol < 16) {
        lengths.push(symbol);
        continue;
      }
      let repeat;
      let value = 0;
      if (symbol === 16) {
        if (lengths.length === 0) Refuse('a repeat with nothing before it');
        value = lengths[lengths.length - 1];
        repeat = 3 + this.Bits(2);
      } else if (symbol === 17) {
        repeat = 3 + this.Bits(3);
      } else {
        repeat = 11 + this.Bits(7);
      }
      if (lengths.length + repeat > literalCount + distanceCount) Refuse('too many lengths');
      for (let i = 0; i < repeat; ++i) lengths.push(value);
    }
    if (lengths[kEndOfBlock] === 0) Refuse('a block that cannot end');
    this.Codes(Code(lengths.slice(0, literalCount)), Code(lengths.slice(literalCount)));
  };

  function Word(bytes, at) {
    return (bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24)) >>> 0;
  }

  function SkipZeroTerminated(bytes, at) {
    while (at < bytes.length && bytes[at] !== 0) ++at;
    return at + 1;
  }

  function Gunzip(bytes) {
    const kHeader = 10;
    const kTrailer = 8;
    if (bytes.length < kHeader + kTrailer || bytes[0] !== 0x1F || bytes[1] !== 0x8B) {
      Refuse('it does not start as one');
    }
    if (bytes[2] !== 8) Refuse('it is not compressed by DEFLATE');
    const flags = bytes[3];
    if (flags & 0xE0) Refuse('it has flags that do not exist');
    let at = kHeader;
    if (flags & 4) at += 2 + (bytes[at] | (bytes[at + 1] << 8));  // extra fields
    if (flags & 8) at = SkipZeroTerminated(bytes, at);  // the file's name
    if (flags & 16) at = SkipZeroTerminated(bytes, at);  // a comment
    if (flags & 2) at += 2;  // the header's CRC
    if (at + kTrailer > bytes.length) Refuse('it ends early');
    // The size it gives is a hint for the output's first room, no more (at most 64 MB).
    const inflater = new Inflater(bytes, at, Math.min(Word(bytes, bytes.length - 4), 1 << 26));
    let last;
    do {
      last = inflater.Bits(1);
      const type = inflater.Bits(2);
      if (type === 0) inflater.Stored();
      else if (type === 1) inflater.Fixed();
      else if (type === 2) inflater.Dynamic();
      else Refuse('a block of a kind that does not exist');
    } while (!last);
    const end = inflater.at;
    if (end + kTrailer !== bytes.length) Refuse(end + kTrailer > bytes.length ? 'it ends early'
                                                                              : 'bytes after its end');
    const output = inflater.output.subarray(0, inflater.size);
    if (Word(bytes, end) !== Crc32(output)) Refuse('its CRC-32 is not that of its contents');
    if (Word(bytes, end + 4) !== output.length >>> 0) Refuse('its length is not that of its contents');
    return output;
  }

  (typeof globalThis !== 'undefined' ? globalThis : self).molvekGunzip = Gunzip;
})();
