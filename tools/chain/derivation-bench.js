// Times ethers' wallet derivation as the client does it (SHA-256 of the text, the key's
// public key, Keccak-256, the checksummed address) over N texts; prints microseconds a call.
// Usage: node derivation-bench.js N
const { Wallet, sha256, toUtf8Bytes } = require("ethers");

const n = Number(process.argv[2] || 2000);
const texts = Array.from({ length: n }, (_, i) => `1000123{"actId":${i},"msnId":1,"isSuccess":true}`);
const derive = (text) => new Wallet(sha256(toUtf8Bytes(text))).address;
for (let i = 0; i < 200; ++i) derive(texts[i % n]);  // warm up the JIT
const start = process.hrtime.bigint();
let sink = 0;
for (const text of texts) sink += derive(text).length;
const micros = Number(process.hrtime.bigint() - start) / 1000 / n;
console.log(JSON.stringify({ microsPerCall: micros, sink }));
