// Bytes per second of the counting, translating and decoding kernels and of the verdict over
// text-like bytes: ASCII with one letter code of CP775 in every `every` bytes on average (0: pure
// ASCII, 1: all letters), against a byte-at-a-time loop. The buffer is larger than a branch
// predictor can learn, as real text is.
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "codepage/codec.h"
#include "convert/translation_table.h"
#include "detect/byte_histogram.h"
#include "verdict/verdict.h"
#include "verdict/verdict_counts.h"

namespace korvane::core {
namespace {

std::vector<unsigned char> TextLike(std::int64_t every) {
  std::mt19937 random(775);
  std::vector<unsigned char> bytes(std::size_t{4} << 20U);
  const LetterRow& letters = CharsetRegistry[1].letterRow;
  for (unsigned char& b : bytes) {
    const auto value = static_cast<unsigned>(random());
    b = every > 0 && value % static_cast<unsigned>(every) == 0
            ? letters[(value >> 8U) % LetterCount]
            : static_cast<unsigned char>(value % 5 == 0 ? ' ' : 'a' + (value >> 8U) % 26);
  }
  return bytes;
}

void Report(benchmark::State& state, std::size_t size) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

template <bool Vector>
void CountHigh(benchmark::State& state) {
  const std::vector<unsigned char> bytes = TextLike(state.range(0));
  ByteHistogram histogram;
  for (auto _ : state) {
    AddBytes<Vector>(histogram, bytes);
    benchmark::DoNotOptimize(histogram);
  }
  Report(state, bytes.size());
}

void CountEveryByte(benchmark::State& state) {
  const std::vector<unsigned char> bytes = TextLike(state.range(0));
  ByteHistogram histogram;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable is unused
    for (const unsigned char b : bytes) {
      ++histogram.counts[b];
    }
    benchmark::DoNotOptimize(histogram);
  }
  Report(state, bytes.size());
}

template <void (*Translate)(const TranslationTable&, std::span<unsigned char>)>
void TranslateWith(benchmark::State& state) {
  std::vector<unsigned char> bytes = TextLike(state.range(0));
  // CP775 to Latin-7 turns letter codes into letter codes, so the share of high bytes stays.
  const TranslationTable table = BuildTranslation(1, 4);
  for (auto _ : state) {
    Translate(table, bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
  Report(state, bytes.size());
}

template <VectorLevel Level>
void TranslateAtLevel(const TranslationTable& table, std::span<unsigned char> bytes) {
  TranslateBytesAt(Level, table, bytes);
}

void TranslateEveryByte(const TranslationTable& table, std::span<unsigned char> bytes) {
  for (unsigned char& b : bytes) {
    b = table[b];
  }
}

// Decoding CP775 to UTF-8, through the fast path and the byte-at-a-time reference.
template <CodecProgress (*Decode)(CodePageId, bool, std::span<const std::uint8_t>, std::span<char>)>
void DecodeWith(benchmark::State& state) {
  const std::vector<unsigned char> bytes = TextLike(state.range(0));
  std::vector<char> out(bytes.size() * 3);
  for (auto _ : state) {
    const CodecProgress progress = Decode(Cp775, false, bytes, out);
    benchmark::DoNotOptimize(progress);
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, bytes.size());
}

// The verdict's counting over the whole buffer, and its decision.
void Verdict(benchmark::State& state) {
  const std::vector<unsigned char> bytes = TextLike(state.range(0));
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable is unused
    VerdictCounts counts;
    FeedVerdict(counts, bytes);
    FinishVerdictCounts(counts);
    benchmark::DoNotOptimize(DecideVerdict(counts));
  }
  Report(state, bytes.size());
}

void Densities(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(0)->Arg(15)->Arg(8)->Arg(6)->Arg(4)->Arg(3)->Arg(2)->Arg(1);
}

BENCHMARK(CountHigh<true>)->Apply(Densities);
BENCHMARK(CountHigh<false>)->Apply(Densities);
BENCHMARK(CountEveryByte)->Apply(Densities);
BENCHMARK(TranslateWith<TranslateBytes>)->Apply(Densities);
BENCHMARK(TranslateWith<TranslateAtLevel<VectorLevel::Ssse3>>)->Apply(Densities);
BENCHMARK(TranslateWith<TranslateBytesPortable>)->Apply(Densities);
BENCHMARK(TranslateWith<TranslateEveryByte>)->Apply(Densities);
BENCHMARK(DecodeWith<DecodeCodePage>)->Apply(Densities);
BENCHMARK(DecodeWith<DecodeCodePageReference>)->Apply(Densities);
BENCHMARK(Verdict)->Apply(Densities);

}  // namespace
}  // namespace korvane::core

BENCHMARK_MAIN();
