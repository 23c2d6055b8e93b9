// The secure channel against bare floors measured in the same run. One 64 MiB message through
// the channel on loopback (the piece layer alone, and a whole wire message with its JSON) beside a
// bare loop of the same ChaCha20-Poly1305 calls and socket writes and reads: the goal is the
// pieces within 1.5 times the floor. A full handshake (connection, both messages, four X25519
// operations a side) beside the bare X25519 operations it needs. The resident memory left after
// ten 64 MiB messages, read alone and as the pages of an exchange's steps (goal: within 50 MB of the
// start), beside ten plain buffers made and freed.
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <cstring>
#include <exception>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/heap.h"
#include "run_coroutine.h"
#include "sync/channel/channel.h"
#include "sync/channel/handshake.h"
#include "sync/exchange/page_steps.h"
#include "sync/wire/wire.h"

namespace tsl::sync {
namespace {

constexpr std::size_t kMessageBytes = 67108864;
const VaultId kVault{};

using bench::run;

SecretKey fresh_key() { return SecretKey::generate().value(); }

// A connected loopback pair whose ends belong to two io_contexts, one per device.
struct Sockets {
  asio::ip::tcp::socket sender;
  asio::ip::tcp::socket receiver;
};

Sockets connect(asio::io_context& sender_io, asio::io_context& receiver_io) {
  asio::ip::tcp::acceptor acceptor(receiver_io, {asio::ip::make_address_v4("127.0.0.1"), 0});
  asio::ip::tcp::socket sender(sender_io);
  sender.connect(acceptor.local_endpoint());
  return {std::move(sender), acceptor.accept()};
}

// Two devices with a channel between them, each end driven from its own thread.
struct Devices {
  asio::io_context sender_io;
  asio::io_context receiver_io;
  SecretKey sender_key = fresh_key();
  SecretKey receiver_key = fresh_key();
  std::optional<SecureChannel> sender;
  std::optional<SecureChannel> receiver;

  Devices() {
    Sockets sockets = connect(sender_io, receiver_io);
    std::thread accepting([&] {
      auto accepted = run(receiver_io, accept_secure_channel(FramedStream(std::move(sockets.receiver)),
                                                             receiver_key, kVault, {sender_key.public_key()}));
      receiver.emplace(std::move(*accepted));
    });
    auto opened = run(sender_io, open_secure_channel(FramedStream(std::move(sockets.sender)), sender_key,
                                                     receiver_key.public_key(), kVault));
    accepting.join();
    sender.emplace(std::move(*opened));
  }
};

void BM_ChannelPieces64MiB(benchmark::State& state) {
  Devices devices;
  const std::vector<std::uint8_t> message(kMessageBytes, 'm');
  for (auto _ : state) {
    std::optional<Result<SecureBytes, LinkError>> received;
    std::thread receiving([&] { received.emplace(run(devices.receiver_io, recv_bytes(*devices.receiver))); });
    auto sent = run(devices.sender_io, send_bytes(*devices.sender, message));
    receiving.join();
    if (!sent || !*received || (**received).size() != kMessageBytes) state.SkipWithError("transfer failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMessageBytes));
}

void BM_ChannelMessage64MiB(benchmark::State& state) {
  Devices devices;
  // One page of one image whose Base64 text brings the message just under the limit.
  BlobPayload blob{std::string(32, 'b'), vault::BlobMeta{1, "image/png", 0, "2024-01-01T00:00:00Z"},
                          std::string(kMessageBytes - 256, 'A')};
  const Message message = message::Blobs{1, {std::move(blob)}, false};
  for (auto _ : state) {
    std::optional<Result<Message, SyncError>> received;
    std::thread receiving([&] { received.emplace(run(devices.receiver_io, recv_message(*devices.receiver))); });
    auto sent = run(devices.sender_io, send_message(*devices.sender, message));
    receiving.join();
    if (!sent || !*received) state.SkipWithError("transfer failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMessageBytes));
}

void write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) std::terminate();
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Reads of at most 16384 bytes, as the channel's reader takes them.
void read_all(int fd, std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::recv(fd, data, std::min(size, kReadChunk), 0);
    if (n <= 0) std::terminate();
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

std::array<std::uint8_t, 12> nonce_of(std::uint64_t n) {
  std::array<std::uint8_t, 12> nonce{};
  std::memcpy(nonce.data() + 4, &n, sizeof n);  // little-endian here
  return nonce;
}

// The same pieces, the same cipher calls, the same frames and reads of the same size, on blocking
// sockets with nothing else: no buffer of pending input, no deadlines, no wiping, and the joined
// message in a plain vector.
void BM_BareFloor64MiB(benchmark::State& state) {
  asio::io_context sender_io;
  asio::io_context receiver_io;
  Sockets sockets = connect(sender_io, receiver_io);
  const int out = sockets.sender.native_handle();
  const int in = sockets.receiver.native_handle();
  std::array<std::uint8_t, 32> key{};
  randombytes_buf(key.data(), key.size());
  const std::vector<std::uint8_t> message(kMessageBytes, 'm');
  std::uint64_t sent_count = 0;
  std::uint64_t received_count = 0;
  for (auto _ : state) {
    std::thread receiving([&] {
      std::vector<std::uint8_t> frame(kMaxFrameBody);
      std::vector<std::uint8_t> piece(kMaxTransportPlaintext);
      std::vector<std::uint8_t> joined;
      while (true) {
        std::uint8_t header[4];
        read_all(in, header, 4);
        const std::size_t length = std::size_t{header[0]} << 24 | std::size_t{header[1]} << 16 |
                                   std::size_t{header[2]} << 8 | header[3];
        read_all(in, frame.data(), length);
        const auto nonce = nonce_of(received_count++);
        if (crypto_aead_chacha20poly1305_ietf_decrypt(piece.data(), nullptr, nullptr, frame.data(), length,
                                                      nullptr, 0, nonce.data(), key.data()) != 0) {
          std::terminate();
        }
        joined.insert(joined.end(), piece.begin() + 1, piece.begin() + static_cast<long>(length - kTagBytes));
        if (piece[0] == 0) break;
      }
      if (joined.size() != kMessageBytes) std::terminate();
      benchmark::DoNotOptimize(joined.data());
    });
    std::vector<std::uint8_t> plaintext(kMaxTransportPlaintext);
    std::vector<std::uint8_t> frame(kFrameHeaderBytes + kMaxFrameBody);
    for (const Piece& slice : split_message(message)) {
      plaintext[0] = slice.more ? 1 : 0;
      std::memcpy(plaintext.data() + 1, slice.slice.data(), slice.slice.size());
      const std::size_t length = 1 + slice.slice.size() + kTagBytes;
      const auto nonce = nonce_of(sent_count++);
      crypto_aead_chacha20poly1305_ietf_encrypt(frame.data() + 4, nullptr, plaintext.data(), length - kTagBytes,
                                                nullptr, 0, nullptr, nonce.data(), key.data());
      frame[0] = 0;
      frame[1] = 0;
      frame[2] = static_cast<std::uint8_t>(length >> 8);
      frame[3] = static_cast<std::uint8_t>(length);
      write_all(out, frame.data(), 4 + length);
    }
    receiving.join();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMessageBytes));
}

// A fresh connection and both handshake messages, as one sync run does per peer.
void BM_HandshakeLoopback(benchmark::State& state) {
  asio::io_context initiator_io;
  asio::io_context responder_io;
  const SecretKey initiator = fresh_key();
  const SecretKey responder = fresh_key();
  const std::vector<PublicKey> paired{initiator.public_key()};
  const PublicKey responder_public = responder.public_key();
  for (auto _ : state) {
    Sockets sockets = connect(initiator_io, responder_io);
    std::optional<Result<SecureChannel, LinkError>> accepted;
    std::thread accepting([&] {
      accepted.emplace(run(responder_io, accept_secure_channel(FramedStream(std::move(sockets.receiver)),
                                                               responder, kVault, paired)));
    });
    auto opened = run(initiator_io, open_secure_channel(FramedStream(std::move(sockets.sender)), initiator,
                                                        responder_public, kVault));
    accepting.join();
    if (!opened || !*accepted) state.SkipWithError("handshake failed");
  }
}

// Both sides' work without sockets.
void BM_HandshakeInMemory(benchmark::State& state) {
  const SecretKey initiator = fresh_key();
  const SecretKey responder = fresh_key();
  const std::vector<PublicKey> paired{initiator.public_key()};
  const PublicKey responder_public = responder.public_key();
  const Prologue prologue = sync_prologue(kVault);
  for (auto _ : state) {
    auto initiation = noise_initiate(initiator.view(), responder_public, kVault);
    auto response = noise_respond(prologue, responder.view(), initiation->message1, paired);
    auto transport = noise_initiate_finish(std::move(*initiation), response->message2);
    benchmark::DoNotOptimize(transport);
  }
}

// The X25519 operations of one handshake: a key generation and four exchanges on each side.
void BM_BareHandshakeFloor(benchmark::State& state) {
  std::array<std::uint8_t, 32> secret{};
  std::array<std::uint8_t, 32> point{};
  std::array<std::uint8_t, 32> shared{};
  randombytes_buf(secret.data(), secret.size());
  crypto_scalarmult_base(point.data(), secret.data());
  for (auto _ : state) {
    for (int side = 0; side < 2; ++side) {
      crypto_scalarmult_base(shared.data(), secret.data());
      for (int exchange = 0; exchange < 4; ++exchange) {
        if (crypto_scalarmult(shared.data(), secret.data(), point.data()) != 0) std::terminate();
      }
    }
    benchmark::DoNotOptimize(shared.data());
  }
}

// The program's own setting for large buffers, which the resident figures are about.
const bool kLargeBuffersApart = (keep_large_buffers_apart(), true);

// Resident memory in MB, from /proc.
double resident_mb() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  std::uint64_t resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE))) / 1e6;
}

// Ten wire messages of 64 MiB received and dropped: how much more the process holds afterwards
// (the goal: within 50 MB of where it started), beside the floor of ten plain buffers of the same
// size made and freed.
void BM_ResidentAfterTenMessages64MiB(benchmark::State& state) {
  Devices devices;
  BlobPayload blob{std::string(32, 'b'), vault::BlobMeta{1, "image/png", 0, "2024-01-01T00:00:00Z"},
                   std::string(kMessageBytes - 256, 'A')};
  const Message message = message::Blobs{1, {std::move(blob)}, false};
  double growth = 0;
  for (auto _ : state) {
    const double before = resident_mb();
    for (int n = 0; n < 10; ++n) {
      std::optional<Result<Message, SyncError>> received;
      std::thread receiving([&] { received.emplace(run(devices.receiver_io, recv_message(*devices.receiver))); });
      auto sent = run(devices.sender_io, send_message(*devices.sender, message));
      receiving.join();
      if (!sent || !*received) state.SkipWithError("transfer failed");
    }
    growth = resident_mb() - before;
  }
  state.counters["resident_growth_MB"] = growth;
}

// The same ten messages as the pages of an exchange's steps, each side taking in and dropping
// the other's as a run does: how much more the process holds once the steps are over (the same
// goal and floor).
void BM_ResidentAfterTenPages64MiB(benchmark::State& state) {
  Devices devices;
  const BlobPayload blob{std::string(32, 'b'), vault::BlobMeta{1, "image/png", 0, "2024-01-01T00:00:00Z"},
                         std::string(kMessageBytes - 256, 'A')};
  constexpr std::size_t kPages = 10;
  double growth = 0;
  for (auto _ : state) {
    const double before = resident_mb();
    std::size_t built = 0;
    PageSteps sending;
    sending.build = [&]() -> Result<OutgoingPage, SyncError> {
      const bool more = ++built < kPages;
      const Message page = message::Blobs{1, {blob}, more};
      return OutgoingPage{SecureString::take(write_message(page)), more, 1, 0};
    };
    sending.take_in = [](Message, std::uint64_t) -> Result<bool, SyncError> { return false; };
    std::size_t taken = 0;
    PageSteps receiving;
    receiving.build = []() -> Result<OutgoingPage, SyncError> {
      const Message page = message::Blobs{};
      return OutgoingPage{SecureString::take(write_message(page)), false, 0, 0};
    };
    receiving.take_in = [&](Message received, std::uint64_t) -> Result<bool, SyncError> {
      ++taken;
      return std::get<message::Blobs>(received).more;
    };
    std::optional<Result<void, SyncError>> received;
    std::thread receiver([&] { received.emplace(run(devices.receiver_io, run_page_steps(*devices.receiver, receiving))); });
    auto sent = run(devices.sender_io, run_page_steps(*devices.sender, sending));
    receiver.join();
    if (!sent || !*received || taken != kPages) state.SkipWithError("transfer failed");
    growth = resident_mb() - before;
  }
  state.counters["resident_growth_MB"] = growth;
}

void BM_ResidentFloorTenBuffers64MiB(benchmark::State& state) {
  double growth = 0;
  for (auto _ : state) {
    const double before = resident_mb();
    for (int n = 0; n < 10; ++n) {
      std::vector<std::uint8_t> buffer(kMessageBytes, 'A');
      benchmark::DoNotOptimize(buffer.data());
    }
    growth = resident_mb() - before;
  }
  state.counters["resident_growth_MB"] = growth;
}

BENCHMARK(BM_ChannelPieces64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChannelMessage64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareFloor64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HandshakeLoopback)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_HandshakeInMemory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareHandshakeFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResidentAfterTenMessages64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ResidentAfterTenPages64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ResidentFloorTenBuffers64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace tsl::sync
