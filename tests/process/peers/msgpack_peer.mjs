// npm's @msgpack/msgpack as an independent peer of the encoder: decodes
// each packet (one Base64 line each) and checks every message against the
// expectations that msgpack_peer.py check wrote from the JSON.
//
//   node msgpack_peer.mjs EXPECTATIONS PACKETS
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";

const root = fileURLToPath(new URL("../../../", import.meta.url));
const { decode, decodeMulti } = createRequire(root + "tools/node-peers/")("@msgpack/msgpack");

// Strings as their bytes, so that bytes that are not UTF-8 stay as they
// are; str and bin then look alike and are told apart by the Python peer.
// Map keys always come as text (prefixed, so that the object keeps their
// order), which holds their bytes only when those are UTF-8.
const options = {
  useBigInt64: true,
  rawStrings: true,
  mapKeyConverter: (key) => "k" + key,
};
const strictUtf8 = new TextDecoder("utf-8", { fatal: true });

// A key as expected: its bytes, when the key can show them.
function keyMatches(expectedHex, got) {
  let text;
  try {
    text = strictUtf8.decode(Buffer.from(expectedHex, "hex"));
  } catch {
    return true;  // not UTF-8: left to the Python peer
  }
  return got === "k" + text;
}

function hex(bytes) {
  return Buffer.from(bytes).toString("hex");
}

function floatBits(number) {
  const view = new DataView(new ArrayBuffer(8));
  view.setFloat64(0, number);
  return view.getBigUint64(0).toString(16).padStart(16, "0");
}

function matches(expected, got) {
  const [kind, value] = expected;
  switch (kind) {
    case "nil":
      return got === null;
    case "bool":
      return got === value;
    case "int":
      return (typeof got === "bigint" || Number.isInteger(got)) && String(got) === value;
    case "float":
      if (typeof got !== "number") return false;
      return Number.isNaN(got) ? value.includes("nan") : value.includes(floatBits(got));
    case "str":
    case "bin":
      return got instanceof Uint8Array && hex(got) === value;
    case "raw":
      return got instanceof Uint8Array && matches(value, decode(got, options));
    case "array":
      return Array.isArray(got) && got.length === value.length && value.every((e, i) => matches(e, got[i]));
    case "map": {
      if (got === null || typeof got !== "object" || Array.isArray(got) || got instanceof Uint8Array) return false;
      const entries = Object.entries(got);
      return (
        entries.length === value.length &&
        value.every(([key, item], i) => keyMatches(key[1], entries[i][0]) && matches(item, entries[i][1]))
      );
    }
  }
  return false;
}

const [expectationsPath, packetsPath] = process.argv.slice(2);
const { packets: expected } = JSON.parse(readFileSync(expectationsPath, "utf8"));
const packets = readFileSync(packetsPath, "ascii").split("\n").filter((line) => line !== "");
if (packets.length !== expected.length) throw new Error(`${packets.length} packets, ${expected.length} expected`);
let count = 0;
packets.forEach((line, p) => {
  const messages = [...decodeMulti(Buffer.from(line, "base64"), options)];
  if (messages.length !== expected[p].length) throw new Error(`packet ${p + 1}: ${messages.length} messages`);
  messages.forEach((got, m) => {
    const [topic, ticks, code, value] = expected[p][m];
    const head = [String(got[0]), String(BigInt.asUintN(64, BigInt(got[1]))), got[2]];
    if (head[0] !== topic || head[1] !== ticks || head[2] !== code || !matches(value, got[3]))
      throw new Error(`packet ${p + 1}, message ${m + 1}: ${JSON.stringify(expected[p][m])}`);
    ++count;
  });
});
console.error(`msgpack_peer.mjs: ${count} messages as given`);
