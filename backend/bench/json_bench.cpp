// The strict reader on 1 MiB inputs: one large text member, many members, and the generic value.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "json/record.h"

namespace tsl::json {
namespace {

// Measures how fast JSON text is parsed into typed records or a generic value, and how fast a
// record is encoded back. Two builders make inputs of just over 1 MiB before the timed loops, so
// building them is not measured. The typed reads go through Record tables that tie member names to
// struct fields; the generic read takes the same many-member text, so the two can be compared.
constexpr std::size_t kMiB = 1 << 20;

struct Base {
  std::uint32_t v = 0;
  std::string title;
  std::string content;
};

// Only the pointer's type matters, as it selects this overload; the unnamed pointer is not read.
// The static is built on the first call, so the returned reference stays valid afterwards.
const Record& json_record(const Base*) {
  static const Record record("struct Base", required("v", &Base::v),
                             required("title", &Base::title), required("content", &Base::content));
  return record;
}

struct Listing {
  std::uint32_t v = 0;
  std::vector<std::string> blobs;
};

const Record& json_record(const Listing*) {
  static const Record record("struct Listing", required("v", &Listing::v),
                             defaulted("blobs", &Listing::blobs));
  return record;
}

// A note's text of 1 MiB: mostly plain, a line feed now and then.
std::string large_text_record() {
  // Each piece ends in a backslash and an n, an escape the reader has to decode. A piece is 48
  // bytes, so the loop stops after 21,846 of them, at 1,048,608 bytes.
  std::string content;
  while (content.size() < kMiB)
    content += "Lorem ipsum dolor sit amet, consectetur \xc3\xa9lit.\\n";
  return R"({"v":1,"title":"t","content":")" + content + "\"}";
}

// 1 MiB of members the record does not declare, besides a list of ids it does.
std::string many_members_record() {
  std::string text = R"({"v":1,"blobs":[)";
  for (int i = 0; i < 1000; ++i) text += (i ? ",\"" : "\"") + std::string(32, 'a') + "\"";
  text += "]";
  for (int i = 0; text.size() < kMiB; ++i) {
    // The leading comma separates the member from the array or member before it, and the counter
    // keeps the names distinct (m0, m1, ...).
    text += ",\"m" + std::to_string(i) + R"(":{"x":[1,2.5,-3],"y":"text","z":null})";
  }
  return text + "}";
}

void ReadLargeTextMember(benchmark::State& state) {
  const std::string input = large_text_record();
  for (auto _ : state) {
    auto record = parse<Base>(input);
    benchmark::DoNotOptimize(record);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(ReadLargeTextMember);

void ReadManyMembers(benchmark::State& state) {
  const std::string input = many_members_record();
  for (auto _ : state) {
    auto record = parse<Listing>(input);
    benchmark::DoNotOptimize(record);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(ReadManyMembers);

void ReadManyMembersAsValue(benchmark::State& state) {
  const std::string input = many_members_record();
  for (auto _ : state) {
    auto value = parse<Value>(input);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(ReadManyMembersAsValue);

void WriteLargeTextMember(benchmark::State& state) {
  const Base record = parse<Base>(large_text_record()).value();
  for (auto _ : state) {
    std::string out = encode(record);
    benchmark::DoNotOptimize(out);
  }
  // Counts the decoded content, where a line feed is one byte, not the two of its escape.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * record.content.size()));
}
BENCHMARK(WriteLargeTextMember);

}  // namespace
}  // namespace tsl::json
