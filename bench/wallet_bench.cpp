// The wallet's key and address derivation per call: through the client's own code, straight on
// the libraries it uses (libsodium SHA-256, libsecp256k1, Crypto++ Keccak-256), and through
// ethers v6 in node on the same texts. Run: build/release/bench/bench_wallet
#include <benchmark/benchmark.h>
#include <cryptopp/keccak.h>
#include <secp256k1.h>
#include <sodium.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "backends/eth/eth_client.hpp"
#include "platform/http.hpp"
#include "reward/wallet.hpp"

namespace {

// Member records as the client stores them, one per call.
const std::vector<std::string>& texts() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> out;
        for (int i = 0; i < 2000; ++i) out.push_back("1000123{\"actId\":" + std::to_string(i) + ",\"msnId\":1,\"isSuccess\":true}");
        return out;
    }();
    return all;
}

class NoHttp : public kest::platform::Http {
public:
    kest::platform::RequestId send(kest::platform::HttpRequest, std::function<void(kest::platform::HttpResponse)>) override {
        return 0;
    }
    void cancel(kest::platform::RequestId) override {}
};

void OurWallet(benchmark::State& state) {
    NoHttp http;
    kest::backends::EthClient ethereum(http);
    std::size_t i = 0;
    for (auto _ : state) {
        std::string key = kest::reward::PasswordEncryption(ethereum, texts()[i++ % texts().size()]);
        std::string address = kest::reward::GetAddress(ethereum, key);
        kest::reward::wipeSecret(key);
        benchmark::DoNotOptimize(address.data());
    }
}
BENCHMARK(OurWallet);

// The same steps written straight against the libraries: the floor of what the wallet costs.
void BareLibraries(benchmark::State& state) {
    secp256k1_context* context = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& text = texts()[i++ % texts().size()];
        unsigned char key[32], serialized[65], hash[32];
        crypto_hash_sha256(key, reinterpret_cast<const unsigned char*>(text.data()), text.size());
        secp256k1_pubkey pub;
        if (!secp256k1_ec_pubkey_create(context, &pub, key)) state.SkipWithError("invalid key");
        size_t length = sizeof serialized;
        secp256k1_ec_pubkey_serialize(context, serialized, &length, &pub, SECP256K1_EC_UNCOMPRESSED);
        CryptoPP::Keccak_256().CalculateDigest(hash, serialized + 1, 64);
        static constexpr char digits[] = "0123456789abcdef";
        char hex[40];
        for (int b = 0; b < 20; ++b) {
            hex[2 * b] = digits[hash[12 + b] >> 4];
            hex[2 * b + 1] = digits[hash[12 + b] & 15];
        }
        unsigned char check[32];
        CryptoPP::Keccak_256().CalculateDigest(check, reinterpret_cast<unsigned char*>(hex), 40);
        std::string address = "0x";
        for (int c = 0; c < 40; ++c) {
            int nibble = c % 2 == 0 ? check[c / 2] >> 4 : check[c / 2] & 15;
            address += nibble >= 8 && hex[c] >= 'a' ? char(hex[c] - 32) : hex[c];
        }
        sodium_memzero(key, sizeof key);
        benchmark::DoNotOptimize(address.data());
    }
    secp256k1_context_destroy(context);
}
BENCHMARK(BareLibraries);

// ethers v6 times itself over the same texts (after warming up); reported per call.
void Ethers(benchmark::State& state) {
    for (auto _ : state) {
        std::FILE* pipe = ::popen("cd '" KEST_SOURCE_DIR "/tools/chain' && node derivation-bench.js 2000", "r");
        char line[256] = {};
        bool read = pipe && std::fgets(line, sizeof line, pipe);
        if (pipe) ::pclose(pipe);
        if (!read) {
            state.SkipWithError("node derivation-bench.js failed (run scripts/setup)");
            break;
        }
        state.SetIterationTime(nlohmann::json::parse(line)["microsPerCall"].get<double>() / 1e6);
    }
}
BENCHMARK(Ethers)->Iterations(3)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
