// Reads one JSON object per line from stdin ({key, nonce, gasPrice, gasLimit, to, value,
// chainId}; numbers as decimal texts) and writes, per line, the key's address and the signed
// legacy transaction as ethers makes them, so that our own wallet code can be compared.
const { Wallet, Transaction } = require("ethers");
const readline = require("readline");

async function main() {
  const lines = readline.createInterface({ input: process.stdin });
  for await (const line of lines) {
    if (!line.trim()) continue;
    const order = JSON.parse(line);
    const wallet = new Wallet("0x" + order.key);
    const tx = Transaction.from({
      type: 0,
      nonce: Number(order.nonce),
      gasPrice: BigInt(order.gasPrice),
      gasLimit: BigInt(order.gasLimit),
      to: order.to,
      value: BigInt(order.value),
      chainId: BigInt(order.chainId),
    });
    const signed = await wallet.signTransaction(tx);
    console.log(JSON.stringify({ address: wallet.address, signed }));
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
